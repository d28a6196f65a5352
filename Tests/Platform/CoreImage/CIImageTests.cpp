/*
 * Builds two-plane video-range frames of grey columns and checks how CIImage wraps and renders
 * them. It must wrap the buffer itself with its extent and return null for a null buffer. It must
 * render BGRA with luma stretched to full range, and refuse a destination whose size or stride
 * does not fit.
 */
#include <CoreImage/CIImage.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {
// A grey '420v' frame whose luma columns take the given values (chroma neutral).
CVPixelBufferRef greyColumns(const std::vector<int>& luma, std::size_t height) {
    auto buffer = CVPixelBuffer::make(luma.size(), height);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < luma.size(); ++x) {
            // Rows advance by the plane's bytes per row, which may exceed its width.
            buffer->baseAddressOfPlane(0)[y * buffer->bytesPerRowOfPlane(0) + x] = std::uint8_t(luma[x]);
        }
    }
    for (std::size_t y = 0; y < buffer->heightOfPlane(1); ++y) {
        // Plane 1 interleaves two samples per position, so each row spans twice its plane width in
        // bytes; 128 in both keeps the colour neutral.
        for (std::size_t x = 0; x < buffer->widthOfPlane(1) * 2; ++x) {
            buffer->baseAddressOfPlane(1)[y * buffer->bytesPerRowOfPlane(1) + x] = 128;
        }
    }
    return buffer;
}
} // namespace

TEST(CIImage, WrapsTheBufferItselfWithItsExtent) {
    auto buffer = greyColumns({16, 16}, 2);

    auto image = CIImage::imageWithCVImageBuffer(buffer);

    EXPECT_EQ(image->pixelBuffer(), buffer);
    EXPECT_EQ(image->extent(), CGRect(0, 0, 2, 2));
    EXPECT_EQ(CIImage::imageWithCVImageBuffer(nullptr), nullptr);
}

TEST(CIImage, RendersVideoRangeLumaToFullRangeForEvenAndOddSizes) {
    // Video range: 16 is black, 235 white.
    const std::vector<int> luma = {16, 60, 110, 160, 235};
    // The expected values follow (y - 16) * 255 / 219: 60 gives 51.2 and 160 gives 167.7, hence 51
    // and 168, with 2 allowed either way.
    const std::vector<int> expected = {0, 51, 109, 168, 255};
    // Odd widths and heights are covered as well as even ones.
    for (std::size_t width : {4u, 5u}) {
        for (std::size_t height : {2u, 3u}) {
            std::vector<int> columns(luma.begin(), luma.begin() + long(width));
            auto image = CIImage::imageWithCVImageBuffer(greyColumns(columns, height));
            std::vector<std::uint8_t> out(width * height * 4);

            ASSERT_TRUE(image->renderBGRA(out.data(), width * 4, width, height));

            for (std::size_t y = 0; y < height; ++y) {
                for (std::size_t x = 0; x < width; ++x) {
                    const auto* pixel = &out[(y * width + x) * 4];
                    EXPECT_LE(std::abs(int(pixel[0]) - expected[x]), 2)
                        << width << "x" << height << " at " << x;
                    // A grey pixel has equal blue and green, and its alpha is opaque.
                    EXPECT_EQ(pixel[1], pixel[0]);
                    EXPECT_EQ(pixel[3], 255);
                }
            }
        }
    }
}

TEST(CIImage, RefusesADestinationOfTheWrongSize) {
    auto image = CIImage::imageWithCVImageBuffer(greyColumns({16, 16, 16, 16}, 2));
    std::vector<std::uint8_t> out(64);

    // The 4-wide image does not fit a 2x2 request; at 4x2, 8 bytes per row is less than the 16
    // bytes that four BGRA pixels need.
    EXPECT_FALSE(image->renderBGRA(out.data(), 8, 2, 2));
    EXPECT_FALSE(image->renderBGRA(out.data(), 8, 4, 2)); // stride too small
}

/*
 * Checks imageWithColor, which takes an image and a colour and returns a new image of the
 * receiver's point size and scale, upright, filled with the colour wherever the receiver has
 * alpha. The tests build a 90 x 90 pixel mask at scale 3 with three alpha bands and compare single
 * pixels of the result against expected colours within a tolerance. Other cases pass receivers
 * with no bitmap or no size, and the bundled retry icon. Some tests also check that the receiver
 * is left as it was and that no drawing context stays open.
 */
#include "Orvalen/Extentions/UIImage+Ext.hpp"
#include "Orvalen/Helpers/Images.hpp"
#include "Platform/UIKit/Support/PixelTesting.hpp"
#include "Platform/UIKit/Support/TestImages.hpp"

#include <CoreMedia/CVPixelBuffer.hpp>
#include <UIKit/UIGraphics.hpp>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Expected result colours: the grey the tests pass in, as 8-bit channels, and fully transparent
// black where the mask is empty.
const CGImage::Pixel kGray = rgba(128, 128, 128);
const CGImage::Pixel kClear = rgba(0, 0, 0, 0);

// 30 x 30 points at scale 3: the top 30 pixel rows opaque, a half-transparent band
// below them, the rest transparent. Its colours do not matter, only its alpha.
std::shared_ptr<UIImage> maskImage(UIImageOrientation orientation = UIImageOrientation::up) {
    // Rows 0 to 29 are opaque red across all 90 pixels, and rows 30 to 44 are green at alpha 128.
    // Rows 45 to 89 stay transparent, which is why pixel (45, 45) must come out clear.
    auto bitmap = bitmapWithRect(90, 90, 0, 0, 90, 30, rgba(255, 0, 0));
    paintRect(*bitmap, 0, 30, 90, 15, rgba(0, 255, 0, 128));
    return UIImage::imageWithCGImage(bitmap, 3, orientation);
}

} // namespace

TEST(UIImageExt, ColoursTheShapeUprightAtTheReceiversSizeAndScale) {
    auto receiver = maskImage();

    auto result = imageWithColor(receiver, UIColor::grayColor());

    ASSERT_NE(result, nullptr);
    ASSERT_NE(result, receiver);
    EXPECT_EQ(result->size(), (CGSize{30, 30}));
    EXPECT_EQ(result->scale(), 3);
    EXPECT_EQ(result->imageOrientation(), UIImageOrientation::up);
    ASSERT_NE(result->cgImage(), nullptr);
    // The pixel size is the point size times the scale: 30 x 3 = 90 each way.
    EXPECT_EQ(result->cgImage()->width(), 90u);
    EXPECT_EQ(result->cgImage()->height(), 90u);
    // Upright: the top row comes from the receiver's top row.
    EXPECT_TRUE(pixelNear(*result->cgImage(), 0, 0, kGray, 1));
    EXPECT_TRUE(pixelNear(*result->cgImage(), 89, 29, kGray, 1));
    // Row 40 lies in the half-transparent band, so the grey keeps the receiver's alpha of 128
    // instead of becoming opaque.
    EXPECT_TRUE(pixelNear(*result->cgImage(), 45, 40, rgba(128, 128, 128, 128), 1));
    EXPECT_TRUE(pixelNear(*result->cgImage(), 45, 45, kClear));
    EXPECT_TRUE(pixelNear(*result->cgImage(), 89, 89, kClear));
    // The drawing context is closed again.
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
}

TEST(UIImageExt, LeavesTheReceiverUnchanged) {
    auto receiver = maskImage();
    auto bitmap = receiver->cgImage();

    imageWithColor(receiver, UIColor::grayColor());

    // The bitmap pointer is the same and its red and green pixels still read back, so the call
    // drew into a separate bitmap.
    EXPECT_EQ(receiver->cgImage(), bitmap);
    EXPECT_EQ(receiver->scale(), 3);
    EXPECT_TRUE(pixelNear(*bitmap, 0, 0, rgba(255, 0, 0)));
    EXPECT_TRUE(pixelNear(*bitmap, 0, 40, rgba(0, 255, 0, 128), 1));
}

TEST(UIImageExt, StoredOrientationIsNotApplied) {
    auto receiver = maskImage(UIImageOrientation::down);

    auto result = imageWithColor(receiver, UIColor::grayColor());

    // With orientation down the receiver would show flipped, yet the result's row 0 is grey and
    // row 89 clear. The result follows the bitmap's stored rows, not the displayed ones.
    EXPECT_EQ(result->imageOrientation(), UIImageOrientation::up);
    EXPECT_TRUE(pixelNear(*result->cgImage(), 0, 0, kGray, 1));
    EXPECT_TRUE(pixelNear(*result->cgImage(), 0, 89, kClear));
}

TEST(UIImageExt, ReceiverWithoutABitmapOrSizeComesBackUnchanged) {
    // An 8 x 8 BGRA buffer wrapped as a CIImage gives a UIImage with no CGImage behind it.
    auto buffer = CVPixelBuffer::make(8, 8, kCVPixelFormatType_32BGRA);
    struct Case {
        const char* name;
        std::shared_ptr<UIImage> receiver;
    };
    const std::vector<Case> cases = {
        {"camera still", UIImage::imageWithCIImage(CIImage::imageWithCVImageBuffer(buffer))},
        {"empty image", UIImage::make()},
        {"none", nullptr},
    };

    for (const Case& c : cases) {
        testing::internal::CaptureStderr();

        auto result = imageWithColor(c.receiver, UIColor::grayColor());

        // Each case must hand back the very same pointer, print nothing to stderr and leave no
        // drawing context open.
        EXPECT_EQ(result, c.receiver) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr) << c.name;
    }
}

TEST(UIImageExt, RetryIconTurnsGray) {
    const auto& icon = Images::retryIcon();
    ASSERT_NE(icon, nullptr);

    auto gray = imageWithColor(icon, UIColor::grayColor());

    EXPECT_EQ(gray->size(), icon->size());
    EXPECT_EQ(gray->scale(), icon->scale());
    int coloured = 0, clear = 0;
    for (std::size_t y = 0; y < gray->cgImage()->height(); ++y) {
        for (std::size_t x = 0; x < gray->cgImage()->width(); ++x) {
            auto p = gray->cgImage()->pixel(x, y);
            // Only fully opaque and fully transparent icon pixels are checked. Edge pixels with
            // partial alpha are skipped, since their blended value is not pinned.
            bool opaqueInIcon = icon->cgImage()->pixel(x, y).a == 255;
            if (opaqueInIcon) {
                EXPECT_TRUE(pixelNear(*gray->cgImage(), x, y, kGray, 1)) << x << ", " << y;
                ++coloured;
            } else if (icon->cgImage()->pixel(x, y).a == 0) {
                EXPECT_EQ(p.a, 0) << x << ", " << y;
                ++clear;
            }
        }
    }
    // Both counts must be large, so an icon that is almost all one kind cannot pass with only a
    // few pixels checked.
    EXPECT_GT(coloured, 100);
    EXPECT_GT(clear, 100);
}

/*
 * Checks how UIImages are made and derived. imageNamed picks a scale variant from a bundle by
 * display scale, reports unreadable files and accepts a name ending in .png. Other tests cover
 * images from files, bitmaps, image contexts and camera pixel buffers, as well as template copies
 * and tinting. The ImageNamed fixture gives each test its own temporary bundle directory, filled
 * with PNG variants named name, name@2x and name@3x and removed afterwards. Sizes are in points,
 * that is, pixel size divided by scale.
 */
#include "Platform/UIKit/Support/PixelTesting.hpp"
#include "Platform/UIKit/Support/TestImages.hpp"

#include <CoreMedia/CVPixelBuffer.hpp>
#include <Foundation/Bundle.hpp>
#include <UIKit/UIColor.hpp>
#include <UIKit/UIGraphics.hpp>
#include <UIKit/UIImage.hpp>
#include <UIKit/UITraitCollection.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A bundle directory of its own for each test.
class ImageNamed : public testing::Test {
protected:
    // The directory name includes the test name, so tests do not share files; anything left from
    // an earlier run is removed before the bundle is opened on it.
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(testing::TempDir()) / (std::string("orvalen-images-") + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        bundle_ = Bundle::bundleWithPath(dir_.string());
    }
    void TearDown() override { fs::remove_all(dir_); }

    // name.png, name@2x.png, name@3x.png: 10 x 10 points at the variant's scale.
    void writeVariant(const std::string& name, int scale) {
        // 10 points at the given scale means 10, 20 or 30 pixels square.
        auto bitmap = solidBitmap(std::size_t(10 * scale), std::size_t(10 * scale), rgba(255, 0, 0));
        ASSERT_TRUE(bitmap->writePNG(pathOf(name, scale)));
    }
    std::string pathOf(const std::string& name, int scale) const {
        // Scale 1 has no suffix; other scales get @Nx before the extension.
        return (dir_ / (scale == 1 ? name + ".png" : name + "@" + std::to_string(scale) + "x.png")).string();
    }
    void writeBytes(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string readBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file as bytes; a file that cannot be opened yields an empty string.
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path dir_;
    std::shared_ptr<Bundle> bundle_;
};

// Fills a 32-bit BGRA buffer with one opaque colour, given in blue, green, red order. Each row
// starts bytesPerRow after the last, which may be more than 4 * width.
std::shared_ptr<CVPixelBuffer> bgraBuffer(std::size_t width, std::size_t height, std::uint8_t b,
                                          std::uint8_t g, std::uint8_t r) {
    auto buffer = CVPixelBuffer::make(width, height, kCVPixelFormatType_32BGRA);
    for (std::size_t y = 0; y < height; ++y) {
        std::uint8_t* row = buffer->baseAddress() + y * buffer->bytesPerRow();
        for (std::size_t x = 0; x < width; ++x) {
            // The bytes go blue, green, red, alpha, so bgraBuffer(w, h, 255, 0, 0) is pure blue.
            row[4 * x] = b, row[4 * x + 1] = g, row[4 * x + 2] = r, row[4 * x + 3] = 255;
        }
    }
    return buffer;
}

} // namespace

TEST_F(ImageNamed, PrefersTheDisplaysScaleThenLargerVariantsThenSmallerOnes) {
    struct Case {
        std::set<int> variants;
        CGFloat displayScale;
        int expectedScale;
    };
    // The rule is: take the display's scale if that variant exists, else the smallest larger one,
    // else the largest smaller one. For example, {1, 3} at display scale 2 picks 3, {2, 3} at
    // scale 1 picks 2, and {1, 2} at scale 3 picks 2.
    const std::vector<Case> cases = {
        {{1, 2, 3}, 3, 3}, {{1, 2}, 3, 2}, {{1}, 3, 1},       {{1, 2, 3}, 1, 1},
        {{2, 3}, 1, 2},    {{1, 3}, 2, 3}, {{1, 2, 3}, 2, 2}, {{3}, 1, 3},
    };

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // A distinct name per case keeps variants written for earlier cases out of later lookups,
        // since all cases share one directory.
        std::string name = "icon" + std::to_string(i);
        for (int scale : c.variants) {
            writeVariant(name, scale);
        }

        auto image = UIImage::imageNamed(name, bundle_,
                                         UITraitCollection::traitCollectionWithDisplayScale(c.displayScale));

        ASSERT_NE(image, nullptr) << name;
        EXPECT_EQ(image->scale(), c.expectedScale) << name;
        EXPECT_EQ(image->size(), (CGSize{10, 10})) << name;
        ASSERT_NE(image->cgImage(), nullptr) << name;
        // The pixel width is 10 points times the chosen scale.
        EXPECT_EQ(image->cgImage()->width(), std::size_t(10 * c.expectedScale)) << name;
        EXPECT_EQ(image->imageOrientation(), UIImageOrientation::up) << name;
        EXPECT_EQ(image->renderingMode(), UIImageRenderingMode::automatic) << name;
    }
}

TEST_F(ImageNamed, WithoutTraitsUsesTheMainScreensScale) {
    for (int scale : {1, 2, 3}) {
        writeVariant("icon", scale);
    }

    auto image = UIImage::imageNamed("icon", bundle_);

    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->scale(), 3); // the main screen's
}

TEST_F(ImageNamed, NameMayCarryThePngExtension) {
    writeVariant("icon", 1);

    // The .png in the name still finds icon.png, with the size of a scale 1 variant.
    auto image = UIImage::imageNamed("icon.png", bundle_);

    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), (CGSize{10, 10}));
}

TEST_F(ImageNamed, AbsentNameIsNoneWithoutAMessage) {
    // Only a @3x variant of icon exists, so "other" and "" match nothing; a missing name is not
    // treated as an error and prints nothing.
    writeVariant("icon", 3);
    testing::internal::CaptureStderr();

    auto missing = UIImage::imageNamed("other", bundle_);
    auto empty = UIImage::imageNamed("", bundle_);

    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(empty, nullptr);
    EXPECT_EQ(messages, "");
}

TEST_F(ImageNamed, UnreadableFileIsNoneWithAMessageNamingIt) {
    writeVariant("good", 3);
    const std::string png = readBytes(pathOf("good", 3));
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"garbage", "this is not a picture at all"},
        {"truncated", png.substr(0, png.size() / 2)},
        {"headerOnly", png.substr(0, 8)},
        {"empty", ""},
    };

    for (const Case& c : cases) {
        // The broken bytes are the @3x variant, which is the one the main screen's scale 3
        // chooses.
        writeBytes(pathOf(c.name, 3), c.bytes);
        // A readable smaller variant is not used in its place.
        writeVariant(c.name, 1);
        testing::internal::CaptureStderr();

        auto image = UIImage::imageNamed(c.name, bundle_);

        std::string messages = testing::internal::GetCapturedStderr();
        // The lookup gives nothing instead of falling back, and the message names the broken path.
        EXPECT_EQ(image, nullptr) << c.name;
        EXPECT_NE(messages.find(pathOf(c.name, 3)), std::string::npos) << c.name << ": " << messages;
        EXPECT_NE(messages.find("could not be read"), std::string::npos) << c.name << ": " << messages;
    }
}

TEST_F(ImageNamed, OpaqueFileLoadsWithItsPixels) {
    // Cairo writes an RGB24 surface as a PNG without alpha.
    cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 2);
    cairo_t* cr = cairo_create(rgb);
    // 0, 0.5, 1 in Cairo's 0 to 1 range are expected as 0, 128, 255; the tolerance of 1 allows for
    // how 0.5 * 255 is rounded.
    cairo_set_source_rgb(cr, 0, 0.5, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(rgb, pathOf("opaque", 1).c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(rgb);

    auto image = UIImage::imageNamed("opaque", bundle_);

    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->cgImage(), nullptr);
    EXPECT_TRUE(pixelNear(*image->cgImage(), 3, 1, rgba(0, 128, 255), 1));
}

TEST_F(ImageNamed, ContentsOfFileTakesItsScaleFromTheFileName) {
    for (int scale : {1, 2, 3}) {
        writeVariant("icon", scale);

        // imageWithContentsOfFile reads the scale from the @Nx in the path, so every variant
        // reports 10 points.
        auto image = UIImage::imageWithContentsOfFile(pathOf("icon", scale));

        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->scale(), scale);
        EXPECT_EQ(image->size(), (CGSize{10, 10}));
    }
}

TEST(UIImage, BitmapImageMeasuresInPointsAndKeepsItsOrientation) {
    // 90 x 60 pixels at scale 3 give 30 x 20 points; the orientation is kept as given.
    auto image =
        UIImage::imageWithCGImage(solidBitmap(90, 60, rgba(0, 0, 0)), 3, UIImageOrientation::downMirrored);

    EXPECT_EQ(image->size(), (CGSize{30, 20}));
    EXPECT_EQ(image->scale(), 3);
    EXPECT_EQ(image->imageOrientation(), UIImageOrientation::downMirrored);
    // A null bitmap yields no image.
    EXPECT_EQ(UIImage::imageWithCGImage(nullptr), nullptr);
}

TEST(UIImage, ImageContextContentBecomesAnImageAtItsScale) {
    UIGraphicsBeginImageContextWithOptions({30, 30}, false, 3);
    UIGraphicsGetCurrentContext()->fillRect({0, 0, 10, 10});
    auto content = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_TRUE(content);

    // The image holds the context's own bitmap rather than a copy. Pixel 29, 29 is the last of the
    // 10-point square at scale 3, and it is black because no fill colour was set before drawing.
    auto image = UIImage::imageWithImageContent(*content);

    EXPECT_EQ(image->size(), (CGSize{30, 30}));
    EXPECT_EQ(image->scale(), 3);
    EXPECT_EQ(image->cgImage(), content->cgImage);
    EXPECT_TRUE(pixelNear(*image->cgImage(), 29, 29, rgba(0, 0, 0)));
}

TEST(UIImage, EmptyImageHasNothingToShow) {
    auto image = UIImage::make();

    EXPECT_EQ(image->size(), (CGSize{0, 0}));
    EXPECT_EQ(image->cgImage(), nullptr);
    EXPECT_EQ(image->ciImage(), nullptr);
    // bitmapForDrawing is null when there is nothing to draw, yet tinting still returns a new,
    // equally empty image.
    EXPECT_EQ(image->bitmapForDrawing(), nullptr);
    auto tinted = image->imageWithTintColor(UIColor::whiteColor());
    EXPECT_NE(tinted, image);
    EXPECT_EQ(tinted->cgImage(), nullptr);
}

TEST(UIImage, CameraStillHasNoBitmapAndConvertsItsPixelsOnlyWhenAsked) {
    // A 4 x 2 opaque blue buffer in BGRA order.
    auto buffer = bgraBuffer(4, 2, 255, 0, 0);
    auto image = UIImage::imageWithCIImage(CIImage::imageWithCVImageBuffer(buffer));

    // The pixels are converted here, on request; even afterwards the image reports no cgImage.
    auto bitmap = image->bitmapForDrawing();

    EXPECT_EQ(image->cgImage(), nullptr);
    EXPECT_EQ(image->scale(), 1);
    EXPECT_EQ(image->imageOrientation(), UIImageOrientation::up);
    EXPECT_EQ(image->size(), (CGSize{4, 2}));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width(), 4u);
    EXPECT_TRUE(pixelNear(*bitmap, 3, 1, rgba(0, 0, 255)));
}

TEST(UIImage, TemplateCopySharesThePixelsAndLeavesTheOriginal) {
    auto original = UIImage::imageWithCGImage(solidBitmap(6, 6, rgba(255, 0, 0)), 2);

    // The copy is a new image that shares the same bitmap; only its rendering mode differs.
    auto copy = original->imageWithRenderingMode(UIImageRenderingMode::alwaysTemplate);

    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->renderingMode(), UIImageRenderingMode::alwaysTemplate);
    EXPECT_EQ(original->renderingMode(), UIImageRenderingMode::automatic);
    EXPECT_EQ(copy->cgImage(), original->cgImage());
    EXPECT_EQ(copy->size(), original->size());
    EXPECT_EQ(copy->scale(), 2);
}

TEST(UIImage, TintFillsTheShapeAndKeepsSizeScaleAndCoverage) {
    // Left half opaque red, one half-transparent column, the rest transparent.
    auto bitmap = bitmapWithRect(6, 4, 0, 0, 3, 4, rgba(255, 0, 0));
    paintRect(*bitmap, 4, 0, 1, 4, rgba(0, 255, 0, 128));
    auto original = UIImage::imageWithCGImage(bitmap, 2, UIImageOrientation::left);

    // The tint keeps each pixel's alpha and replaces its colour, so opaque red turns opaque blue,
    // alpha 128 stays 128 and clear stays clear. The result is marked alwaysOriginal.
    auto tinted = original->imageWithTintColor(UIColor::colorWithRGBA(0, 0, 1));

    ASSERT_NE(tinted->cgImage(), nullptr);
    // 6 x 4 pixels divided by scale 2 give 3 x 2 points.
    EXPECT_EQ(tinted->size(), (CGSize{3, 2}));
    EXPECT_EQ(tinted->scale(), 2);
    EXPECT_EQ(tinted->imageOrientation(), UIImageOrientation::left);
    EXPECT_EQ(tinted->renderingMode(), UIImageRenderingMode::alwaysOriginal);
    EXPECT_TRUE(pixelNear(*tinted->cgImage(), 1, 2, rgba(0, 0, 255)));
    EXPECT_TRUE(pixelNear(*tinted->cgImage(), 4, 2, rgba(0, 0, 255, 128), 1));
    EXPECT_TRUE(pixelNear(*tinted->cgImage(), 3, 2, rgba(0, 0, 0, 0)));
    EXPECT_TRUE(pixelNear(*original->cgImage(), 1, 2, rgba(255, 0, 0)));
}

TEST(UIImage, TintOfACameraStillConvertsItsPixelsFirst) {
    auto still = UIImage::imageWithCIImage(CIImage::imageWithCVImageBuffer(bgraBuffer(4, 2, 10, 20, 30)));

    // A white tint over an opaque still gives white everywhere, while the still itself keeps no
    // bitmap.
    auto tinted = still->imageWithTintColor(UIColor::whiteColor());

    ASSERT_NE(tinted->cgImage(), nullptr);
    EXPECT_EQ(tinted->size(), (CGSize{4, 2}));
    EXPECT_TRUE(pixelNear(*tinted->cgImage(), 2, 1, rgba(255, 255, 255)));
    EXPECT_EQ(still->cgImage(), nullptr);
}

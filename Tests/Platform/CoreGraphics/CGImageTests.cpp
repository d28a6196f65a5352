/*
 * Checks how CGImage is made and written. Zero width or height gives null, and only ARGB32 cairo
 * surfaces are wrapped, never null. Pixels read back unpremultiplied, with out-of-range
 * coordinates giving all zeros. A failed PNG write returns false with the path in its error text.
 */
#include "Platform/UIKit/Support/PixelTesting.hpp"

#include <CoreGraphics/CGContext.hpp>
#include <CoreGraphics/CGImage.hpp>
#include <gtest/gtest.h>

TEST(CGImage, HasNoZeroSizedBitmaps) {
    EXPECT_EQ(CGImage::make(0, 5), nullptr);
    EXPECT_EQ(CGImage::make(5, 0), nullptr);
}

TEST(CGImage, AcceptsOnlyArgb32ImageSurfaces) {
    cairo_surface_t* a8 = cairo_image_surface_create(CAIRO_FORMAT_A8, 2, 2);

    EXPECT_EQ(CGImage::fromSurface(a8), nullptr);
    EXPECT_EQ(CGImage::fromSurface(nullptr), nullptr);
    cairo_surface_destroy(a8);
}

TEST(CGImage, ReadsPixelsUnpremultiplied) {
    auto image = CGImage::make(2, 1);
    CGContext c(*image);
    c.setFillColor(1, 0.5, 0, 0.5);

    c.fillRect({0, 0, 1, 1});

    // Orange at half alpha is stored premultiplied by cairo and divided back on read, giving about
    // 255, 128, 0 at alpha 128; the tolerance of 1 absorbs rounding.
    EXPECT_TRUE(pixelNear(*image, 0, 0, rgba(255, 128, 0, 128), 1));
    EXPECT_EQ(image->pixel(1, 0), rgba(0, 0, 0, 0));
    // (9,9) lies outside the 2x1 image.
    EXPECT_EQ(image->pixel(9, 9), rgba(0, 0, 0, 0));
}

TEST(CGImage, WritingToAnUnwritablePathSaysWhy) {
    auto image = CGImage::make(2, 2);
    std::string error;

    bool written = image->writePNG("/nonexistent-directory/x.png", &error);

    EXPECT_FALSE(written);
    EXPECT_NE(error.find("/nonexistent-directory/x.png"), std::string::npos);
}

/*
 * Checks the UIGraphics context stack. Outside a drawing pass there is no current context. An
 * image context's snapshot measures size times scale in pixels, and an opaque one starts black. A
 * zero size logs, opens nothing and leaves a pushed context current. Each begin is paired with an
 * end, and an end removes only an image context.
 */
#include "Platform/UIKit/Support/PixelTesting.hpp"

#include <UIKit/UIGraphics.hpp>
#include <gtest/gtest.h>

TEST(UIGraphics, ThereIsNoCurrentContextOutsideADrawingPass) {
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    EXPECT_FALSE(UIGraphicsGetImageFromCurrentImageContext());
}

TEST(UIGraphics, AnImageContextYieldsItsSizeInPixelsAndWhatWasDrawn) {
    // 30 x 20 points at scale 3 make a 90 x 60 pixel bitmap, so the 10-point square covers pixels
    // 0 to 29.
    UIGraphicsBeginImageContextWithOptions({30, 20}, false, 3);
    CGContext* ctx = UIGraphicsGetCurrentContext();
    ctx->setFillColor(1, 0, 0, 1);
    ctx->fillRect({0, 0, 10, 10});

    auto content = UIGraphicsGetImageFromCurrentImageContext();
    ctx->fillRect({0, 0, 30, 20}); // later drawing does not change the copy
    UIGraphicsEndImageContext();

    ASSERT_TRUE(content);
    EXPECT_EQ(content->scale, 3);
    EXPECT_EQ(content->cgImage->width(), 90u);
    EXPECT_EQ(content->cgImage->height(), 60u);
    EXPECT_EQ(content->cgImage->pixel(29, 29), rgba(255, 0, 0));
    // Pixel 30 is just past the square and was never drawn, so in a context that is not opaque it
    // stays transparent.
    EXPECT_EQ(content->cgImage->pixel(30, 30).a, 0);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
}

TEST(UIGraphics, AnOpaqueImageContextStartsBlack) {
    UIGraphicsBeginImageContextWithOptions({2, 2}, true, 1);

    auto content = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();

    EXPECT_EQ(content->cgImage->pixel(1, 1), rgba(0, 0, 0));
}

TEST(UIGraphics, AZeroSizeOpensNoContextAndLeavesTheCurrentOneAlone) {
    auto image = CGImage::make(4, 4);
    CGContext outer(*image);
    UIGraphicsPushContext(outer);

    testing::internal::CaptureStderr();
    UIGraphicsBeginImageContextWithOptions({0, 10}, false, 2);
    std::string log = testing::internal::GetCapturedStderr();
    CGContext* current = UIGraphicsGetCurrentContext();
    UIGraphicsEndImageContext(); // not an image context: stays

    EXPECT_EQ(current, &outer);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), &outer);
    EXPECT_FALSE(log.empty());
    // Popping the pushed context leaves no current context.
    UIGraphicsPopContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
}

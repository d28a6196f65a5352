/*
 * Checks how UIImageView draws and sizes. It covers how each content mode lays the image into the
 * bounds, template images in the inherited or the view's own tint, when camera stills are
 * converted, empty images, sizing from the image, and that the view takes no touches. Screen
 * builds a 60 x 60 blue window at scale 1 with a 40 x 40 image view at its origin. Rendered pixel
 * coordinates therefore equal points, and anything the view does not draw shows kBackground.
 */
#include "Platform/UIKit/Support/PixelTesting.hpp"
#include "Platform/UIKit/Support/TestImages.hpp"

#include <CoreMedia/CVPixelBuffer.hpp>
#include <UIKit/Rendering/Renderer.hpp>
#include <UIKit/UIImageView.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <vector>

namespace {

const CGImage::Pixel kBackground = rgba(0, 0, 255);
const CGImage::Pixel kRed = rgba(255, 0, 0);

// A 40 x 40 image view at the origin of a blue window, rendered at scale 1.
struct Screen {
    // Scale 1 makes rendered pixels and points the same.
    std::shared_ptr<UIWindow> window = UIWindow::make({60, 60}, 1);
    std::shared_ptr<UIImageView> view = UIImageView::make();

    Screen() {
        window->setBackgroundColor(UIColor::colorWithRGBA(0, 0, 1));
        view->setFrame({0, 0, 40, 40});
        window->addSubview(view);
    }
    std::shared_ptr<CGImage> render() { return Renderer::render(*window); }
};

void fillBGRA(CVPixelBuffer& buffer, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    for (std::size_t y = 0; y < buffer.height(); ++y) {
        std::uint8_t* row = buffer.baseAddress() + y * buffer.bytesPerRow();
        for (std::size_t x = 0; x < buffer.width(); ++x) {
            row[4 * x] = b, row[4 * x + 1] = g, row[4 * x + 2] = r, row[4 * x + 3] = 255;
        }
    }
}

} // namespace

TEST(UIImageView, ContentModeLaysTheImageIntoTheBounds) {
    struct Case {
        const char* name;
        UIViewContentMode mode;
        CGRect expected;
        CGPoint inside, outside; // outside: none when the image covers the view
    };
    // The image is 20 x 10 points. Aspect fit doubles it to 40 x 20, centred at y 10. Aspect fill
    // quadruples it to 80 x 40, centred at x -20. Center keeps its size at x = (40 - 20) / 2 = 10
    // and y = (40 - 10) / 2 = 15.
    const std::vector<Case> cases = {
        {"scaleToFill", UIViewContentMode::scaleToFill, {0, 0, 40, 40}, {2, 2}, {50, 50}},
        {"redraw", UIViewContentMode::redraw, {0, 0, 40, 40}, {2, 2}, {50, 50}},
        {"aspectFit", UIViewContentMode::scaleAspectFit, {0, 10, 40, 20}, {20, 12}, {20, 8}},
        {"aspectFill", UIViewContentMode::scaleAspectFill, {-20, 0, 80, 40}, {2, 2}, {42, 20}},
        {"center", UIViewContentMode::center, {10, 15, 20, 10}, {12, 17}, {8, 20}},
    };

    for (const Case& c : cases) {
        Screen screen;
        screen.view->setImage(UIImage::imageWithCGImage(solidBitmap(40, 20, kRed), 2)); // 20 x 10 points
        screen.view->setContentMode(c.mode);

        auto image = screen.render();

        EXPECT_EQ(screen.view->imageRect(), c.expected) << c.name;
        EXPECT_TRUE(pixelNear(*image, std::size_t(c.inside.x), std::size_t(c.inside.y), kRed)) << c.name;
        // What is drawn stays inside the bounds.
        EXPECT_TRUE(pixelNear(*image, std::size_t(c.outside.x), std::size_t(c.outside.y), kBackground))
            << c.name;
    }
}

TEST(UIImageView, TemplateImageIsDrawnInTheTintColourAndFollowsIt) {
    Screen screen;
    auto shape = UIImage::imageWithCGImage(bitmapWithRect(40, 40, 0, 0, 20, 40, rgba(0, 0, 0)));
    screen.view->setImage(shape->imageWithRenderingMode(UIImageRenderingMode::alwaysTemplate));
    // The tint set on the window reaches the view by inheritance; the view's own tint later
    // overrides it.
    screen.window->setTintColor(UIColor::colorWithRGBA(0, 1, 0));
    auto inherited = screen.render();

    screen.view->setTintColor(UIColor::colorWithRGBA(1, 0, 1));
    auto own = screen.render();
    // Setting the plain shape back draws its black pixels, so the template mode, not the view,
    // decides the colour.
    screen.view->setImage(shape);
    auto original = screen.render();

    EXPECT_TRUE(pixelNear(*inherited, 5, 5, rgba(0, 255, 0)));
    // The right half of the shape is transparent, so the blue window shows through.
    EXPECT_TRUE(pixelNear(*inherited, 30, 5, kBackground));
    EXPECT_TRUE(pixelNear(*own, 5, 5, rgba(255, 0, 255)));
    EXPECT_TRUE(pixelNear(*original, 5, 5, rgba(0, 0, 0)));
}

TEST(UIImageView, CameraStillIsConvertedWhenDrawnOncePerImage) {
    Screen screen;
    auto buffer = CVPixelBuffer::make(4, 2, kCVPixelFormatType_32BGRA);
    fillBGRA(*buffer, 255, 0, 0);
    auto ciImage = CIImage::imageWithCVImageBuffer(buffer);
    screen.view->setContentMode(UIViewContentMode::scaleAspectFit);
    screen.view->setImage(UIImage::imageWithCIImage(ciImage));

    // The pixels are read when the view is drawn, not when the image is set.
    fillBGRA(*buffer, 0, 0, 255);
    auto first = screen.render();
    // A new size redraws (the image now fills 40 x 20) without converting again.
    fillBGRA(*buffer, 0, 255, 0);
    screen.view->setFrame({0, 0, 40, 20});
    auto resized = screen.render();
    // Another image object over the same pixels is converted anew.
    screen.view->setImage(UIImage::imageWithCIImage(ciImage));
    auto replaced = screen.render();

    // Aspect fit puts the 4 x 2 still at 40 x 20 from y 10, so y 5 is background. After resizing,
    // it fills the view and y 2 still shows the red of the first conversion.
    EXPECT_TRUE(pixelNear(*first, 20, 20, kRed));
    EXPECT_TRUE(pixelNear(*first, 20, 5, kBackground));
    EXPECT_TRUE(pixelNear(*resized, 20, 2, kRed));
    // The new image object converts the buffer's current green pixels.
    EXPECT_TRUE(pixelNear(*replaced, 20, 2, rgba(0, 255, 0)));
}

TEST(UIImageView, NoImageOrTheEmptyImageDrawsNothing) {
    Screen screen;
    auto blank = screen.render();
    screen.view->setImage(UIImage::imageWithCGImage(solidBitmap(4, 4, kRed)));
    // Rendering once with a real image makes the empty image replace drawn content rather than
    // nothing.
    screen.render();

    screen.view->setImage(UIImage::make());
    auto emptied = screen.render();

    EXPECT_TRUE(pixelNear(*blank, 20, 20, kBackground));
    EXPECT_TRUE(pixelNear(*emptied, 20, 20, kBackground));
}

TEST(UIImageView, WithAnImageItIsFramedToItAndSizedByIt) {
    auto image = UIImage::imageWithCGImage(solidBitmap(60, 30, kRed), 3);
    auto window = UIWindow::make({100, 100}, 1);
    // makeWithImage sizes the frame to the image in points (60 x 30 pixels at scale 3 give 20 x
    // 10), and the constraints use the same size as the intrinsic size.
    auto constrained = UIImageView::makeWithImage(image);
    constrained->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(constrained);
    NSLayoutConstraint::activateConstraints({
        constrained->centerXAnchor().constraintEqualToAnchor(window->centerXAnchor()),
        constrained->centerYAnchor().constraintEqualToAnchor(window->centerYAnchor()),
    });

    window->layoutIfNeeded();

    EXPECT_EQ(UIImageView::makeWithImage(image)->frame(), (CGRect{0, 0, 20, 10}));
    // Centred in 100 x 100, x = (100 - 20) / 2 = 40 and y = (100 - 10) / 2 = 45.
    EXPECT_EQ(constrained->frame(), (CGRect{40, 45, 20, 10}));
    // With no image there is no intrinsic metric in either direction.
    EXPECT_EQ(UIImageView::make()->intrinsicContentSize(),
              (CGSize{UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric}));
    EXPECT_EQ(UIImageView::makeWithImage(nullptr)->frame(), CGRectZero);
}

TEST(UIImageView, TakesNoTouchesSoTheyReachTheViewBeneath) {
    Screen screen;
    screen.view->setImage(UIImage::imageWithCGImage(solidBitmap(4, 4, kRed)));

    // User interaction is off by default, so hit testing passes over the view and the window gets
    // the touch.
    auto hit = screen.window->hitTest({20, 20});

    EXPECT_FALSE(screen.view->isUserInteractionEnabled());
    EXPECT_EQ(hit, screen.window);
}

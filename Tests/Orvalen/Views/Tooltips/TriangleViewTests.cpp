/*
 * Tests pin down how the tooltip triangle view is built, what it paints and when it repaints.
 * Views are made through each factory and through a decoding coder and a failing one, then checked
 * for default colour, direction and layout flags. `drawing` runs the view's draw method into an
 * offscreen image context at kScale, and `pixelAt` turns point coordinates into that image's
 * pixels, so each fill case can list points inside and outside the triangle for its direction.
 * `ArrowScreen` places the view in a window through constraints, so the last test can compare
 * rendered pixels before and after property changes.
 */
#include "Orvalen/Views/Tooltips/TriangleView.hpp"

#include "Platform/UIKit/Support/PixelTesting.hpp"

#include <UIKit/Rendering/Renderer.hpp>
#include <UIKit/UIGraphics.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Four pixels per point give a point such as 14.8 its own pixel row (59), close to the triangle's
// edge.
constexpr CGFloat kScale = 4;

// What `triangle` draws into its bounds, at kScale pixels per point.
std::shared_ptr<CGImage> drawing(TriangleView& triangle, const CGSize& size) {
    // Opaque is false, so pixels the triangle leaves unfilled stay transparent, which the outside
    // points check against `clear`.
    UIGraphicsBeginImageContextWithOptions(size, false, kScale);
    triangle.draw({0, 0, size.width, size.height});
    auto content = UIGraphicsGetImageFromCurrentImageContext();
    // The context is ended before returning so no current context is left behind;
    // DrawsNothingWithoutACurrentContext starts by asserting there is none.
    UIGraphicsEndImageContext();
    // A missing image is returned as null so callers can ASSERT on it before dereferencing.
    return content ? content->cgImage : nullptr;
}

testing::AssertionResult pixelAt(const CGImage& image, CGPoint point, const CGImage::Pixel& expected) {
    // Point coordinates are scaled and truncated to pixel indices, so (9, 14.8) becomes pixel (36,
    // 59).
    return pixelNear(image, std::size_t(point.x * kScale), std::size_t(point.y * kScale), expected);
}

// A triangle at (10, 10) in a window.
struct ArrowScreen {
    std::shared_ptr<UIWindow> window = UIWindow::make({40, 40}, 1);
    std::shared_ptr<TriangleView> arrow = TriangleView::make();

    ArrowScreen() {
        // A black background means any white or blue read at the middle pixel comes from the
        // triangle.
        window->setBackgroundColor(UIColor::blackColor());
        window->addSubview(arrow);
        // The frame is 20 by 15 points at (10, 10), so window pixel (20, 17) lies 10 across and 7
        // down inside the view.
        NSLayoutConstraint::activateConstraints({
            arrow->leadingAnchor().constraintEqualToAnchor(window->leadingAnchor(), 10),
            arrow->topAnchor().constraintEqualToAnchor(window->topAnchor(), 10),
            arrow->widthAnchor().constraintEqualToConstant(20),
            arrow->heightAnchor().constraintEqualToConstant(15),
        });
    }
    // Inside the triangle whichever way it points.
    CGImage::Pixel middle() { return Renderer::render(*window)->pixel(20, 17); }
};
} // namespace

TEST(TriangleView, MadeWhitePointingDownAndPlacedByConstraints) {
    // The decoding coder carries a 20 by 15 frame for the third factory; the failing one checks
    // that the coder path can return null.
    NSCoder decoding = NSCoder::decoding({0, 0, 20, 15});
    NSCoder failing = NSCoder::failing();

    const std::vector<std::shared_ptr<TriangleView>> made = {TriangleView::make(),
                                                             UIView::make<TriangleView>({0, 0, 20, 15}),
                                                             UIView::makeWithCoder<TriangleView>(decoding)};
    auto failed = UIView::makeWithCoder<TriangleView>(failing);

    EXPECT_EQ(failed, nullptr);
    for (const auto& triangle : made) {
        ASSERT_NE(triangle, nullptr);
        EXPECT_EQ(*triangle->color(), *UIColor::whiteColor());
        EXPECT_EQ(triangle->direction(), TooltipDirection::down);
        EXPECT_FALSE(triangle->translatesAutoresizingMaskIntoConstraints());
        // With no background colour, only the drawn triangle covers what lies behind the view.
        EXPECT_EQ(triangle->backgroundColor(), nullptr);
    }
}

TEST(TriangleView, FillsTheTriangleItsDirectionGivesAndNothingElse) {
    struct Case {
        TooltipDirection direction;
        CGSize size;
        std::vector<CGPoint> inside;
        std::vector<CGPoint> outside;
    };
    // Down: (0, 0), (20, 0), (10, 15). Right: (0, 20), (0, 0), (15, 10).
    const std::vector<Case> cases = {
        {TooltipDirection::down,
         {20, 15},
         {{10, 1}, {2, 1}, {18, 1}, {10, 13}},
         {{3, 10}, {17, 10}, {9, 14.8}}},
        {TooltipDirection::right,
         {15, 20},
         {{1, 10}, {1, 2}, {1, 18}, {13, 10}},
         {{10, 3}, {10, 17}, {14.8, 9}}},
    };
    // Red matches the colour set below; clear is what an unfilled pixel holds in the non-opaque
    // context.
    const auto red = rgba(255, 0, 0), clear = rgba(0, 0, 0, 0);

    for (const Case& c : cases) {
        auto triangle = TriangleView::make();
        triangle->setColor(UIColor::colorWithRGBA(1, 0, 0));
        triangle->setDirection(c.direction);

        // Drawing goes straight into an image context with no window, so layout plays no part and
        // the case's size alone sets the bounds.
        auto image = drawing(*triangle, c.size);

        ASSERT_NE(image, nullptr);
        for (CGPoint p : c.inside) {
            EXPECT_TRUE(pixelAt(*image, p, red));
        }
        for (CGPoint p : c.outside) {
            EXPECT_TRUE(pixelAt(*image, p, clear));
        }
    }
}

TEST(TriangleView, DrawsNothingWithoutACurrentContext) {
    auto triangle = TriangleView::make();
    ASSERT_EQ(UIGraphicsGetCurrentContext(), nullptr);

    triangle->draw({0, 0, 20, 15});

    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
}

TEST(TriangleView, EveryDirectionAssignmentRedrawsAColourShowsOnlyAtTheNextRedraw) {
    ArrowScreen screen;
    CGImage::Pixel white = screen.middle();

    screen.arrow->setColor(UIColor::colorWithRGBA(0, 0, 1));
    // The flags are captured before middle() renders, so each one reflects the setter alone.
    bool colourAsksForRedraw = screen.arrow->needsDisplay();
    CGImage::Pixel afterColour = screen.middle();
    // Assigning the value the view already has still marks it for redraw, which is why blue
    // appears in the render that follows.
    screen.arrow->setDirection(TooltipDirection::down); // the value it has
    bool directionAsksForRedraw = screen.arrow->needsDisplay();
    CGImage::Pixel afterDirection = screen.middle();

    EXPECT_EQ(white, rgba(255, 255, 255));
    EXPECT_FALSE(colourAsksForRedraw);
    EXPECT_EQ(afterColour, rgba(255, 255, 255));
    EXPECT_TRUE(directionAsksForRedraw);
    EXPECT_EQ(afterDirection, rgba(0, 0, 255));
}

/*
 * Tests for `FaceView`, a transparent overlay that outlines a bounding box. The tests render the
 * view alone at scale 3 and check single pixels at the box edges. They show that a new box appears
 * only after `setNeedsDisplay` and rendering, and that `clear` empties the box and asks for a
 * redraw on the main queue (checked with `pumpMainLoop`). Other tests draw with no context and
 * decode through a coder, which ends the process.
 */
#include "Orvalen/Views/UIView/FaceView.hpp"
#include "Platform/UIKit/Support/PixelTesting.hpp"
#include "Support/TestClock.hpp"

#include <UIKit/Rendering/Renderer.hpp>
#include <UIKit/UIGraphics.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <thread>

namespace {
// Rendered alone, on transparency, at scale 3: a 60 x 40 point face view.
std::shared_ptr<CGImage> renderAlone(FaceView& view) {
    // Point (x, y) maps to pixels 3x to 3x + 2, which the pixel checks below use.
    return Renderer::renderView(view, 3);
}

// True when every pixel has zero alpha; an image with no pixels also counts as blank.
bool isBlank(const CGImage& image) {
    for (std::size_t y = 0; y < image.height(); ++y) {
        for (std::size_t x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y).a != 0) {
                return false;
            }
        }
    }
    return true;
}
} // namespace

TEST(FaceView, NewViewIsClearTakesNoTouchesAndShowsNoBox) {
    auto window = UIWindow::make({100, 100});
    auto face = FaceView::make({0, 0, 100, 100});
    window->addSubview(face);

    // The tap lands on the window because the face view takes no touches.
    auto hit = window->tap({50, 50});

    EXPECT_EQ(face->boundingBox(), CGRectZero);
    EXPECT_EQ(*face->backgroundColor(), *UIColor::clearColor());
    EXPECT_FALSE(face->isUserInteractionEnabled());
    EXPECT_EQ(hit, window);
    EXPECT_TRUE(isBlank(*renderAlone(*face)));
}

TEST(FaceView, RedrawOutlinesExactlyTheBoxInHalfTransparentBlack) {
    auto face = FaceView::make({0, 0, 60, 40});
    face->setBoundingBox({10, 10, 40, 20});
    face->setNeedsDisplay();

    auto image = renderAlone(*face);

    // The 1-point line is centred on the edges: x = 10 points is pixels 28.5 to 31.5.
    EXPECT_TRUE(pixelNear(*image, 30, 45, rgba(0, 0, 0, 128), 1));  // left edge
    // Right edge at 50 points is pixel 150; the top at 10 points is pixel 30 and the bottom at 30
    // points is pixel 90; pixel row 45 is 15 points, inside the box's height.
    EXPECT_TRUE(pixelNear(*image, 150, 45, rgba(0, 0, 0, 128), 1)); // right edge
    EXPECT_TRUE(pixelNear(*image, 90, 30, rgba(0, 0, 0, 128), 1));  // top edge
    EXPECT_TRUE(pixelNear(*image, 90, 90, rgba(0, 0, 0, 128), 1));  // bottom edge
    // Pixel (90, 60) is the box's centre (30, 20 points), which the outline leaves clear.
    EXPECT_TRUE(pixelNear(*image, 90, 60, rgba(0, 0, 0, 0)));       // inside
    // Pixel (15, 15) is 5 points in, left of and above the box.
    EXPECT_TRUE(pixelNear(*image, 15, 15, rgba(0, 0, 0, 0)));       // outside
}

TEST(FaceView, ANewBoxShowsOnlyAfterARedrawIsAskedFor) {
    auto face = FaceView::make({0, 0, 60, 40});
    face->setBoundingBox({10, 10, 40, 20});
    face->setNeedsDisplay();
    renderAlone(*face);

    // The new box (0, 0, 20, 20) has its right edge at 20 points, which is pixel 60; pixel row 30
    // lies inside it.
    face->setBoundingBox({0, 0, 20, 20});
    // No redraw was asked for, so the old outline is still drawn.
    auto unchanged = renderAlone(*face);
    face->setNeedsDisplay();
    auto redrawn = renderAlone(*face);

    // Rendering used up the redraw request.
    EXPECT_FALSE(face->needsDisplay());
    EXPECT_TRUE(pixelNear(*unchanged, 30, 45, rgba(0, 0, 0, 128), 1));
    EXPECT_TRUE(pixelNear(*redrawn, 30, 45, rgba(0, 0, 0, 0)));
    EXPECT_TRUE(pixelNear(*redrawn, 60, 30, rgba(0, 0, 0, 128), 1));
}

TEST(FaceView, ClearOnTheMainThreadRedrawsOnALaterTurn) {
    auto face = FaceView::make({0, 0, 60, 40});
    face->setBoundingBox({10, 10, 40, 20});
    face->setNeedsDisplay();
    renderAlone(*face);

    // The box is emptied at once, but the redraw is only asked for on a later turn of the main
    // loop.
    face->clear();

    EXPECT_EQ(face->boundingBox(), CGRectZero);
    EXPECT_FALSE(face->needsDisplay());
    pumpMainLoop();
    EXPECT_TRUE(face->needsDisplay());
    EXPECT_TRUE(isBlank(*renderAlone(*face)));
}

TEST(FaceView, ClearKeepsTheViewAliveUntilTheRedrawRequestHasRun) {
    auto face = FaceView::make({0, 0, 60, 40});
    std::weak_ptr<FaceView> weak = face;

    face->clear();
    // The redraw request queued by `clear` still holds the view after the test drops its pointer.
    face.reset();

    EXPECT_FALSE(weak.expired());
    pumpMainLoop();
    EXPECT_TRUE(weak.expired());
}

TEST(FaceView, ClearFromAnotherThreadMovesTheWriteOntoTheMainQueue) {
    auto face = FaceView::make({0, 0, 60, 40});
    face->setBoundingBox({10, 10, 40, 20});

    // Off the main thread, `clear` leaves the box alone and queues the whole change.
    std::thread([face] { face->clear(); }).join();

    EXPECT_EQ(face->boundingBox(), (CGRect{10, 10, 40, 20}));
    pumpMainLoop();
    EXPECT_EQ(face->boundingBox(), CGRectZero);
    EXPECT_TRUE(face->needsDisplay());
}

TEST(FaceView, DrawingWithoutACurrentContextDrawsNothing) {
    auto face = FaceView::make({0, 0, 60, 40});
    face->setBoundingBox({10, 10, 40, 20});

    ASSERT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    // With no current graphics context, `draw` must return without drawing; the test passes if it
    // does not crash.
    face->draw(face->bounds());

    SUCCEED();
}

TEST(FaceViewDeathTest, DecodingEndsTheProcess) {
    NSCoder coder = NSCoder::decoding();

    // The decoding initialiser stops the process with this message.
    EXPECT_DEATH(UIView::makeWithCoder<FaceView>(coder), "init\\(coder:\\) has not been implemented");
}

/*
 * Renders windows to images with Renderer::render and checks single pixels. Coordinates are in
 * pixels, which are points times the window scale. Most tests use Screen, a 40 x 40 point window
 * at scale 2 over white, so point (x, y) is pixel (2x, 2y). Tests cover background fills, masked
 * corners, borders, opacity, hiding, clipping, transforms, shadows, custom drawing by views and
 * layers, contents gravity and PNG snapshots. Animation tests move time with advanceClock between
 * renders to sample presentation values.
 */
#include "Platform/UIKit/Support/PixelTesting.hpp"
#include "Support/TestClock.hpp"

#include <UIKit/Rendering/Renderer.hpp>
#include <UIKit/UIGraphics.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <filesystem>

namespace {
// A 40 x 40 point window at scale 2 on white.
struct Screen {
    // The image is 80 x 80 pixels.
    std::shared_ptr<UIWindow> window = UIWindow::make({40, 40}, 2);
    Screen() { window->setBackgroundColor(UIColor::whiteColor()); }
    std::shared_ptr<UIView> add(const CGRect& frame, const std::shared_ptr<UIColor>& color) {
        auto v = UIView::make(frame);
        v->setBackgroundColor(color);
        window->addSubview(v);
        return v;
    }
    std::shared_ptr<CGImage> render() { return Renderer::render(*window); }
};

const auto red = UIColor::colorWithRGBA(1, 0, 0);
const auto blue = UIColor::colorWithRGBA(0, 0, 1);

// Counts draw calls and records whether a current graphics context was set; each draw fills the
// left half of rect green.
class CountingView : public UIView {
public:
    int draws = 0;
    bool hadContext = false;
    void draw(const CGRect& rect) override {
        ++draws;
        CGContext* ctx = UIGraphicsGetCurrentContext();
        hadContext = ctx != nullptr;
        ctx->setFillColor(0, 1, 0, 1);
        ctx->fillRect({0, 0, rect.size.width / 2, rect.size.height});
    }
};

// Counts drawInContext calls; each call paints a blue stripe 2 points high across the layer.
class CrossLayer : public CALayer {
public:
    static std::shared_ptr<CrossLayer> make() { return std::shared_ptr<CrossLayer>(new CrossLayer()); }
    int passes = 0;
    void drawInContext(CGContext& ctx) override {
        ++passes;
        ctx.setFillColor(0, 0, 1, 1);
        ctx.fillRect({-100, 0, 1000, 2}); // clipped to the bounds
    }
};
} // namespace

TEST(Renderer, FillsBackgroundsExactlyAtTheWindowScaleOverBlack) {
    auto window = UIWindow::make({10, 10}, 3);
    auto view = UIView::make({2, 2, 4, 4});
    view->setBackgroundColor(red);
    window->addSubview(view);

    auto image = Renderer::render(*window);

    // 10 points at scale 3 gives 30 pixels.
    ASSERT_EQ(image->width(), 30u);
    EXPECT_EQ(image->pixel(6, 6), rgba(255, 0, 0));
    EXPECT_EQ(image->pixel(17, 17), rgba(255, 0, 0));
    // The view covers points 2..6, pixels 6..17; pixel 18 shows the window's black, since the
    // window has no background set.
    EXPECT_EQ(image->pixel(18, 18), rgba(0, 0, 0));
}

TEST(Renderer, RoundsOnlyTheMaskedCorners) {
    Screen s;
    auto sheet = s.add({0, 0, 40, 20}, red);
    sheet->layer()->setCornerRadius(10);
    sheet->layer()->setMaskedCorners(kCALayerMinXMinYCorner | kCALayerMaxXMinYCorner);

    auto image = s.render();

    // A radius of 10 points is 20 pixels, so the corner pixel falls outside the curve.
    EXPECT_EQ(image->pixel(0, 0), rgba(255, 255, 255));  // rounded top-left
    EXPECT_EQ(image->pixel(79, 0), rgba(255, 255, 255)); // rounded top-right
    EXPECT_EQ(image->pixel(0, 39), rgba(255, 0, 0));     // square bottom-left
    EXPECT_EQ(image->pixel(79, 39), rgba(255, 0, 0));    // square bottom-right
    EXPECT_EQ(image->pixel(40, 2), rgba(255, 0, 0));
}

TEST(Renderer, DrawsTheBorderInsideTheBoundsAboveTheSubviews) {
    Screen s;
    auto view = s.add({10, 10, 20, 20}, red);
    auto child = UIView::make({0, 0, 20, 20});
    child->setBackgroundColor(blue);
    view->addSubview(child);
    view->layer()->setBorderWidth(2);
    view->layer()->setBorderColor(CGColor::black());

    auto image = s.render();

    // The view spans pixels 20..59; a 2-point border covers pixels 20..23 and is drawn over the
    // blue child.
    EXPECT_EQ(image->pixel(20, 40), rgba(0, 0, 0)); // border, x 10..12 pt
    EXPECT_EQ(image->pixel(23, 40), rgba(0, 0, 0));
    EXPECT_EQ(image->pixel(24, 40), rgba(0, 0, 255)); // child beneath the border
    EXPECT_EQ(image->pixel(19, 40), rgba(255, 255, 255));
}

TEST(Renderer, AppliesOpacityHiddenClippingAndTransforms) {
    Screen s;
    auto faded = s.add({0, 0, 10, 10}, UIColor::blackColor());
    faded->setAlpha(0.5);
    auto hidden = s.add({10, 0, 10, 10}, red);
    hidden->setHidden(true);
    auto clipper = s.add({20, 0, 10, 10}, blue);
    clipper->setClipsToBounds(true);
    auto spill = UIView::make({5, 5, 20, 20});
    spill->setBackgroundColor(red);
    clipper->addSubview(spill);
    auto moved = s.add({0, 30, 10, 10}, red);
    moved->setTransform(CGAffineTransformMakeTranslation(0, -10));

    auto image = s.render();

    // Black at half opacity over white.
    EXPECT_TRUE(pixelNear(*image, 10, 10, rgba(128, 128, 128), 1));
    // The hidden view would cover pixels 20..39; none of its red shows.
    EXPECT_EQ(image->pixel(30, 10), rgba(255, 255, 255));
    // The spill starts at clipper point (5, 5), window point (25, 5), pixel (50, 10).
    EXPECT_EQ(image->pixel(55, 15), rgba(255, 0, 0));
    EXPECT_EQ(image->pixel(62, 15), rgba(255, 255, 255)); // the spill is cut at x = 30 pt
    // Translated up 10 points, it is drawn at y 20..30 points, pixels 40..59; pixel 70, inside its
    // untransformed frame, stays white.
    EXPECT_EQ(image->pixel(10, 50), rgba(255, 0, 0));
    EXPECT_EQ(image->pixel(10, 70), rgba(255, 255, 255));
}

TEST(Renderer, ClippingFollowsTheCornerRadius) {
    Screen s;
    auto round = s.add({0, 0, 20, 20}, nullptr);
    round->layer()->setCornerRadius(10);
    round->setClipsToBounds(true);
    auto fill = UIView::make({0, 0, 20, 20});
    fill->setBackgroundColor(red);
    round->addSubview(fill);

    auto image = s.render();

    // Pixel (1, 1) is half a point in, outside the 10-point curve; pixel (20, 20) shows the red
    // fill.
    EXPECT_EQ(image->pixel(1, 1), rgba(255, 255, 255));
    EXPECT_EQ(image->pixel(20, 20), rgba(255, 0, 0));
}

TEST(Renderer, ShadowWithPlatformDefaultsFallsUpwardsAndIsBlurred) {
    Screen s;
    auto card = s.add({10, 20, 20, 10}, UIColor::whiteColor());
    card->layer()->setShadowOpacity(1);

    auto image = s.render();

    // Offset (0, -3): darker just above the top edge than below the bottom edge.
    int above = image->pixel(40, 38).r;
    int below = image->pixel(40, 61).r;
    int farAbove = image->pixel(40, 10).r;
    EXPECT_LT(above, 200);
    EXPECT_GT(below, above);
    // Pixel 10 (point 5) lies beyond the shadow's blur.
    EXPECT_EQ(farAbove, 255);
    EXPECT_EQ(image->pixel(40, 50), rgba(255, 255, 255)); // the card covers its shadow
}

TEST(Renderer, ALayerThatMasksToItsBoundsCastsNoShadow) {
    Screen s;
    auto card = s.add({10, 20, 20, 10}, UIColor::whiteColor());
    card->layer()->setShadowOpacity(1);
    card->layer()->setShadowRadius(0);
    card->layer()->setShadowOffset({0, 6});

    card->layer()->setMasksToBounds(true);
    auto image = s.render();

    // With offset 6 and radius 0 the shadow would cover y 26..36 points; pixel 64 is point 32.
    EXPECT_EQ(image->pixel(40, 64), rgba(255, 255, 255)); // where the shadow would fall
}

TEST(Renderer, DrawsCustomContentOnceAndAgainOnlyAfterSetNeedsDisplay) {
    Screen s;
    auto view = UIView::make<CountingView>({0, 0, 20, 20});
    s.window->addSubview(view);

    auto first = s.render();
    // A second render without setNeedsDisplay does not call draw.
    s.render();
    view->setNeedsDisplay();
    // setNeedsDisplay draws nothing itself; the draw waits for the next render.
    int drawsBeforeNextPass = view->draws;
    s.render();

    EXPECT_TRUE(view->hadContext);
    EXPECT_EQ(drawsBeforeNextPass, 1);
    EXPECT_EQ(view->draws, 2);
    // Pixel 5 lies in the green left half (points 0..10); pixel 30, point 15, shows the white
    // window because the view has no background.
    EXPECT_EQ(first->pixel(5, 20), rgba(0, 255, 0));
    EXPECT_EQ(first->pixel(30, 20), rgba(255, 255, 255));
    // The context exists only during draw and is gone after rendering.
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
}

TEST(Renderer, LayerSubclassesDrawTheirOwnContentOnEveryPass) {
    Screen s;
    auto layer = CrossLayer::make();
    layer->setFrame({10, 10, 10, 10});
    s.window->layer()->addSublayer(layer);

    s.render();
    auto image = s.render();

    // Unlike a view's draw, the layer draws again on the second render.
    EXPECT_EQ(layer->passes, 2);
    // The layer spans points 10..20; its stripe at y 0..2 lands on pixels 20..23, and pixel 15
    // (point 7.5) is left of the layer, where the stripe is cut.
    EXPECT_EQ(image->pixel(25, 21), rgba(0, 0, 255));
    EXPECT_EQ(image->pixel(15, 21), rgba(255, 255, 255));
}

TEST(Renderer, ContentsAspectFillCoversTheBoundsAndIsCut) {
    Screen s;
    auto picture = CGImage::make(20, 10); // left half red, right half blue
    {
        CGContext c(*picture);
        c.setFillColor(1, 0, 0, 1);
        c.fillRect({0, 0, 10, 10});
        c.setFillColor(0, 0, 1, 1);
        c.fillRect({10, 0, 10, 10});
    }
    auto layer = CALayer::make();
    layer->setFrame({10, 10, 10, 20});
    layer->setContents(picture);
    layer->setContentsGravity(CALayerContentsGravity::resizeAspectFill);
    s.window->layer()->addSublayer(layer);

    auto image = s.render();

    // Scaled by 2 to 40 x 20 points and centred: the middle 10 points show.
    EXPECT_EQ(image->pixel(22, 30), rgba(255, 0, 0));
    EXPECT_EQ(image->pixel(38, 30), rgba(0, 0, 255));
    EXPECT_EQ(image->pixel(18, 30), rgba(255, 255, 255)); // nothing spills out
    EXPECT_EQ(image->pixel(42, 30), rgba(255, 255, 255));
}

TEST(Renderer, SnapshotWritesAPngOrSaysWhyNot) {
    Screen s;
    std::string path = snapshotPath("renderer-snapshot.png");
    // Deleting any old file first lets the existence check prove this call wrote it.
    std::filesystem::remove(path);
    std::string error;

    bool written = Renderer::snapshot(*s.window, path, &error);
    // Writing into a missing directory fails and fills error.
    bool failed = Renderer::snapshot(*s.window, "/nonexistent-directory/x.png", &error);

    EXPECT_TRUE(written);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(failed);
    EXPECT_FALSE(error.empty());
}

TEST(Renderer, ShowsPresentationValuesWhileAViewAnimates) {
    Screen s;
    auto box = s.add({0, 0, 10, 10}, UIColor::blackColor());
    box->setAlpha(0);

    UIView::animate(1.0, [&] {
        box->setAlpha(1);
        box->setFrame({20, 0, 10, 10});
    });
    // At time 0 the box is still transparent, though its model alpha is already 1.
    auto start = s.render();
    advanceClock(0.5);
    auto middle = s.render();
    advanceClock(0.5);
    auto end = s.render();

    EXPECT_EQ(box->alpha(), 1);
    EXPECT_EQ(start->pixel(10, 10), rgba(255, 255, 255));
    // Half way (ease-in-out is symmetric): at x 10..20 points, half transparent.
    EXPECT_TRUE(pixelNear(*middle, 30, 10, rgba(128, 128, 128), 2));
    // The starting spot is already empty by half way.
    EXPECT_EQ(middle->pixel(10, 10), rgba(255, 255, 255));
    // At the end the box sits at x 20..30 points, pixels 40..59.
    EXPECT_EQ(end->pixel(50, 10), rgba(0, 0, 0));
    EXPECT_EQ(end->pixel(30, 10), rgba(255, 255, 255));
}

TEST(Renderer, AFrameAnimationOfATransformedViewStartsAndEndsWhereItsModelIsShown) {
    Screen s;
    auto box = s.add({5, 5, 10, 10}, UIColor::blackColor());
    // Drawn from its centre (10, 10) to the right and down, moved 5 points right.
    box->layer()->setAnchorPoint({0, 0});
    box->setTransform(CGAffineTransformMakeTranslation(5, 0));
    auto before = s.render();

    // One second of delay, then one second of movement.
    UIView::animate(1.0, 1.0, UIViewAnimationOptionNone, [&] { box->setFrame({15, 15, 10, 10}); });
    // During the delay the box is still shown where its model was before the animation.
    auto waiting = s.render();
    advanceClock(2.0);
    auto after = s.render();

    // Before: drawn at x 15..25 and y 10..20 points, so point (20, 15) is black and (12, 15)
    // white.
    EXPECT_EQ(before->pixel(2 * 20, 2 * 15), rgba(0, 0, 0));
    EXPECT_EQ(before->pixel(2 * 12, 2 * 15), rgba(255, 255, 255));
    EXPECT_EQ(waiting->pixel(2 * 20, 2 * 15), rgba(0, 0, 0));
    EXPECT_EQ(waiting->pixel(2 * 12, 2 * 15), rgba(255, 255, 255));
    // After: the new centre (20, 20) with the same offsets puts the box at x 25..35 and y 20..30
    // points.
    EXPECT_EQ(after->pixel(2 * 30, 2 * 25), rgba(0, 0, 0));
    EXPECT_EQ(after->pixel(2 * 20, 2 * 15), rgba(255, 255, 255));
}

TEST(Renderer, TellsWhetherAnAnimationIsUnderWayFromItsDelayToItsEnd) {
    auto view = UIView::make(CGRect{0, 0, 10, 10});
    const bool before = Renderer::hasRunningAnimations();

    // Runs from 0.2 s to 0.7 s.
    UIView::animate(0.5, 0.2, UIViewAnimationOptionNone, [view] { view->setAlpha(0); });
    const bool inTheDelay = Renderer::hasRunningAnimations();
    advanceClock(0.6);
    const bool moving = Renderer::hasRunningAnimations();
    advanceClock(0.1);
    // At 0.7 s the animation has reached its end; the main loop is pumped before the last check.
    pumpMainLoop();

    EXPECT_FALSE(before);
    EXPECT_TRUE(inTheDelay);
    EXPECT_TRUE(moving);
    EXPECT_FALSE(Renderer::hasRunningAnimations());
}

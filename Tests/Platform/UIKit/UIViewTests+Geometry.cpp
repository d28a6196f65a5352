/*
 * Checks how a view's frame, bounds and centre derive from one another under a transform, how
 * autoresizing resizes subviews when the superview's frame changes, and how points convert between
 * nested views.
 */
#include <UIKit/UIView.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

TEST(UIView, FrameBoundsAndCentreFollowEachOther) {
    auto view = UIView::make({10, 20, 30, 40});

    // The translation moves only the frame, to (10,0). The centre stays at the frame's middle,
    // 10+15 and 20+20, giving (25,40), and the bounds keep their zero origin.
    view->setTransform(CGAffineTransformMakeTranslation(0, -20));
    CGPoint center = view->center();
    CGRect bounds = view->bounds();
    CGRect frame = view->frame();
    view->setTransform(CGAffineTransformIdentity);
    // With the identity transform, centring at (0,0) puts the origin at minus half the size,
    // (-15,-20).
    view->setCenter({0, 0});

    EXPECT_EQ(center, (CGPoint{25, 40}));
    EXPECT_EQ(bounds, (CGRect{0, 0, 30, 40}));
    EXPECT_EQ(frame, (CGRect{10, 0, 30, 40}));
    EXPECT_EQ(view->frame(), (CGRect{-15, -20, 30, 40}));
}

TEST(UIView, FlexibleWidthAndHeightFollowTheSuperviewOthersKeepTheirFrame) {
    auto parent = UIView::make({0, 0, 100, 200});
    auto flexible = UIView::make({10, 20, 80, 160});
    flexible->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto fixed = UIView::make({10, 20, 80, 160});
    parent->addSubview(flexible);
    parent->addSubview(fixed);

    // With no flexible margins the origin stays at (10,20) and only the size takes the change:
    // width 80+100=180, height 160-100=60.
    parent->setFrame({0, 0, 200, 100});

    EXPECT_EQ(flexible->frame(), (CGRect{10, 20, 180, 60}));
    EXPECT_EQ(fixed->frame(), (CGRect{10, 20, 80, 160}));
}

TEST(UIView, AutoresizingTakesATurnedViewsFrameAsItsCentreAndBoundsWhateverItsAnchorPoint) {
    auto parent = UIView::make({0, 0, 100, 100});
    auto turned = UIView::make({10, 10, 20, 20});
    turned->layer()->setAnchorPoint({0, 0});
    turned->setTransform({0, 1, -1, 0, 0, 0}); // a quarter turn
    turned->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    parent->addSubview(turned);

    parent->setFrame({0, 0, 140, 100});

    // Only the width takes the change; the centre moves by half of it along x alone.
    EXPECT_EQ(turned->center(), (CGPoint{40, 20}));
    EXPECT_EQ(turned->bounds().size, (CGSize{60, 20}));
}

TEST(UIView, ConvertsPointsThroughFramesAndTransforms) {
    auto window = UIWindow::make({100, 100});
    auto outer = UIView::make({10, 10, 50, 50});
    auto inner = UIView::make({5, 5, 10, 10});
    window->addSubview(outer);
    outer->addSubview(inner);
    outer->setTransform(CGAffineTransformMakeTranslation(0, -5));

    // A null target means window coordinates: (1,1) in inner is (6,6) in outer, and outer's origin
    // (10,10) plus its (0,-5) translation gives (16,11).
    CGPoint inWindow = inner->convertPointToView({1, 1}, nullptr);
    CGPoint back = inner->convertPointFromView(inWindow, window.get());

    EXPECT_EQ(inWindow, (CGPoint{16, 11}));
    EXPECT_EQ(back, (CGPoint{1, 1}));
}

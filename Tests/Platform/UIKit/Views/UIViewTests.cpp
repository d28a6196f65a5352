/*
 * Covers a view's initialisers and starting values, the frame, bounds and centre relation,
 * background and clipping on the layer, the subview tree and its layer order, autoresizing, tint
 * inheritance and point conversion. SetUpView records its set-up so tests can see which
 * initialiser path ran and with what frame.
 */
#include "Support/TestClock.hpp"

#include <UIKit/UIView.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <vector>

namespace {
// Records that its set-up ran, as the Parts' views do in their initialisers.
class SetUpView : public UIView {
public:
    // Incremented by each setUp run; any single construction leaves it at 1.
    int setUpRuns = 0;
    // Copied from frame() inside setUp, after the base initialiser has stored the rect.
    CGRect frameAtSetUp{};

protected:
    // The base runs first, so frame() already holds the given rect when set-up reads it.
    void initWithFrame(const CGRect& frame) override {
        UIView::initWithFrame(frame);
        setUp();
    }
    // Returns false without set-up when the base cannot decode.
    bool initWithCoder(NSCoder& coder) override {
        if (!UIView::initWithCoder(coder)) {
            return false;
        }
        setUp();
        return true;
    }

private:
    void setUp() {
        ++setUpRuns;
        frameAtSetUp = frame();
    }
};

// Adds nothing to UIView except a distinct dynamic type.
class OtherView : public UIView {};
} // namespace

TEST(UIView, PlainInitialiserRoutesToTheFrameInitialiserWithTheZeroRect) {
    // Made without a rect, the view still passes through initWithFrame, with CGRectZero, and sets
    // up just once.
    auto plain = UIView::make<SetUpView>();
    auto framed = UIView::make<SetUpView>({1, 2, 3, 4});

    EXPECT_EQ(plain->setUpRuns, 1);
    EXPECT_EQ(plain->frameAtSetUp, CGRectZero);
    EXPECT_EQ(framed->frameAtSetUp, (CGRect{1, 2, 3, 4}));
    EXPECT_TRUE(plain->className().ends_with("::SetUpView")) << plain->className();
}

TEST(UIView, DecodingInitialiserYieldsAViewOnlyWhenDecodingSucceeds) {
    NSCoder ok = NSCoder::decoding({0, 0, 5, 5});
    NSCoder bad = NSCoder::failing();

    auto decoded = UIView::makeWithCoder<SetUpView>(ok);
    auto failed = UIView::makeWithCoder<SetUpView>(bad);

    // On null the test stops here, so the dereferences below stay valid.
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->setUpRuns, 1);
    EXPECT_EQ(decoded->frame(), (CGRect{0, 0, 5, 5}));
    EXPECT_EQ(failed, nullptr);
}

TEST(UIView, StartsWithThePlatformDefaults) {
    auto view = UIView::make();

    EXPECT_EQ(view->backgroundColor(), nullptr);
    EXPECT_EQ(view->alpha(), 1);
    EXPECT_FALSE(view->isHidden());
    EXPECT_TRUE(view->isUserInteractionEnabled());
    EXPECT_TRUE(view->translatesAutoresizingMaskIntoConstraints());
    EXPECT_EQ(view->autoresizingMask(), UIViewAutoresizingNone);
    EXPECT_FALSE(view->clipsToBounds());
    EXPECT_TRUE(view->transform().isIdentity());
    // Compared by value, not by pointer.
    EXPECT_EQ(*view->tintColor(), *UIColor::systemBlueColor());
}

TEST(UIView, FrameBoundsAndCentreFollowEachOther) {
    auto view = UIView::make({10, 20, 30, 40});

    // Under the translation the frame reads (10,0), while the centre (25,40) and bounds
    // (0,0,30,40) are unchanged. Moving the centre to (0,0) later gives the origin (-15,-20).
    view->setTransform(CGAffineTransformMakeTranslation(0, -20));
    CGPoint center = view->center();
    CGRect bounds = view->bounds();
    CGRect frame = view->frame();
    view->setTransform(CGAffineTransformIdentity);
    view->setCenter({0, 0});

    EXPECT_EQ(center, (CGPoint{25, 40}));
    EXPECT_EQ(bounds, (CGRect{0, 0, 30, 40}));
    EXPECT_EQ(frame, (CGRect{10, 0, 30, 40}));
    EXPECT_EQ(view->frame(), (CGRect{-15, -20, 30, 40}));
}

TEST(UIView, BackgroundColourIsTheLayersAndClipsToBoundsIsMasksToBounds) {
    auto view = UIView::make();

    view->setBackgroundColor(UIColor::whiteColor());
    view->setClipsToBounds(true);
    // An identity comparison: the view returns the same shared colour it was given.
    auto afterView = view->backgroundColor();
    // The view's colour reads through from the layer.
    view->layer()->setBackgroundColor(CGColor::clear());

    EXPECT_EQ(afterView, UIColor::whiteColor());
    EXPECT_EQ(*view->backgroundColor(), *UIColor::clearColor());
    EXPECT_TRUE(view->layer()->masksToBounds());
}

TEST(UIView, SubviewsAndTheirLayersKeepOneOrder) {
    auto parent = UIView::make();
    auto a = UIView::make(), b = UIView::make(), c = UIView::make();
    auto foreign = CALayer::make();
    parent->addSubview(a);
    parent->layer()->addSublayer(foreign);
    parent->addSubview(b);
    parent->addSubview(c);

    // The layers start as a, foreign, b, c. Bringing a up gives foreign, b, c, a, and re-adding b
    // gives foreign, c, a, b, the order the views show.
    parent->bringSubviewToFront(a);
    parent->addSubview(b); // re-adding moves to the top too

    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<UIView>>{c, a, b}));
    EXPECT_EQ(parent->layer()->sublayers(),
              (std::vector<std::shared_ptr<CALayer>>{foreign, c->layer(), a->layer(), b->layer()}));
}

TEST(UIView, AddingToAnotherSuperviewTakesTheViewFromTheFirst) {
    auto first = UIView::make(), second = UIView::make(), child = UIView::make();
    first->addSubview(child);

    // The child leaves the first superview's subviews and sublayers alike.
    second->addSubview(child);

    EXPECT_TRUE(first->subviews().empty());
    EXPECT_TRUE(first->layer()->sublayers().empty());
    EXPECT_EQ(child->superview(), second);
}

TEST(UIView, RemoveFromSuperviewReleasesTheView) {
    auto parent = UIView::make();
    std::weak_ptr<UIView> weak;
    {
        auto child = UIView::make();
        weak = child;
        parent->addSubview(child);
    }

    // Only the lock's temporary and the parent hold the child here, so removal drops its last
    // owner.
    weak.lock()->removeFromSuperview();

    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(parent->subviews().empty());
}

TEST(UIView, RefusesCyclesInTheTree) {
    auto parent = UIView::make(), child = UIView::make();
    parent->addSubview(child);

    // child→parent would make parent its own grandchild, and parent→parent would make it its own
    // child. Both calls must leave the tree unchanged.
    child->addSubview(parent);
    parent->addSubview(parent);

    EXPECT_EQ(parent->superview(), nullptr);
    EXPECT_EQ(parent->subviews().size(), 1u);
}

TEST(UIView, SubviewsCanBeTestedForTheirDynamicType) {
    auto parent = UIView::make();
    parent->addSubview(UIView::make());
    parent->addSubview(UIView::make<OtherView>());

    int others = 0;
    for (const auto& v : parent->subviews()) {
        // dynamic_pointer_cast yields null for the plain UIView, so one subview counts.
        others += std::dynamic_pointer_cast<OtherView>(v) != nullptr;
    }

    EXPECT_EQ(others, 1);
}

TEST(UIView, FlexibleWidthAndHeightFollowTheSuperviewOthersKeepTheirFrame) {
    auto parent = UIView::make({0, 0, 100, 200});
    auto flexible = UIView::make({10, 20, 80, 160});
    flexible->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto fixed = UIView::make({10, 20, 80, 160});
    parent->addSubview(flexible);
    parent->addSubview(fixed);

    // 100×200 becomes 200×100. The flexible view's width grows from 80 to 180 and its height
    // shrinks from 160 to 60, with its origin kept; fixed is untouched.
    parent->setFrame({0, 0, 200, 100});

    EXPECT_EQ(flexible->frame(), (CGRect{10, 20, 180, 60}));
    EXPECT_EQ(fixed->frame(), (CGRect{10, 20, 80, 160}));
}

TEST(UIView, AutoresizingTakesATurnedViewsFrameAsItsCentreAndBoundsWhateverItsAnchorPoint) {
    auto parent = UIView::make({0, 0, 100, 100});
    auto turned = UIView::make({10, 10, 20, 20});
    // The anchor point and quarter turn are set before the view joins. After a width change of 40,
    // the bounds width goes from 20 to 60 and the centre x from 20 to 40.
    turned->layer()->setAnchorPoint({0, 0});
    turned->setTransform({0, 1, -1, 0, 0, 0}); // a quarter turn
    turned->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    parent->addSubview(turned);

    parent->setFrame({0, 0, 140, 100});

    // Only the width takes the change; the centre moves by half of it along x alone.
    EXPECT_EQ(turned->center(), (CGPoint{40, 20}));
    EXPECT_EQ(turned->bounds().size, (CGSize{60, 20}));
}

TEST(UIView, TintComesFromTheNearestViewThatHasOne) {
    auto parent = UIView::make(), child = UIView::make();
    parent->addSubview(child);

    // The child never gets a tint, so it reports the parent's, the same object.
    parent->setTintColor(UIColor::whiteColor());

    EXPECT_EQ(child->tintColor(), UIColor::whiteColor());
}

TEST(UIView, ConvertsPointsThroughFramesAndTransforms) {
    auto window = UIWindow::make({100, 100});
    auto outer = UIView::make({10, 10, 50, 50});
    auto inner = UIView::make({5, 5, 10, 10});
    window->addSubview(outer);
    outer->addSubview(inner);
    outer->setTransform(CGAffineTransformMakeTranslation(0, -5));

    // nullptr means the window: (1,1) plus inner's origin (5,5), outer's origin (10,10) and
    // outer's (0,-5) translation gives (16,11). Converting back from the window returns (1,1).
    CGPoint inWindow = inner->convertPointToView({1, 1}, nullptr);
    CGPoint back = inner->convertPointFromView(inWindow, window.get());

    EXPECT_EQ(inWindow, (CGPoint{16, 11}));
    EXPECT_EQ(back, (CGPoint{1, 1}));
}

/*
 * Checks which view hit testing returns from a window holding a full-size back view and a smaller
 * front view with a child. Each case builds a fresh Stack so that changes do not carry over, and
 * the front view and its child win over back wherever they overlap it.
 */
#include "Support/TestClock.hpp"

#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

namespace {
// The window is 100 by 100. Front covers the top-left quarter, and its child spans 10 to 30 on
// both axes in front's coordinates, which here match the window's.
struct Stack {
    std::shared_ptr<UIWindow> window = UIWindow::make({100, 100});
    std::shared_ptr<UIView> back = UIView::make({0, 0, 100, 100});
    std::shared_ptr<UIView> front = UIView::make({0, 0, 50, 50});
    std::shared_ptr<UIView> child = UIView::make({10, 10, 20, 20});
    Stack() {
        window->addSubview(back);
        window->addSubview(front);
        front->addSubview(child);
    }
};
} // namespace

TEST(UIViewHitTesting, TheDeepestFrontMostViewUnderThePointWins) {
    Stack s;

    EXPECT_EQ(s.window->hitTest({15, 15}), s.child);
    EXPECT_EQ(s.window->hitTest({40, 40}), s.front);
    EXPECT_EQ(s.window->hitTest({70, 70}), s.back);
    EXPECT_EQ(s.window->hitTest({150, 150}), nullptr);
}

TEST(UIViewHitTesting, SkipsHiddenInvisibleAndNonInteractiveSubtrees) {
    struct Case {
        const char* name;
        void (*change)(UIView&);
    };
    const Case cases[] = {
        {"hidden", [](UIView& v) { v.setHidden(true); }},
        {"interaction off", [](UIView& v) { v.setUserInteractionEnabled(false); }},
        {"alpha below 0.01", [](UIView& v) { v.setAlpha(0.005); }},
    };
    for (const Case& c : cases) {
        Stack s;

        // Each change applies to front and also hides its child, so (15,15), inside the child,
        // lands on back. 0.005 lies below the 0.01 cut-off named in the case.
        c.change(*s.front);

        EXPECT_EQ(s.window->hitTest({15, 15}), s.back) << c.name;
    }
}

TEST(UIViewHitTesting, UsesRectangularBoundsAndIgnoresSubviewsOutsideThem) {
    Stack s;
    // The rounded corner does not narrow the hit area, so (1,1) still hits front. `outside` lies
    // beyond front's 50 by 50 bounds, so (65,65) reaches back.
    s.front->layer()->setCornerRadius(25);
    auto outside = UIView::make({60, 60, 20, 20});
    s.front->addSubview(outside);

    EXPECT_EQ(s.window->hitTest({1, 1}), s.front);
    EXPECT_EQ(s.window->hitTest({65, 65}), s.back);
}

TEST(UIViewHitTesting, AFaintButVisibleViewStillTakesTouches) {
    Stack s;

    // 0.02 is above the 0.01 cut-off.
    s.front->setAlpha(0.02);

    EXPECT_EQ(s.window->hitTest({40, 40}), s.front);
}

// What a person sees takes the taps: the alpha on screen counts, not the model value.
TEST(UIViewHitTesting, UsesTheAlphaOnScreenWhileAFadeRuns) {
    Stack fadingIn, fadingOut;
    fadingIn.front->setAlpha(0);

    UIView::animate(1.0, [&] {
        fadingIn.front->setAlpha(1);
        fadingOut.front->setAlpha(0);
    });
    // Read before the clock moves: fading in still shows alpha 0, so back takes the point, and
    // fading out still shows 1. After the full second the two swap.
    auto atStartIn = fadingIn.window->hitTest({40, 40});
    auto atStartOut = fadingOut.window->hitTest({40, 40});
    advanceClock(1.0);

    EXPECT_EQ(atStartIn, fadingIn.back);
    EXPECT_EQ(atStartOut, fadingOut.front);
    EXPECT_EQ(fadingIn.window->hitTest({40, 40}), fadingIn.front);
    EXPECT_EQ(fadingOut.window->hitTest({40, 40}), fadingOut.back);
}

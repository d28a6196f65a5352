/*
 * Exercises UIViewPropertyAnimator against a fake view and a manual clock. It checks when the
 * animation block changes the model, what the presentation shows along the curve, and which
 * positions completions report. The fixture keeps one FakeAnimatedView and collects every
 * completion position in `ends`. startFadeIn builds a fade-in animator, registers that collector,
 * starts it and hands back only a weak reference. Tests move absolute time with advanceTo, and the
 * looping tests reinstall the clock and clear `ends` per case so no state carries over.
 */
#include "Platform/UIKit/Support/FakeAnimatedView.hpp"
#include "Support/TestClock.hpp"

#include <UIKit/Animation/AnimationCenter.hpp>
#include <UIKit/Testing/AnimationCenterTestApi.hpp>
#include <UIKit/Testing/UIViewPropertyAnimatorTestApi.hpp>
#include <UIKit/UIViewPropertyAnimator.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace {
// Turns an absolute target into a step by subtracting the main run loop's current time; for
// example at now 0.2, advanceTo(0.45) moves the clock by 0.25.
void advanceTo(double time) {
    advanceClock(time - RunLoop::main().now());
}

class PropertyAnimator : public testing::Test {
protected:
    std::shared_ptr<FakeAnimatedView> view = FakeAnimatedView::make();
    // Positions handed to completions, in the order they ran.
    std::vector<UIViewAnimatingPosition> ends;

    // An animator nobody else holds once this returns, as the permission panel uses them.
    std::weak_ptr<UIViewPropertyAnimator> startFadeIn(double duration, double delay,
                                                      UIViewAnimationCurve curve) {
        // The block copies the shared view pointer rather than reaching the view through `this`.
        auto animator = UIViewPropertyAnimator::make(duration, curve, [v = view] {
            v->setAlpha(1);
            v->setTransform(CGAffineTransformIdentity);
        });
        // The completion captures `this`, so the fixture must outlive the animator's run.
        animator->addCompletion([this](UIViewAnimatingPosition position) { ends.push_back(position); });
        animator->startAnimationAfterDelay(delay);
        return animator;
    }
};
} // namespace

TEST_F(PropertyAnimator, DelayedStartAppliesTheBlockOnlyWhenItStartsAndEndsAtTheEnd) {
    // Runs the same timeline with no delay and with a 0.45 s delay, so every checkpoint below is
    // offset by `delay`.
    for (double delay : {0.0, 0.45}) {
        // A fresh clock per case restarts time so the absolute targets below line up for both
        // cases.
        TestClock::install();
        ends.clear();
        view->setAlpha(0);
        view->setTransform(CGAffineTransformMakeTranslation(0, -20));
        auto animator = startFadeIn(0.15, delay, UIViewAnimationCurve::easeInOut);

        const double alphaAfterTheCall = view->alpha();
        // With no delay, delay - 0.01 lies before the current time, so the step is skipped and
        // alphaBeforeTheStart simply repeats the first reading.
        if (delay > 0) {
            advanceTo(delay - 0.01);
        }
        const double alphaBeforeTheStart = view->alpha();
        // At the start the block has run: the model jumps to 1 while the presentation still shows
        // the old 0.
        advanceTo(delay);
        const double alphaAtTheStart = view->alpha();
        const double presentedAtTheStart = view->presentedAlpha();
        // 0.075 s is half the 0.15 s duration, where the ease-in-out curve passes its midpoint, so
        // presented alpha is 0.5.
        advanceTo(delay + 0.075);
        const double presentedHalfway = view->presentedAlpha();
        const bool endedEarly = !ends.empty();
        advanceTo(delay + 0.15);

        EXPECT_EQ(alphaAfterTheCall, 0) << "delay " << delay;
        EXPECT_EQ(alphaBeforeTheStart, 0) << "delay " << delay;
        EXPECT_EQ(alphaAtTheStart, 1) << "delay " << delay;
        EXPECT_EQ(presentedAtTheStart, 0) << "delay " << delay;
        EXPECT_NEAR(presentedHalfway, 0.5, 1e-9) << "delay " << delay;
        EXPECT_FALSE(endedEarly) << "delay " << delay;
        EXPECT_EQ(ends, std::vector<UIViewAnimatingPosition>{UIViewAnimatingPosition::end})
            << "delay " << delay;
        EXPECT_TRUE(view->transform().isIdentity());
        // The test holds only a weak reference, so the animator must be gone once it has
        // completed.
        EXPECT_TRUE(animator.expired()) << "delay " << delay;
    }
}

// The animator is made while alpha is still 1, then alpha is set to 0.4 before start: the linear
// fade runs from 0.4, so at 0.1 of 0.2 s it shows 0.4 - 0.4 × 0.5 = 0.2 while the model already
// reads 0.
TEST_F(PropertyAnimator, StartsFromWhereverTheViewStandsWhenItStarts) {
    auto animator =
        UIViewPropertyAnimator::make(0.2, UIViewAnimationCurve::linear, [v = view] { v->setAlpha(0); });
    view->setAlpha(0.4);

    animator->startAnimation();
    advanceTo(0.1);

    EXPECT_EQ(view->alpha(), 0);
    EXPECT_NEAR(view->presentedAlpha(), 0.2, 1e-9);
    EXPECT_EQ(animator->state(), UIViewAnimatingState::active);
    EXPECT_TRUE(animator->isRunning());
}

TEST_F(PropertyAnimator, StopWithoutFinishingDuringTheDelayNeverAppliesTheBlockNorCompletes) {
    view->setAlpha(0);
    auto animator =
        UIViewPropertyAnimator::make(0.15, UIViewAnimationCurve::easeInOut, [v = view] { v->setAlpha(1); });
    animator->addCompletion([this](UIViewAnimatingPosition position) { ends.push_back(position); });
    animator->startAnimationAfterDelay(0.45);
    advanceTo(0.2);

    // Stopping without finishing at 0.2, inside the 0.45 s delay, cancels the pending start: the
    // block never sets alpha to 1 and the completion never runs, even past the time it would have
    // ended.
    animator->stopAnimation(true);
    advanceTo(1.0);

    EXPECT_EQ(view->alpha(), 0);
    EXPECT_TRUE(ends.empty());
    EXPECT_EQ(animator->state(), UIViewAnimatingState::inactive);
    EXPECT_FALSE(animator->isRunning());
}

TEST_F(PropertyAnimator, StoppedAnimatorReportsThePositionItIsFinishedAt) {
    view->setAlpha(0);
    // lock() keeps a strong reference so the test can still drive the animator after stopping it.
    auto animator = startFadeIn(0.15, 0, UIViewAnimationCurve::easeInOut).lock();
    advanceTo(0.05);

    // stopAnimation(false) leaves the animator stopped, waiting for finishAnimation, and already
    // takes its animations off the center; finishAnimation then runs the completion with the
    // requested position and makes the animator inactive.
    animator->stopAnimation(false);
    const auto stateAfterStop = animator->state();
    const auto runningAfterStop = AnimationCenterTestApi::runningAnimations().size();
    animator->finishAnimation(UIViewAnimatingPosition::current);
    advanceTo(1.0);

    EXPECT_EQ(stateAfterStop, UIViewAnimatingState::stopped);
    EXPECT_EQ(runningAfterStop, 0u);
    EXPECT_EQ(ends, std::vector<UIViewAnimatingPosition>{UIViewAnimatingPosition::current});
    EXPECT_EQ(animator->state(), UIViewAnimatingState::inactive);
}

// Animations added 0.5 s into a 1 s linear run take the remaining 0.5 s: at 0.75 the frame is
// halfway from the fake view's zero-size frame to 40 × 40, i.e. 20 × 20, and a single completion
// reports end at 1.0.
TEST_F(PropertyAnimator, AnimationsAddedWhileRunningUseTheTimeLeft) {
    auto animator =
        UIViewPropertyAnimator::make(1.0, UIViewAnimationCurve::linear, [v = view] { v->setAlpha(0); });
    animator->addCompletion([this](UIViewAnimatingPosition position) { ends.push_back(position); });
    animator->startAnimation();
    advanceTo(0.5);

    animator->addAnimations([v = view] { v->setFrame({0, 0, 40, 40}); });
    advanceTo(0.75);
    const CGRect halfwayThere = view->presentedFrame();
    advanceTo(1.0);

    EXPECT_EQ(halfwayThere, (CGRect{0, 0, 20, 20}));
    EXPECT_EQ(ends, std::vector<UIViewAnimatingPosition>{UIViewAnimatingPosition::end});
    EXPECT_TRUE(AnimationCenterTestApi::runningAnimations().empty());
}

// Owners drop their animators once started; a test reaches them through the hook to end
// them elsewhere than at the end.
TEST_F(PropertyAnimator, AnimatorNobodyKeepsIsListedAndCanBeFinishedAtAnotherPosition) {
    struct Case {
        double delay;
        UIViewAnimatingPosition position;
    };
    // Stopping while running, stopping during the delay (0.05 is before 0.45), and finishing at
    // start instead of the current position.
    const Case cases[] = {{0, UIViewAnimatingPosition::current},
                          {0.45, UIViewAnimatingPosition::current},
                          {0, UIViewAnimatingPosition::start}};
    for (const auto& c : cases) {
        TestClock::install();
        ends.clear();
        view->setAlpha(0);
        std::weak_ptr<UIViewPropertyAnimator> started =
            startFadeIn(0.15, c.delay, UIViewAnimationCurve::easeInOut);
        advanceTo(0.05);

        // The listing holds strong references, so `started` can only expire after `listed` is
        // cleared.
        auto listed = UIViewPropertyAnimatorTestApi::runningAnimators();
        ASSERT_EQ(listed.size(), 1u) << "delay " << c.delay;
        listed[0]->stopAnimation(false);
        listed[0]->finishAnimation(c.position);
        const auto listedAfterwards = UIViewPropertyAnimatorTestApi::runningAnimators();
        listed.clear();

        EXPECT_TRUE(started.expired()) << "delay " << c.delay;
        EXPECT_EQ(ends, std::vector<UIViewAnimatingPosition>{c.position}) << "delay " << c.delay;
        EXPECT_TRUE(listedAfterwards.empty()) << "delay " << c.delay;
        EXPECT_TRUE(AnimationCenterTestApi::runningAnimations().empty()) << "delay " << c.delay;
    }
}

// The first animator ends at 0.15 and the delayed one at 0.45 + 0.15 = 0.6, so both are listed at
// first, including the one still waiting, and by 0.6 neither is listed and both completions have
// run.
TEST_F(PropertyAnimator, AnimatorListIsEmptyOnceAnimatorsEnd) {
    startFadeIn(0.15, 0, UIViewAnimationCurve::easeInOut);
    startFadeIn(0.15, 0.45, UIViewAnimationCurve::easeInOut);

    const auto whileRunning = UIViewPropertyAnimatorTestApi::runningAnimators().size();
    advanceTo(0.6);

    EXPECT_EQ(whileRunning, 2u);
    EXPECT_TRUE(UIViewPropertyAnimatorTestApi::runningAnimators().empty());
    EXPECT_EQ(ends.size(), 2u);
}

/*
 * Drives UIView's block, keyframe and transition animations on a fake view under a manual clock,
 * checking the shared animation center. Model values change as soon as a block runs, and each
 * changed property becomes a listed animation with from, to, start, duration, curve and options.
 * Presentation values follow the curve, and completions run on the main loop with a finished flag.
 * The fixture owns the view and a Completions recorder whose make() hands out callbacks that
 * append flags, and fadeOut animates alpha to 0 with those callbacks. Case-driven tests reinstall
 * the clock and rebuild the view per case, since a new clock drops earlier animations and
 * completions.
 */
#include "Platform/UIKit/Support/FakeAnimatedView.hpp"
#include "Support/TestClock.hpp"

#include <UIKit/Animation/AnimationCenter.hpp>
#include <UIKit/Testing/AnimationCenterTestApi.hpp>
#include <UIKit/UIView.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {
// Shortcut to the shared center, used to read presentation values such as transform and colour.
detail::AnimationCenter& center() {
    return detail::AnimationCenter::shared();
}

// Moves the manual clock to `time` seconds, firing what falls due on the way.
void advanceTo(double time) {
    advanceClock(time - RunLoop::main().now());
}

// Records the finished flags a completion receives.
struct Completions {
    std::vector<bool> flags;
    // The callback captures `this`, so the recorder must outlive every animation it was handed to;
    // flags keep the order in which completions ran.
    std::function<void(bool)> make() {
        return [this](bool finished) { flags.push_back(finished); };
    }
};

class ViewAnimations : public testing::Test {
protected:
    std::shared_ptr<FakeAnimatedView> view = FakeAnimatedView::make();
    Completions completions;

    // Options arrive as unsigned so cases can store plain flag values; the block copies the view
    // pointer and sets alpha to 0 from whatever it was.
    void fadeOut(double duration, double delay = 0, unsigned options = UIViewAnimationOptionNone) {
        UIView::animate(
            duration, delay, static_cast<UIViewAnimationOptions>(options), [v = view] { v->setAlpha(0); },
            completions.make());
    }
};
} // namespace

// The clock is still at 0, so the 0.25 delay shows up directly as the start time; alpha starts
// from the fake view's default 1, and animations are listed in the order the block set their
// properties.
TEST_F(ViewAnimations, ModelValuesAreFinalWhenTheCallReturnsAndTheChangeIsListed) {
    view->setFrame({0, 0, 10, 10});

    UIView::animate(
        0.5, 0.25, UIViewAnimationOptionAllowUserInteraction,
        [v = view] {
            v->setAlpha(0.2);
            v->setFrame({5, 5, 10, 10});
        },
        completions.make());

    EXPECT_DOUBLE_EQ(view->alpha(), 0.2);
    EXPECT_EQ(view->frame(), (CGRect{5, 5, 10, 10}));
    auto running = AnimationCenterTestApi::runningAnimations(view.get());
    ASSERT_EQ(running.size(), 2u);
    EXPECT_EQ(running[0].property, detail::AnimatableProperty::alpha);
    EXPECT_EQ(std::get<double>(running[0].from), 1.0);
    EXPECT_EQ(std::get<double>(running[0].to), 0.2);
    EXPECT_EQ(running[1].property, detail::AnimatableProperty::frame);
    EXPECT_EQ(std::get<CGRect>(running[1].from), (CGRect{0, 0, 10, 10}));
    EXPECT_DOUBLE_EQ(running[0].start, 0.25);
    EXPECT_DOUBLE_EQ(running[0].duration, 0.5);
    // No curve flag among the options means the default ease-in-out curve.
    EXPECT_EQ(running[0].curve, UIViewAnimationCurve::easeInOut);
    EXPECT_EQ(running[0].options, UIViewAnimationOptionAllowUserInteraction);
    EXPECT_TRUE(completions.flags.empty());
}

TEST_F(ViewAnimations, PresentationFollowsTheCurveFromTheDelayToTheEnd) {
    struct Case {
        unsigned options;
        double delay, time, alpha;
    };
    // Alpha falls from 1 to 0 over 1 s, so presented alpha is 1 minus the curve's progress:
    // ease-in-out at a quarter gives 1 - 0.1292, a slower start than linear's 0.75; with a 0.5 s
    // delay, 0.4 is still before the start, 0.75 is a quarter in, and 1.5 is delay plus duration,
    // where any curve reaches 0.
    const Case cases[] = {
        {UIViewAnimationOptionNone, 0, 0.5, 0.5},            // ease-in-out midpoint: halfway
        {UIViewAnimationOptionNone, 0, 0.25, 1 - 0.1292},    // ease-in-out quarter: slow start
        {UIViewAnimationOptionCurveLinear, 0, 0.25, 0.75},   // linear quarter
        {UIViewAnimationOptionCurveLinear, 0.5, 0.4, 1},     // still waiting for the delay
        {UIViewAnimationOptionCurveLinear, 0.5, 0.75, 0.75}, // a quarter after the delay
        {UIViewAnimationOptionCurveEaseIn, 0.5, 1.5, 0},     // at the end
    };
    for (const auto& c : cases) {
        TestClock::install();
        // A new view per case so every fade starts from alpha 1.
        view = FakeAnimatedView::make();
        fadeOut(1.0, c.delay, c.options);

        advanceTo(c.time);

        // The 1e-4 tolerance covers the rounded 0.1292.
        EXPECT_NEAR(view->presentedAlpha(), c.alpha, 1e-4) << "options " << c.options << " at " << c.time;
    }
}

// Each component is interpolated on its own: at 0.5 of a linear second the frame is half of {100,
// 40, 20, 60} from the fake view's zero frame, the translation half of -20, and red midway between
// gray's and white's, 0.75.
TEST_F(ViewAnimations, RectsTransformsAndColoursMoveComponentByComponent) {
    view->setBackgroundColor(UIColor::grayColor());
    UIView::animate(1.0, 0, UIViewAnimationOptionCurveLinear, [v = view] {
        v->setFrame({100, 40, 20, 60});
        v->setTransform(CGAffineTransformMakeTranslation(0, -20));
        v->setBackgroundColor(UIColor::whiteColor());
    });

    advanceTo(0.5);

    EXPECT_EQ(view->presentedFrame(), (CGRect{50, 20, 10, 30}));
    auto transform = center().presentationValue(view.get(), detail::AnimatableProperty::transform);
    EXPECT_EQ(std::get<CGAffineTransform>(*transform), CGAffineTransformMakeTranslation(0, -10));
    auto colour = center().presentationValue(view.get(), detail::AnimatableProperty::backgroundColor);
    EXPECT_FLOAT_EQ(std::get<UIColorRef>(*colour)->red(), 0.75f);
}

TEST_F(ViewAnimations, CompletionRunsOnTheMainLoopAtDelayPlusDuration) {
    struct Case {
        double duration, delay;
    };
    // Includes zero duration with a delay and zero duration with none; even then the completion
    // must wait until after the call and fire exactly at delay + duration.
    for (const auto& c : {Case{0.5, 0}, Case{1.0, 0.25}, Case{0, 0.3}, Case{0, 0}}) {
        TestClock::install();
        view = FakeAnimatedView::make();
        completions.flags.clear();
        fadeOut(c.duration, c.delay);
        const double end = c.duration + c.delay;

        const bool ranInsideTheCall = !completions.flags.empty();
        bool ranBeforeTheEnd = false;
        // When delay + duration is 0, end - 0.01 lies in the past, so the before-the-end check is
        // skipped.
        if (end > 0) {
            advanceTo(end - 0.01);
            ranBeforeTheEnd = !completions.flags.empty();
        }
        advanceTo(end);

        EXPECT_FALSE(ranInsideTheCall) << c.duration << " + " << c.delay;
        EXPECT_FALSE(ranBeforeTheEnd) << c.duration << " + " << c.delay;
        EXPECT_EQ(completions.flags, std::vector<bool>{true}) << c.duration << " + " << c.delay;
        EXPECT_TRUE(AnimationCenterTestApi::runningAnimations().empty());
        // Once finished the presentation shows the model value, 0.
        EXPECT_EQ(view->presentedAlpha(), 0);
    }
}

TEST_F(ViewAnimations, CompletionIsReleasedOnceItHasRun) {
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    UIView::animate(
        0.5, [] {}, [held](bool) {});
    // From here the completion closure alone owns the int, so `watch` stays valid while the
    // animation waits and expires only when the center drops the completion after running it.
    held.reset();

    const bool heldWhileRunning = !watch.expired();
    advanceTo(0.5);

    EXPECT_TRUE(heldWhileRunning);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(AnimationCenterTestApi::pendingCompletions(), 0u);
}

// Both ways of cutting the fade short at 0.5 take it off screen at once, so the center has no
// presented alpha; the completion still waits for the original end at 1.0 and receives false.
TEST_F(ViewAnimations, RemovedAnimationLeavesTheScreenAndCompletesUnfinishedAtItsEnd) {
    struct Case {
        const char* how;
        std::function<void(FakeAnimatedView&)> interrupt;
    };
    const Case cases[] = {
        {"removeAllAnimations", [](FakeAnimatedView& v) { AnimationCenterTestApi::removeAllAnimations(&v); }},
        {"finishUnfinished",
         [](FakeAnimatedView& v) {
             // at(0) throws if the fade is no longer listed, failing the case rather than reading
             // out of range.
             AnimationCenterTestApi::finishUnfinished(AnimationCenterTestApi::runningAnimations(&v).at(0).id);
         }},
    };
    for (const auto& c : cases) {
        TestClock::install();
        view = FakeAnimatedView::make();
        completions.flags.clear();
        fadeOut(1.0);
        advanceTo(0.5);

        c.interrupt(*view);
        const auto presented = center().presentationValue(view.get(), detail::AnimatableProperty::alpha);
        advanceTo(0.99);
        const bool ranEarly = !completions.flags.empty();
        advanceTo(1.0);

        EXPECT_FALSE(presented.has_value()) << c.how;
        EXPECT_FALSE(ranEarly) << c.how;
        EXPECT_EQ(completions.flags, std::vector<bool>{false}) << c.how;
    }
}

// A layout pass (or any set outside a block) moves the model under a running animation:
// the animation keeps playing on top of the new value and still finishes.
TEST_F(ViewAnimations, ChangeOutsideABlockMovesTheRunningAnimationAlongAndItStillFinishes) {
    auto moveDown = [](FakeAnimatedView& v) { v.setFrame({100, 50, 10, 10}); };
    struct Case {
        const char* how;
        std::function<void(FakeAnimatedView&)> set;
    };
    // Each way of setting the frame without animating it, directly, through
    // performWithoutAnimation, through performWithoutAnimation nested in an animation block, or
    // inside a transition's block, must act like the plain setter.
    const Case cases[] = {
        {"plain setter", moveDown},
        {"performWithoutAnimation",
         [&](FakeAnimatedView& v) { UIView::performWithoutAnimation([&] { moveDown(v); }); }},
        {"performWithoutAnimation inside a block",
         [&](FakeAnimatedView& v) {
             UIView::animate(0.1, [&] { UIView::performWithoutAnimation([&] { moveDown(v); }); });
         }},
        {"transition block",
         [&](FakeAnimatedView& v) {
             UIView::transition(UIView::make(), 0.1, UIViewAnimationOptionNone, [&] { moveDown(v); }, {});
         }},
    };
    for (const auto& c : cases) {
        TestClock::install();
        view = FakeAnimatedView::make();
        completions.flags.clear();
        view->setFrame({0, 0, 10, 10});
        UIView::animate(
            1.0, 0, UIViewAnimationOptionCurveLinear,
            [v = view] {
                v->setFrame({100, 0, 10, 10});
            },
            completions.make());
        // At 0.5 the linear move from x 0 to x 100 shows x 50.
        advanceTo(0.5);

        // The set moves the model down by 50; the running animation's from and to shift by the
        // same (0, +50), so the screen shows {50, 50} at once instead of jumping.
        c.set(*view);
        const CGRect atOnce = view->presentedFrame();
        advanceTo(0.75);
        const CGRect later = view->presentedFrame();
        const auto running = AnimationCenterTestApi::runningAnimations(view.get());
        advanceTo(1.0);

        EXPECT_EQ(view->frame(), (CGRect{100, 50, 10, 10})) << c.how;
        EXPECT_EQ(atOnce, (CGRect{50, 50, 10, 10})) << c.how;
        EXPECT_NEAR(later.origin.x, 75, 1e-9) << c.how; // new model + the offset left
        EXPECT_EQ(later.origin.y, 50) << c.how;
        ASSERT_EQ(running.size(), 1u) << c.how;
        EXPECT_EQ(std::get<CGRect>(running[0].from), (CGRect{0, 50, 10, 10})) << c.how;
        EXPECT_EQ(std::get<CGRect>(running[0].to), (CGRect{100, 50, 10, 10})) << c.how;
        EXPECT_EQ(completions.flags, std::vector<bool>{true}) << c.how;
        // After the end the presentation matches the new model.
        EXPECT_EQ(view->presentedFrame(), view->frame()) << c.how;
    }
}

TEST_F(ViewAnimations, ChangeOutsideABlockMovesColoursTransformsAndKeyframesComponentByComponent) {
    view->setBackgroundColor(UIColor::colorWithWhite(0.2f));
    UIView::animate(1.0, 0, UIViewAnimationOptionCurveLinear, [v = view] {
        v->setBackgroundColor(UIColor::colorWithWhite(0.6f));
        v->setTransform(CGAffineTransformMakeTranslation(0, -20));
    });
    UIView::animateKeyframes(
        1.0, 0, static_cast<UIViewKeyframeAnimationOptions>(UIViewAnimationOptionCurveLinear), [v = view] {
            UIView::addKeyframe(0, 0.5, [v] { v->setAlpha(0.5); });
            UIView::addKeyframe(0.5, 0.5, [v] { v->setAlpha(0); });
        });
    advanceTo(0.25);

    // The colour animation, grey 0.2 to 0.6, shows 0.4 with alpha 1 at 0.5; the new model minus
    // the old (grey 0.6, alpha 1) is (0, +0.1, +0.2, -0.5), which gives the expected (0.4, 0.5,
    // 0.6, 0.5).
    view->setBackgroundColor(UIColor::colorWithRGBA(0.6f, 0.7f, 0.8f, 0.5f));
    view->setTransform(CGAffineTransform{2, 0, 0, 2, 0, 0});
    view->setAlpha(0.25);
    advanceTo(0.5);

    auto colour = std::get<UIColorRef>(
        *center().presentationValue(view.get(), detail::AnimatableProperty::backgroundColor));
    EXPECT_FLOAT_EQ(colour->red(), 0.4f);
    EXPECT_FLOAT_EQ(colour->green(), 0.5f);
    EXPECT_FLOAT_EQ(colour->blue(), 0.6f);
    EXPECT_FLOAT_EQ(colour->alpha(), 0.5f);
    auto transform = std::get<CGAffineTransform>(
        *center().presentationValue(view.get(), detail::AnimatableProperty::transform));
    // Identity to ty -20 shows ty -10 at 0.5; the new model adds +1 to a and d and +20 to ty,
    // giving {2, 0, 0, 2, 0, 10}.
    EXPECT_EQ(transform, (CGAffineTransform{2, 0, 0, 2, 0, 10}));
    EXPECT_DOUBLE_EQ(view->presentedAlpha(), 0.75); // the keyframe's 0.5, moved by +0.25
}

TEST_F(ViewAnimations, SettingTheValueAlreadyThereOutsideABlockDoesNothing) {
    fadeOut(1.0);
    advanceTo(0.5);

    // The model already holds 0, so the change is zero: the animation keeps from 1.0, still shows
    // 0.5 at half time and completes normally.
    view->setAlpha(0);
    const double presented = view->presentedAlpha();
    const auto running = AnimationCenterTestApi::runningAnimations();
    advanceTo(1.0);

    EXPECT_DOUBLE_EQ(presented, 0.5);
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(std::get<double>(running[0].from), 1.0);
    EXPECT_EQ(completions.flags, std::vector<bool>{true});
}

// Re-assigning the shutter's white: another 0.5 s animation, white to white.
TEST_F(ViewAnimations, SettingTheValueAlreadyThereInsideABlockAnimatesInvisiblyForTheDuration) {
    struct Case {
        const char* what;
        bool fadeRunning; // a fade from gray to white is under way when white is set again
        double redAtTheCall, redLater;
    };
    // The fading case runs gray to white linearly from 0 to 0.5; the expected reds are that fade's
    // own values at 0.4 and 0.9 of the way, so the white-to-white animation adds nothing visible;
    // at rest red stays 1.
    const Case cases[] = {{"at rest", false, 1, 1}, {"while fading in", true, 0.7, 0.95}};
    for (const auto& c : cases) {
        TestClock::install();
        view = FakeAnimatedView::make();
        completions.flags.clear();
        view->setBackgroundColor(UIColor::grayColor());
        if (c.fadeRunning) {
            UIView::animate(0.5, 0, UIViewAnimationOptionCurveLinear,
                            [v = view] { v->setBackgroundColor(UIColor::whiteColor()); });
        } else {
            view->setBackgroundColor(UIColor::whiteColor());
        }
        advanceTo(0.2);
        // Falls back to the model colour when the center has no presentation value for it.
        auto red = [this] {
            auto value = center().presentationValue(view.get(), detail::AnimatableProperty::backgroundColor);
            return value ? std::get<UIColorRef>(*value)->red() : view->backgroundColor()->red();
        };

        // Starts at 0.2 with the default 0.5 s, so it is listed as white to white and completes at
        // 0.7, not by 0.69.
        UIView::animate(
            0.5, [v = view] { v->setBackgroundColor(UIColor::whiteColor()); }, completions.make());
        const auto running = AnimationCenterTestApi::runningAnimations(view.get());
        const float redAtTheCall = red();
        advanceTo(0.45);
        const float redLater = red();
        advanceTo(0.69);
        const bool completedEarly = !completions.flags.empty();
        advanceTo(0.7);

        ASSERT_FALSE(running.empty()) << c.what;
        // back() is the newest listing, the white-to-white one; the earlier fade, when running, is
        // listed before it.
        EXPECT_EQ(*std::get<UIColorRef>(running.back().from), *UIColor::whiteColor()) << c.what;
        EXPECT_EQ(*std::get<UIColorRef>(running.back().to), *UIColor::whiteColor()) << c.what;
        EXPECT_DOUBLE_EQ(running.back().duration, 0.5) << c.what;
        EXPECT_NEAR(redAtTheCall, c.redAtTheCall, 1e-6) << c.what;
        EXPECT_NEAR(redLater, c.redLater, 1e-6) << c.what;
        EXPECT_FALSE(completedEarly) << c.what;
        EXPECT_EQ(completions.flags, std::vector<bool>{true}) << c.what;
        EXPECT_TRUE(AnimationCenterTestApi::runningAnimations().empty()) << c.what;
    }
}

TEST_F(ViewAnimations, BlockThatChangesNothingCompletesOnTheNextTurnUnlessItIsKeyframes) {
    struct Case {
        const char* what;
        std::function<void(std::function<void(bool)>)> start;
        double end; // 0: the next turn
    };
    // A block that sets no animatable property completes on the next main-loop turn whatever its
    // duration or delay; changes hidden by performWithoutAnimation or owned by a nested block
    // don't count for the outer block, while empty keyframes still wait out their 1 s.
    const Case cases[] = {
        {"empty block",
         [](auto done) {
             UIView::animate(
                 1.0, [] {}, done);
         },
         0},
        {"no block", [](auto done) { UIView::animate(1.0, 0.5, UIViewAnimationOptionNone, {}, done); }, 0},
        {"only changes without animation",
         [this](auto done) {
             UIView::animate(
                 1.0, [v = view] { UIView::performWithoutAnimation([v] { v->setAlpha(0.3); }); }, done);
         },
         0},
        {"only a nested block",
         [this](auto done) {
             UIView::animate(
                 1.0, [v = view] { UIView::animate(2.0, [v] { v->setAlpha(0.3); }); }, done);
         },
         0},
        {"empty keyframes",
         [](auto done) {
             UIView::animateKeyframes(
                 1.0, 0, UIViewKeyframeAnimationOptionNone, [] {}, done);
         },
         1.0},
    };
    for (const auto& c : cases) {
        TestClock::install();
        view = FakeAnimatedView::make();
        completions.flags.clear();

        c.start(completions.make());
        const bool ranInsideTheCall = !completions.flags.empty();
        // One main-loop turn, before any advanceTo, separates next-turn completions from the
        // keyframe one at 1.0.
        pumpMainLoop();
        const bool ranOnTheNextTurn = !completions.flags.empty();
        advanceTo(1.0);

        EXPECT_FALSE(ranInsideTheCall) << c.what;
        EXPECT_EQ(ranOnTheNextTurn, c.end == 0) << c.what;
        EXPECT_EQ(completions.flags, std::vector<bool>{true}) << c.what;
    }
}

// A blur that starts while an unblur still runs: the blur continues from what is on
// screen, and the unblur's completion still comes at its own time, finished.
TEST_F(ViewAnimations, LaterAnimationOfTheSamePropertyContinuesFromTheScreenAndKeepsTheEarlierCompletion) {
    Completions unblur, blur;
    view->setEffect(1);
    UIView::animate(
        1.0, 0, UIViewAnimationOptionCurveLinear, [v = view] { v->setEffect(0); }, unblur.make());
    advanceTo(0.25);

    // The model is already 0, so this plain set changes nothing and leaves the unblur running.
    view->setEffect(0);
    // The blur replaces the unblur on screen and starts from its shown 0.75, running linearly to 1
    // over 1 s: 0.75 + 0.25 × 0.5 = 0.875 at 0.75 and 0.75 + 0.25 × 0.75 = 0.9375 at 1.0, where
    // the unblur's completion still fires with true.
    UIView::animate(
        1.0, 0, UIViewAnimationOptionCurveLinear, [v = view] { v->setEffect(1); }, blur.make());
    const double atStart = view->presentedEffect();
    advanceTo(0.75);
    const double halfway = view->presentedEffect();
    advanceTo(1.0);
    const auto unblurAtItsEnd = unblur.flags;
    const double afterUnblurEnded = view->presentedEffect();
    advanceTo(1.25);

    EXPECT_DOUBLE_EQ(atStart, 0.75);
    EXPECT_DOUBLE_EQ(halfway, 0.875);
    EXPECT_EQ(unblurAtItsEnd, std::vector<bool>{true});
    EXPECT_DOUBLE_EQ(afterUnblurEnded, 0.9375);
    EXPECT_EQ(blur.flags, std::vector<bool>{true});
    EXPECT_EQ(view->presentedEffect(), 1);
}

// Both sets land in one animation from the value before the block to the last value set, so at
// half a linear second alpha shows 1 - 0.4 × 0.5 = 0.8.
TEST_F(ViewAnimations, RepeatedChangesInOneBlockMakeOneAnimationToTheLastValue) {
    UIView::animate(1.0, 0, UIViewAnimationOptionCurveLinear, [v = view] {
        v->setAlpha(0.2);
        v->setAlpha(0.6);
    });

    advanceTo(0.5);

    auto running = AnimationCenterTestApi::runningAnimations(view.get());
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(std::get<double>(running[0].from), 1.0);
    EXPECT_EQ(std::get<double>(running[0].to), 0.6);
    EXPECT_DOUBLE_EQ(view->presentedAlpha(), 0.8);
}

TEST_F(ViewAnimations, NestedBlockUsesItsOwnParametersAndCompletesAtItsOwnTime) {
    Completions outer, inner;

    // The inner block takes its own 0.25 s duration, 0.5 s delay and linear curve, ending at 0.75
    // while the outer runs to 1.0; each completion fires at its own end.
    UIView::animate(
        1.0,
        [v = view, &inner] {
            v->setAlpha(0);
            UIView::animate(
                0.25, 0.5, UIViewAnimationOptionCurveLinear,
                [v] {
                    v->setFrame({0, 0, 10, 10});
                },
                inner.make());
        },
        outer.make());
    advanceTo(0.75);
    const auto innerAtItsEnd = inner.flags;
    const auto outerAtThatTime = outer.flags;
    advanceTo(1.0);

    EXPECT_EQ(innerAtItsEnd, std::vector<bool>{true});
    EXPECT_TRUE(outerAtThatTime.empty());
    EXPECT_EQ(outer.flags, std::vector<bool>{true});
}

TEST_F(ViewAnimations, AnimationOfAReleasedViewDisappearsAndItsBlockStillCompletes) {
    fadeOut(0.5);

    // Once the test drops its view pointer the listing is empty, yet the block's completion still
    // runs at 0.5 with true.
    view.reset();
    const auto running = AnimationCenterTestApi::runningAnimations();
    advanceTo(0.5);

    EXPECT_TRUE(running.empty());
    EXPECT_EQ(completions.flags, std::vector<bool>{true});
}

TEST_F(ViewAnimations, ANewClockDropsWhatRanOnTheOldOne) {
    fadeOut(1.0);

    // Installing a new clock mid-animation discards the running fade, its pending completion and
    // its presentation value, which is why the case loops reinstall the clock.
    TestClock::install();

    EXPECT_TRUE(AnimationCenterTestApi::runningAnimations().empty());
    EXPECT_EQ(AnimationCenterTestApi::pendingCompletions(), 0u);
    EXPECT_EQ(center().presentationValue(view.get(), detail::AnimatableProperty::alpha), std::nullopt);
}

// The missing-face bob: down over 1 s and back over 1 s after a 0.25 s delay, forever.
TEST_F(ViewAnimations, AutoreversingRepeatingKeyframesOscillateAndNeverComplete) {
    view->setFrame({0, -20, 60, 60});
    // The frame moves y -20 to 0 from 0.25 to 1.25 and back by 2.25, a 2 s cycle: 0.75 and 1.75
    // are midway (-10), 3.25 is at the bottom again, 10.75 is half a cycle past five (-10) and
    // 12.25 is six whole cycles in (-20).
    UIView::animateKeyframes(
        1.0, 0.25, static_cast<UIViewKeyframeAnimationOptions>(24),
        [v = view] {
            v->setFrame({0, 0, 60, 60});
        },
        completions.make());
    struct Sample {
        double time, y;
    };
    const Sample samples[] = {{0.2, -20},  {0.75, -10}, {1.25, 0},    {1.75, -10},
                              {2.25, -20}, {3.25, 0},   {10.75, -10}, {12.25, -20}};

    for (const auto& s : samples) {
        advanceTo(s.time);

        EXPECT_NEAR(view->presentedFrame().origin.y, s.y, 1e-9) << "at " << s.time;
    }
    // The model holds the block's final y from the call onward; the completion never runs but
    // stays pending.
    EXPECT_EQ(view->frame().origin.y, 0);
    EXPECT_TRUE(completions.flags.empty());
    EXPECT_EQ(AnimationCenterTestApi::pendingCompletions(), 1u);
}

TEST_F(ViewAnimations, RepeatingAnimationCompletesOnlyWhenNothingOfItIsLeft) {
    // A repeating fade never completes by itself; after its animations are removed at 5.5, the
    // completion runs on the next main-loop turn with false.
    UIView::animate(
        1.0, 0, UIViewAnimationOptionRepeat, [v = view] { v->setAlpha(0); }, completions.make());
    advanceTo(5.5);
    const bool completedWhileRepeating = !completions.flags.empty();

    AnimationCenterTestApi::removeAllAnimations(view.get());
    pumpMainLoop();

    EXPECT_FALSE(completedWhileRepeating);
    EXPECT_EQ(completions.flags, std::vector<bool>{false});
}

TEST_F(ViewAnimations, KeyframesTimeTheirChangesWithinTheDuration) {
    view->setAlpha(0);

    // Keyframe start and duration are fractions of the 2 s total: the first runs 0 to 0.5 s toward
    // 0.5 and the second 1.0 to 2.0 s toward 1, so 0.25 gives 0.25, 0.75 holds 0.5 between frames,
    // 1.5 gives 0.75 and 1.99 gives 0.5 + 0.5 × 0.99 = 0.995.
    UIView::animateKeyframes(
        2.0, 0, static_cast<UIViewKeyframeAnimationOptions>(UIViewAnimationOptionCurveLinear),
        [v = view] {
            UIView::addKeyframe(0, 0.25, [v] { v->setAlpha(0.5); });
            UIView::addKeyframe(0.5, 0.5, [v] { v->setAlpha(1); });
        },
        completions.make());
    std::vector<double> presented;
    for (double t : {0.25, 0.75, 1.5, 1.99}) {
        advanceTo(t);
        presented.push_back(view->presentedAlpha());
    }
    advanceTo(2.0);

    EXPECT_EQ(view->alpha(), 1);
    EXPECT_NEAR(presented[0], 0.25, 1e-9);
    EXPECT_NEAR(presented[1], 0.5, 1e-9);
    EXPECT_NEAR(presented[2], 0.75, 1e-9);
    EXPECT_NEAR(presented[3], 0.995, 1e-9);
    EXPECT_EQ(completions.flags, std::vector<bool>{true});
}

TEST_F(ViewAnimations, AutoreverseWithoutRepeatGoesThereAndBackThenShowsTheModel) {
    // Autoreverse doubles the run to 2 s: at 1.5 alpha is halfway back from 0 toward 1 (0.5), the
    // completion waits until 2.0, and the presentation then shows the model 0 rather than the
    // reversed 1.
    UIView::animateKeyframes(
        1.0, 0,
        static_cast<UIViewKeyframeAnimationOptions>(unsigned{UIViewKeyframeAnimationOptionAutoreverse} |
                                                    UIViewAnimationOptionCurveLinear),
        [v = view] { v->setAlpha(0); }, completions.make());

    advanceTo(1.5);
    const double onTheWayBack = view->presentedAlpha();
    const bool doneAfterOnePass = !completions.flags.empty();
    advanceTo(2.0);

    EXPECT_DOUBLE_EQ(onTheWayBack, 0.5);
    EXPECT_FALSE(doneAfterOnePass);
    EXPECT_EQ(completions.flags, std::vector<bool>{true});
    EXPECT_EQ(view->presentedAlpha(), 0);
}

TEST_F(ViewAnimations, TransitionRunsItsBlockAtOnceAndIsListedUntilItsDuration) {
    auto container = UIView::make();
    bool ran = false;

    // The transition runs its block inside the call and lists only itself, with the container,
    // options and duration; the alpha set in its block is not animated.
    UIView::transition(
        container, 0.5, UIViewAnimationOptionTransitionFlipFromLeft,
        [&ran, v = view] {
            ran = true;
            v->setAlpha(0.5);
        },
        completions.make());
    // Read before advancing, since by 0.5 the transition has left the listing and completed with
    // true.
    const auto running = AnimationCenterTestApi::runningTransitions();
    advanceTo(0.5);

    EXPECT_TRUE(ran);
    EXPECT_TRUE(AnimationCenterTestApi::runningAnimations().empty());
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0].view.lock(), container);
    EXPECT_EQ(running[0].options, UIViewAnimationOptionTransitionFlipFromLeft);
    EXPECT_DOUBLE_EQ(running[0].duration, 0.5);
    EXPECT_TRUE(AnimationCenterTestApi::runningTransitions().empty());
    EXPECT_EQ(completions.flags, std::vector<bool>{true});
}

/*
 * Checks when a visual-effect view's effect change animates: only when the effect is set inside an
 * animation block on an existing view. The blur amount on screen is read from the shared animation
 * centre, and the test clock steps time so the fade can be sampled at fixed points.
 */
#include "Support/TestClock.hpp"

#include <UIKit/Testing/AnimationCenterTestApi.hpp>
#include <UIKit/UIBlurEffect.hpp>
#include <UIKit/UIVisualEffectView.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {
std::shared_ptr<UIBlurEffect> lightBlur() {
    return UIBlurEffect::effectWithStyle(UIBlurEffectStyle::light);
}

// The blur amount the animation shows, none when nothing animates.
std::optional<double> amountOnScreen(const UIVisualEffectView& view) {
    // Asks for the effect property's on-screen value for this view. std::get throws if the stored
    // value is not a double.
    auto value =
        detail::AnimationCenter::shared().presentationValue(&view, detail::AnimatableProperty::effect);
    // No value means nothing animates, so the model value is what shows.
    if (!value) {
        return std::nullopt;
    }
    return std::get<double>(*value);
}
} // namespace

TEST(UIVisualEffectView, MadeWithAnEffectShowsItAtOnceAlsoInsideAnAnimationBlock) {
    auto effect = lightBlur();
    std::shared_ptr<UIVisualEffectView> view;

    // A view created inside the block gets its effect without animation, so nothing runs
    // afterwards.
    UIView::animate(1.0, [&] { view = UIVisualEffectView::makeWithEffect(effect); });

    EXPECT_EQ(view->effect(), effect);
    EXPECT_EQ(view->frame(), CGRectZero);
    EXPECT_EQ(amountOnScreen(*view), std::nullopt);
    EXPECT_EQ(UIVisualEffectView::make()->effect(), nullptr);
}

TEST(UIVisualEffectView, EffectSetInABlockFadesTheBlurAmountOverTheDuration) {
    struct Case {
        const char* name;
        bool startsBlurred;
        bool endsBlurred;
        std::vector<double> amounts; // at 0, 0.25, 0.5 and 0.75 s
    };
    const std::vector<Case> cases = {
        {"blur in", false, true, {0, 0.25, 0.5, 0.75}},
        {"blur out", true, false, {1, 0.75, 0.5, 0.25}},
        {"blur kept", true, true, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        TestClock::install();
        auto effect = lightBlur();
        auto view = UIVisualEffectView::makeWithEffect(c.startsBlurred ? effect : nullptr);

        UIView::animate(1.0, 0, UIViewAnimationOptionCurveLinear,
                        [&] { view->setEffect(c.endsBlurred ? effect : nullptr); });
        std::vector<std::optional<double>> seen;
        // Each sample is taken before a 0.25 s step. With the linear curve, blur in reads 0, 0.25,
        // 0.5 and 0.75, and the four steps complete the second.
        for (int step = 0; step < 4; ++step) {
            seen.push_back(amountOnScreen(*view));
            advanceClock(0.25);
        }

        // The model value changes at once; only the on-screen amount fades.
        EXPECT_EQ(view->effect(), c.endsBlurred ? effect : nullptr) << c.name;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            ASSERT_TRUE(seen[i].has_value()) << c.name << " at step " << i;
            // "blur kept" still animates, from 1 to 1, so every sample has a value.
            EXPECT_DOUBLE_EQ(*seen[i], c.amounts[i]) << c.name << " at step " << i;
        }
        // Over: the model value shows.
        EXPECT_EQ(amountOnScreen(*view), std::nullopt) << c.name;
    }
}

TEST(UIVisualEffectView, EffectSetOutsideABlockChangesAtOnce) {
    auto view = UIVisualEffectView::make();
    auto effect = lightBlur();

    view->setEffect(effect);

    EXPECT_EQ(view->effect(), effect);
    EXPECT_EQ(amountOnScreen(*view), std::nullopt);
    // Outside a block no animation is registered for the view at all.
    EXPECT_TRUE(AnimationCenterTestApi::runningAnimations(view.get()).empty());
}

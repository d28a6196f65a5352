/*
 * Tests detail::interpolateValue and detail::equalValues on each animatable kind. Doubles, rects,
 * transforms and colours blend linearly component by component, a null colour blends as
 * transparent black, and mismatched kinds give the target value.
 */
#include <UIKit/Animation/AnimatableValue.hpp>

#include <gtest/gtest.h>

TEST(AnimatableValue, BlendsEveryKindComponentByComponent) {
    const CGAffineTransform from{1, 0, 0, 1, 0, -20};
    const CGAffineTransform to{3, 2, -2, 5, 10, 0};

    // 0 + (0.8 − 0) × 0.25 = 0.2. The rect midpoint takes x (0+100)/2 = 50 and height (10+50)/2 =
    // 30.
    auto number = detail::interpolateValue(0.0, 0.8, 0.25);
    auto rect = detail::interpolateValue(CGRect{0, 0, 10, 10}, CGRect{100, -40, 30, 50}, 0.5);
    auto transform = detail::interpolateValue(from, to, 0.5);
    auto colour = detail::interpolateValue(UIColor::grayColor(), UIColor::whiteColor(), 0.5);

    EXPECT_DOUBLE_EQ(std::get<double>(number), 0.2);
    EXPECT_EQ(std::get<CGRect>(rect), (CGRect{50, -20, 20, 30}));
    EXPECT_EQ(std::get<CGAffineTransform>(transform), (CGAffineTransform{2, 1, -1, 3, 5, -10}));
    const auto& c = std::get<UIColorRef>(colour);
    EXPECT_FLOAT_EQ(c->red(), 0.75f);
    EXPECT_FLOAT_EQ(c->green(), 0.75f);
    EXPECT_FLOAT_EQ(c->blue(), 0.75f);
    EXPECT_FLOAT_EQ(c->alpha(), 1.0f);
}

TEST(AnimatableValue, NoColourBlendsAsTransparentBlackAndMismatchedKindsJump) {
    // Null as (0,0,0,0) halfway to white gives red 0.5 and alpha 0.5.
    auto fromNothing = detail::interpolateValue(UIColorRef{}, UIColor::whiteColor(), 0.5);
    auto mismatched = detail::interpolateValue(1.0, CGRect{1, 2, 3, 4}, 0.5);

    const auto& c = std::get<UIColorRef>(fromNothing);
    EXPECT_FLOAT_EQ(c->red(), 0.5f);
    EXPECT_FLOAT_EQ(c->alpha(), 0.5f);
    EXPECT_EQ(std::get<CGRect>(mismatched), (CGRect{1, 2, 3, 4}));
}

TEST(AnimatableValue, ColoursAreEqualByComponents) {
    // Colours compare by component, so colorWithWhite(0.5) equals gray. Null equals only null, not
    // the clear colour.
    EXPECT_TRUE(detail::equalValues(UIColor::colorWithWhite(0.5f), UIColor::grayColor()));
    EXPECT_TRUE(detail::equalValues(UIColorRef{}, UIColorRef{}));
    EXPECT_FALSE(detail::equalValues(UIColorRef{}, UIColor::clearColor()));
    EXPECT_FALSE(detail::equalValues(0.0, CGRect{}));
}

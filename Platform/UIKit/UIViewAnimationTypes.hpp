#pragma once

#include <CoreGraphics/CGGeometry.hpp>
#include <UIKit/UIColor.hpp>

#include <memory>
#include <variant>

// Option bits for view animations; raw values as on the platform.
enum UIViewAnimationOptions : unsigned {
    UIViewAnimationOptionNone = 0,
    UIViewAnimationOptionLayoutSubviews = 1u << 0,
    UIViewAnimationOptionAllowUserInteraction = 1u << 1,
    UIViewAnimationOptionBeginFromCurrentState = 1u << 2,
    UIViewAnimationOptionRepeat = 1u << 3,
    UIViewAnimationOptionAutoreverse = 1u << 4,
    UIViewAnimationOptionCurveEaseInOut = 0u << 16,
    UIViewAnimationOptionCurveEaseIn = 1u << 16,
    UIViewAnimationOptionCurveEaseOut = 2u << 16,
    UIViewAnimationOptionCurveLinear = 3u << 16,
    UIViewAnimationOptionTransitionNone = 0u << 20,
    UIViewAnimationOptionTransitionFlipFromLeft = 1u << 20,
    UIViewAnimationOptionTransitionFlipFromRight = 2u << 20,
    UIViewAnimationOptionTransitionCrossDissolve = 5u << 20,
};

// Keyframe animation options share the low bits (repeat 8, autoreverse 16).
enum UIViewKeyframeAnimationOptions : unsigned {
    UIViewKeyframeAnimationOptionNone = 0,
    UIViewKeyframeAnimationOptionRepeat = 1u << 3,
    UIViewKeyframeAnimationOptionAutoreverse = 1u << 4,
};

enum class UIViewAnimationCurve { easeInOut = 0, easeIn = 1, easeOut = 2, linear = 3 };

// Where a property animator ended.
enum class UIViewAnimatingPosition { end = 0, start = 1, current = 2 };

// The properties whose changes animate. `effect` is a visual-effect view's blur amount
// (0 none, 1 full).
enum class UIAnimatableProperty { alpha, backgroundColor, frame, bounds, transform, effect };

using UIAnimatableValue = std::variant<double, CGRect, CGAffineTransform, std::shared_ptr<UIColor>>;

// The curve encoded in bits 16-17 of view animation options (ease-in-out when none is set).
inline UIViewAnimationCurve UIViewAnimationCurveFromOptions(unsigned options) {
    return static_cast<UIViewAnimationCurve>((options >> 16) & 3u);
}

// The option bits that select `curve`.
inline UIViewAnimationOptions UIViewAnimationOptionsForCurve(UIViewAnimationCurve curve) {
    return static_cast<UIViewAnimationOptions>(static_cast<unsigned>(curve) << 16);
}

// The life cycle of a property animator: inactive until started, active while waiting for
// its delay or running, stopped after `stopAnimation(false)` until `finishAnimation(at:)`.
enum class UIViewAnimatingState { inactive = 0, active = 1, stopped = 2 };

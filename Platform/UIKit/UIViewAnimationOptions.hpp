/*
 * Declares the bit values that combine with bitwise or into view animation option masks: single
 * flags in the low bits, a two-bit curve field from bit 16 and a transition field from bit 20.
 */
#pragma once

// Option bits for view animations; raw values as on the platform.
enum UIViewAnimationOptions : unsigned {
    UIViewAnimationOptionNone = 0,
    UIViewAnimationOptionLayoutSubviews = 1u << 0,
    UIViewAnimationOptionAllowUserInteraction = 1u << 1,
    UIViewAnimationOptionBeginFromCurrentState = 1u << 2,
    UIViewAnimationOptionRepeat = 1u << 3,
    UIViewAnimationOptionAutoreverse = 1u << 4,
    // Ease-in-out is zero, so a mask with no curve bits selects it; ease-in, for instance, is 1 <<
    // 16 = 65536.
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

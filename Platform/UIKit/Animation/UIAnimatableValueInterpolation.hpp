#pragma once

#include <UIKit/UIViewAnimationTypes.hpp>

// Arithmetic on animatable values for the animation system.

// The value `progress` of the way from `from` to `to`: numbers, rectangles and transforms
// component by component, colours by their red, green, blue and alpha components (no colour
// counts as transparent black). Progress may leave 0..1 (no clamping). Values of different
// kinds do not blend: the result is `to`.
UIAnimatableValue UIAnimatableValueInterpolate(const UIAnimatableValue& from, const UIAnimatableValue& to,
                                               double progress);

// `value` moved by the change from `from` to `to`: value + (to - from), component by
// component as for interpolation (no colour counts as transparent black; no clamping).
// Values of different kinds do not shift: the result is `value`.
UIAnimatableValue UIAnimatableValueShift(const UIAnimatableValue& value, const UIAnimatableValue& from,
                                         const UIAnimatableValue& to);

// Equality of what is shown: colours compare by their components.
bool UIAnimatableValueEqual(const UIAnimatableValue& a, const UIAnimatableValue& b);

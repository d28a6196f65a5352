#pragma once

#include <CoreGraphics/CGGeometry.hpp>
#include <UIKit/UIColor.hpp>

#include <memory>
#include <variant>

namespace detail {

// The properties whose changes animate. `effect` is a blur amount (0 none, 1 full), for
// views that animate one.
enum class AnimatableProperty { alpha, backgroundColor, frame, bounds, transform, effect };

using AnimatableValue = std::variant<double, CGRect, CGAffineTransform, std::shared_ptr<UIColor>>;

// Arithmetic on animatable values for the animation system.

// The value `progress` of the way from `from` to `to`: numbers, rectangles and transforms
// component by component, colours by their red, green, blue and alpha components (no colour
// counts as transparent black). Progress may leave 0..1 (no clamping). Values of different
// kinds do not blend: the result is `to`.
AnimatableValue interpolateValue(const AnimatableValue& from, const AnimatableValue& to, double progress);

// `value` moved by the change from `from` to `to`: value + (to - from), component by
// component as for interpolation (no colour counts as transparent black; no clamping).
// Values of different kinds do not shift: the result is `value`.
AnimatableValue shiftValue(const AnimatableValue& value, const AnimatableValue& from,
                           const AnimatableValue& to);

// Equality of what is shown: colours compare by their components.
bool equalValues(const AnimatableValue& a, const AnimatableValue& b);

} // namespace detail

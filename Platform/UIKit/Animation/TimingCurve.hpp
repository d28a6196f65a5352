#pragma once

#include <UIKit/UIViewAnimationOptions.hpp>

namespace detail {

// A timing curve: maps the elapsed fraction of an animation (0..1) to the fraction of the
// change shown (0..1). A cubic Bézier from (0, 0) to (1, 1) with two control points, as the
// platform's media timing functions are.
class TimingCurve {
public:
    constexpr TimingCurve(double x1, double y1, double x2, double y2) : x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}

    // The platform's curves: ease-in-out (0.42, 0, 0.58, 1), ease-in (0.42, 0, 1, 1),
    // ease-out (0, 0, 0.58, 1) and linear.
    static TimingCurve forCurve(UIViewAnimationCurve curve);

    // Fraction of the change at elapsed fraction `t`; `t` is clamped to 0..1.
    double progress(double t) const;

private:
    double x1_, y1_, x2_, y2_;
};

// The curve encoded in bits 16-17 of view animation options (ease-in-out when none is set).
inline UIViewAnimationCurve curveFromOptions(unsigned options) {
    return static_cast<UIViewAnimationCurve>((options >> 16) & 3u);
}

// The option bits that select `curve`.
inline UIViewAnimationOptions optionsForCurve(UIViewAnimationCurve curve) {
    return static_cast<UIViewAnimationOptions>(static_cast<unsigned>(curve) << 16);
}

} // namespace detail

#pragma once

#include <UIKit/UIViewAnimationTypes.hpp>

// A timing curve: maps the elapsed fraction of an animation (0..1) to the fraction of the
// change shown (0..1). A cubic Bézier from (0, 0) to (1, 1) with two control points, as the
// platform's media timing functions are.
class UIAnimationTimingCurve {
public:
    constexpr UIAnimationTimingCurve(double x1, double y1, double x2, double y2)
        : x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}

    // The platform's curves: ease-in-out (0.42, 0, 0.58, 1), ease-in (0.42, 0, 1, 1),
    // ease-out (0, 0, 0.58, 1) and linear.
    static UIAnimationTimingCurve forCurve(UIViewAnimationCurve curve);

    // Fraction of the change at elapsed fraction `t`; `t` is clamped to 0..1.
    double progress(double t) const;

private:
    double x1_, y1_, x2_, y2_;
};

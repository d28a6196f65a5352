#include <UIKit/Animation/TimingCurve.hpp>

#include <algorithm>
#include <cmath>

namespace {
// One coordinate of the Bézier with end points 0 and 1 and control values p1, p2.
double bezier(double p1, double p2, double s) {
    const double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
}

double bezierSlope(double p1, double p2, double s) {
    const double u = 1 - s;
    return 3 * u * u * p1 + 6 * u * s * (p2 - p1) + 3 * s * s * (1 - p2);
}
} // namespace

namespace detail {

TimingCurve TimingCurve::forCurve(UIViewAnimationCurve curve) {
    switch (curve) {
    case UIViewAnimationCurve::easeIn:
        return {0.42, 0, 1, 1};
    case UIViewAnimationCurve::easeOut:
        return {0, 0, 0.58, 1};
    case UIViewAnimationCurve::linear:
        return {0, 0, 1, 1};
    case UIViewAnimationCurve::easeInOut:
        break;
    }
    return {0.42, 0, 0.58, 1};
}

double TimingCurve::progress(double t) const {
    t = std::clamp(t, 0.0, 1.0);
    if (t == 0 || t == 1) {
        return t;
    }
    // x(s) is monotonic for control x values in 0..1: Newton's method, with bisection
    // where the slope is too flat to trust.
    double s = t;
    for (int i = 0; i < 8; ++i) {
        const double error = bezier(x1_, x2_, s) - t;
        if (std::fabs(error) < 1e-9) {
            return bezier(y1_, y2_, s);
        }
        const double slope = bezierSlope(x1_, x2_, s);
        if (std::fabs(slope) < 1e-6) {
            break;
        }
        s = std::clamp(s - error / slope, 0.0, 1.0);
    }
    double lo = 0, hi = 1;
    s = t;
    for (int i = 0; i < 60; ++i) {
        const double x = bezier(x1_, x2_, s);
        if (std::fabs(x - t) < 1e-9) {
            break;
        }
        (x < t ? lo : hi) = s;
        s = (lo + hi) / 2;
    }
    return bezier(y1_, y2_, s);
}

} // namespace detail

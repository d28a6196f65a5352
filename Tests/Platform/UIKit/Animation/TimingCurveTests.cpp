/*
 * Checks that each platform animation curve turns a time into the expected progress within 1e-4,
 * and that times outside 0 to 1 are clamped, so -0.5 gives 0 and 1.5 gives 1.
 */
#include <UIKit/Animation/TimingCurve.hpp>

#include <gtest/gtest.h>

namespace {
struct CurveCase {
    UIViewAnimationCurve curve;
    double time;
    double progress;
};

// Reference values of the platform's cubic Bézier timing functions.
const CurveCase curveCases[] = {
    {UIViewAnimationCurve::easeInOut, 0.25, 0.1292},
    {UIViewAnimationCurve::easeInOut, 0.5, 0.5},
    {UIViewAnimationCurve::easeInOut, 0.75, 0.8708},
    {UIViewAnimationCurve::easeIn, 0.5, 0.3154},
    {UIViewAnimationCurve::easeOut, 0.5, 0.6846},
    {UIViewAnimationCurve::linear, 0.25, 0.25},
    {UIViewAnimationCurve::easeIn, 0, 0},
    {UIViewAnimationCurve::easeOut, 1, 1},
    {UIViewAnimationCurve::easeInOut, -0.5, 0},
    {UIViewAnimationCurve::linear, 1.5, 1},
};
} // namespace

TEST(TimingCurve, FollowsThePlatformCurvesAndClampsTime) {
    for (const auto& c : curveCases) {

        double progress = detail::TimingCurve::forCurve(c.curve).progress(c.time);

        // Printing the curve as an int together with the time shows which of the ten cases failed.
        EXPECT_NEAR(progress, c.progress, 1e-4) << "curve " << static_cast<int>(c.curve) << " at " << c.time;
    }
}

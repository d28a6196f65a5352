#pragma once

#include <algorithm>

// An sRGB colour with alpha, components 0..1, not premultiplied. Layers and graphics
// contexts take colours as these values; `UIColor` hands one out as its `CGColor()`.
struct CGColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    static constexpr CGColor rgba(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
    static constexpr CGColor black() { return {0, 0, 0, 1}; }
    static constexpr CGColor white() { return {1, 1, 1, 1}; }
    static constexpr CGColor clear() { return {0, 0, 0, 0}; }

    CGColor withAlpha(double a) const { return {red, green, blue, a}; }
    bool isClear() const { return alpha <= 0; }
    friend bool operator==(const CGColor&, const CGColor&) = default;
};

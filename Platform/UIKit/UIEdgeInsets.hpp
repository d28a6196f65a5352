/*
 * Edge insets and the helper that shrinks a rectangle by them, never below zero size.
 */
#pragma once

#include <CoreGraphics/CGGeometry.hpp>

// Distances inwards from each edge of a rectangle, in points.
struct UIEdgeInsets {
    CGFloat top = 0;
    CGFloat left = 0;
    CGFloat bottom = 0;
    CGFloat right = 0;
    friend bool operator==(const UIEdgeInsets&, const UIEdgeInsets&) = default;
};

inline CGRect UIEdgeInsetsInsetRect(const CGRect& rect, const UIEdgeInsets& insets) {
    // Standardizing first keeps a negative size from flipping the insets; width 10 with left 4 and
    // right 8 gives width 0, not -2.
    CGRect r = rect.standardized();
    return {r.origin.x + insets.left, r.origin.y + insets.top,
            std::max(0.0, r.size.width - insets.left - insets.right),
            std::max(0.0, r.size.height - insets.top - insets.bottom)};
}

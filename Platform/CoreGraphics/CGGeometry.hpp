/*
 * Defines geometry values after the platform's: points, sizes, rectangles and affine transforms,
 * all in doubles. A CGRect may have a negative width or height. Its min, max and mid accessors and
 * standardized() work from both edges, so such a rectangle reads as the same area either way.
 * CGAffineTransform applies to row vectors, so concat(t) means this transform first, then t.
 */
#pragma once

#include <algorithm>
#include <cmath>

// Geometry values. Lengths are points (a view's units); y grows downwards in views.
using CGFloat = double;

struct CGPoint {
    CGFloat x = 0;
    CGFloat y = 0;
    friend bool operator==(const CGPoint&, const CGPoint&) = default;
};

struct CGSize {
    CGFloat width = 0;
    CGFloat height = 0;
    friend bool operator==(const CGSize&, const CGSize&) = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;

    constexpr CGRect() = default;
    constexpr CGRect(CGPoint o, CGSize s) : origin(o), size(s) {}
    constexpr CGRect(CGFloat x, CGFloat y, CGFloat w, CGFloat h) : origin{x, y}, size{w, h} {}

    static constexpr CGRect zero() { return {}; }

    // For rect (10, 0, -4, 5), minX is 6 and maxX is 10.
    CGFloat minX() const { return std::min(origin.x, origin.x + size.width); }
    CGFloat minY() const { return std::min(origin.y, origin.y + size.height); }
    CGFloat maxX() const { return std::max(origin.x, origin.x + size.width); }
    CGFloat maxY() const { return std::max(origin.y, origin.y + size.height); }
    CGFloat midX() const { return (minX() + maxX()) / 2; }
    CGFloat midY() const { return (minY() + maxY()) / 2; }
    CGFloat width() const { return std::fabs(size.width); }
    CGFloat height() const { return std::fabs(size.height); }
    // Only a zero width or height counts as empty; a negative size does not.
    bool isEmpty() const { return size.width == 0 || size.height == 0; }
    // Half-open: points on the max edges lie outside.
    bool contains(CGPoint p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    // The rectangle with non-negative width and height.
    CGRect standardized() const { return {minX(), minY(), width(), height()}; }
    // Insets apply to the standardized rectangle. An inset larger than half a side yields a
    // negative size.
    CGRect insetBy(CGFloat dx, CGFloat dy) const {
        CGRect r = standardized();
        return {r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy};
    }
    CGRect offsetBy(CGFloat dx, CGFloat dy) const {
        return {origin.x + dx, origin.y + dy, size.width, size.height};
    }
    CGRect intersection(const CGRect& other) const {
        CGFloat x0 = std::max(minX(), other.minX()), y0 = std::max(minY(), other.minY());
        CGFloat x1 = std::min(maxX(), other.maxX()), y1 = std::min(maxY(), other.maxY());
        // Rectangles that do not overlap, or that only touch, give the zero rectangle.
        if (x1 <= x0 || y1 <= y0) {
            return {};
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
    friend bool operator==(const CGRect&, const CGRect&) = default;
};

inline const CGRect CGRectZero{};

// An affine transform [a b 0; c d 0; tx ty 1], applied to row vectors as on the platform.
struct CGAffineTransform {
    CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr CGAffineTransform identity() { return {}; }
    static constexpr CGAffineTransform translation(CGFloat x, CGFloat y) { return {1, 0, 0, 1, x, y}; }
    static constexpr CGAffineTransform scale(CGFloat sx, CGFloat sy) { return {sx, 0, 0, sy, 0, 0}; }
    static CGAffineTransform rotation(CGFloat radians) {
        CGFloat cs = std::cos(radians), sn = std::sin(radians);
        // With y growing downwards, a positive angle turns +x towards +y: pi/2 maps (1, 0) to (0,
        // 1).
        return {cs, sn, -sn, cs, 0, 0};
    }
    bool isIdentity() const { return *this == identity(); }
    // this followed by `t`.
    CGAffineTransform concat(const CGAffineTransform& t) const {
        // Row-vector product of this and t: translation(5, 0).concat(scale(2, 2)) has tx 10, so
        // apply maps (1, 0) to (12, 0).
        return {a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
                c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
    }
    CGPoint apply(CGPoint p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    friend bool operator==(const CGAffineTransform&, const CGAffineTransform&) = default;
};

inline const CGAffineTransform CGAffineTransformIdentity{};
inline CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty) {
    return CGAffineTransform::translation(tx, ty);
}

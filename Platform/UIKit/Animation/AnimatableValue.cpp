/*
 * Blends, rebases and compares AnimatableValue alternatives, dispatching through std::visit to
 * per-type overloads that work field by field. interpolateValue blends linearly, and shiftValue
 * moves a value by the difference between two others. equalValues compares colours by content
 * rather than by pointer. A missing colour stands for the clear colour, and values holding
 * different alternatives are never mixed.
 */
#include <UIKit/Animation/AnimatableValue.hpp>

namespace {
double mix(double a, double b, double p) {
    return a + (b - a) * p;
}

CGRect mix(const CGRect& a, const CGRect& b, double p) {
    return {mix(a.origin.x, b.origin.x, p), mix(a.origin.y, b.origin.y, p),
            mix(a.size.width, b.size.width, p), mix(a.size.height, b.size.height, p)};
}

CGAffineTransform mix(const CGAffineTransform& a, const CGAffineTransform& b, double p) {
    return {mix(a.a, b.a, p), mix(a.b, b.b, p),   mix(a.c, b.c, p),
            mix(a.d, b.d, p), mix(a.tx, b.tx, p), mix(a.ty, b.ty, p)};
}

// The result is none only when both sides are none; otherwise a missing side blends as clearColor.
std::shared_ptr<UIColor> mix(const std::shared_ptr<UIColor>& a, const std::shared_ptr<UIColor>& b, double p) {
    if (!a && !b) {
        return nullptr;
    }
    const auto& clear = UIColor::clearColor();
    const UIColor& x = a ? *a : *clear;
    const UIColor& y = b ? *b : *clear;
    auto f = [p](float u, float v) { return static_cast<float>(mix(u, v, p)); };
    return UIColor::colorWithRGBA(f(x.red(), y.red()), f(x.green(), y.green()), f(x.blue(), y.blue()),
                                  f(x.alpha(), y.alpha()));
}

// Example: v = 30, a = 10, b = 25 gives 45, moving v by the same 15 that took a to b.
double shift(double v, double a, double b) {
    return v + (b - a);
}

CGRect shift(const CGRect& v, const CGRect& a, const CGRect& b) {
    return {shift(v.origin.x, a.origin.x, b.origin.x), shift(v.origin.y, a.origin.y, b.origin.y),
            shift(v.size.width, a.size.width, b.size.width),
            shift(v.size.height, a.size.height, b.size.height)};
}

CGAffineTransform shift(const CGAffineTransform& v, const CGAffineTransform& a, const CGAffineTransform& b) {
    return {shift(v.a, a.a, b.a), shift(v.b, a.b, b.b),    shift(v.c, a.c, b.c),
            shift(v.d, a.d, b.d), shift(v.tx, a.tx, b.tx), shift(v.ty, a.ty, b.ty)};
}

std::shared_ptr<UIColor> shift(const std::shared_ptr<UIColor>& v, const std::shared_ptr<UIColor>& a,
                               const std::shared_ptr<UIColor>& b) {
    if (!v && !a && !b) {
        return nullptr;
    }
    const auto& clear = UIColor::clearColor();
    const UIColor& x = v ? *v : *clear;
    const UIColor& y = a ? *a : *clear;
    const UIColor& z = b ? *b : *clear;
    auto f = [](float u, float p, float q) { return static_cast<float>(shift(u, p, q)); };
    return UIColor::colorWithRGBA(f(x.red(), y.red(), z.red()), f(x.green(), y.green(), z.green()),
                                  f(x.blue(), y.blue(), z.blue()), f(x.alpha(), y.alpha(), z.alpha()));
}
} // namespace

namespace detail {

AnimatableValue interpolateValue(const AnimatableValue& from, const AnimatableValue& to, double progress) {
    // The exact ends return the endpoint itself, so a progress of 1 yields `to` unchanged even
    // when it is a none colour.
    if (progress == 0) {
        return from;
    }
    // Different alternatives cannot be blended, so they jump straight to `to`. Example: doubles 10
    // to 20 at 0.25 give 12.5.
    if (progress == 1 || from.index() != to.index()) {
        return to;
    }
    return std::visit(
        [&](const auto& a) -> AnimatableValue {
            using T = std::decay_t<decltype(a)>;
            // std::get cannot throw here, because both values hold the same alternative.
            return mix(a, std::get<T>(to), progress);
        },
        from);
}

AnimatableValue shiftValue(const AnimatableValue& value, const AnimatableValue& from,
                           const AnimatableValue& to) {
    // Any type mismatch among the three leaves the value as it is.
    if (value.index() != from.index() || value.index() != to.index()) {
        return value;
    }
    return std::visit(
        [&](const auto& v) -> AnimatableValue {
            using T = std::decay_t<decltype(v)>;
            return shift(v, std::get<T>(from), std::get<T>(to));
        },
        value);
}

bool equalValues(const AnimatableValue& a, const AnimatableValue& b) {
    if (a.index() != b.index()) {
        return false;
    }
    // variant == would compare the shared pointers, so two equal colours made separately would
    // count as different; the colours themselves are compared instead.
    if (const auto* colour = std::get_if<std::shared_ptr<UIColor>>(&a)) {
        const auto& other = std::get<std::shared_ptr<UIColor>>(b);
        // Two none colours are equal; none and a colour are not.
        if (!*colour || !other) {
            return !*colour && !other;
        }
        return **colour == *other;
    }
    return a == b;
}

} // namespace detail

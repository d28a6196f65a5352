/*
 * Keeps, for each thread, a stack of current graphics contexts. Pushed contexts are borrowed from
 * the caller, while image contexts own their context and bitmap. PopContext removes only borrowed
 * entries and EndImageContext only owned ones, so each pop must pair with a push of its own kind.
 * Reading an image context copies its bitmap, so drawing afterwards does not change a result
 * already taken.
 */
#include <UIKit/UIGraphics.hpp>

#include <UIKit/UIScreen.hpp>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {
struct Entry {
    CGContext* context = nullptr;
    // Set for image contexts, which own their context and bitmap.
    std::unique_ptr<CGContext> owned;
    std::shared_ptr<CGImage> image;
    CGFloat scale = 1;
};

std::vector<Entry>& stack() {
    // thread_local: a context made current on one thread is never current on another.
    thread_local std::vector<Entry> entries;
    return entries;
}
} // namespace

CGContext* UIGraphicsGetCurrentContext() {
    auto& s = stack();
    return s.empty() ? nullptr : s.back().context;
}

void UIGraphicsPushContext(CGContext& context) {
    stack().push_back({&context, nullptr, nullptr, 1});
}

void UIGraphicsPopContext() {
    auto& s = stack();
    // A mismatched pop that meets an image context, or an empty stack, does nothing.
    if (!s.empty() && !s.back().owned) {
        s.pop_back();
    }
}

void UIGraphicsBeginImageContextWithOptions(const CGSize& size, bool opaque, CGFloat scale) {
    // Zero or a negative scale means the main screen's scale.
    if (scale <= 0) {
        scale = UIScreen::mainScreen().scale();
    }
    // Pixel sizes round up; 10.3 points at scale 2 is 20.6, so 21 pixels.
    std::size_t width = std::size_t(std::ceil(size.width * scale));
    std::size_t height = std::size_t(std::ceil(size.height * scale));
    auto image = (size.width > 0 && size.height > 0) ? CGImage::make(width, height) : nullptr;
    if (!image) {
        std::fprintf(stderr,
                     "UIGraphicsBeginImageContext() could not make a bitmap context of size {%g, %g}.\n",
                     size.width, size.height);
        return;
    }
    auto context = std::make_unique<CGContext>(*image);
    if (opaque) {
        context->setFillColor(CGColor::black());
        // The fill runs before the scale is applied, so the rectangle is in pixels and covers the
        // whole bitmap.
        context->fillRect({0, 0, double(width), double(height)});
    }
    // From here on, drawing is in points.
    context->scaleBy(scale, scale);
    // The pointer is taken before the move; moving the unique_ptr leaves the context at the same
    // address.
    CGContext* raw = context.get();
    stack().push_back({raw, std::move(context), std::move(image), scale});
}

void UIGraphicsBeginImageContext(const CGSize& size) {
    UIGraphicsBeginImageContextWithOptions(size, false, 1);
}

std::optional<UIGraphicsImageContent> UIGraphicsGetImageFromCurrentImageContext() {
    auto& s = stack();
    if (s.empty() || !s.back().owned) {
        return std::nullopt;
    }
    const Entry& e = s.back();
    auto copy = CGImage::make(e.image->width(), e.image->height());
    cairo_t* cr = cairo_create(copy->surface());
    cairo_set_source_surface(cr, e.image->surface(), 0, 0);
    // SOURCE copies each pixel, alpha included, instead of blending it onto the new bitmap.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return UIGraphicsImageContent{copy, e.scale};
}

void UIGraphicsEndImageContext() {
    auto& s = stack();
    if (!s.empty() && s.back().owned) {
        s.pop_back();
    }
}

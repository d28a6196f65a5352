/*
 * Composites a layer tree with Cairo. drawLayer works out each layer's placement and opacity,
 * using a view's presentation values while they animate, and moves user space to the layer's
 * bounds. It then draws a blurred backdrop for visual-effect views and picks one of three paths: a
 * shadowed body, a direct translucent fill for plain leaves, or a grouped body. drawBody paints,
 * in order, the background, contents, the view's recorded drawing, drawInContext, the sublayers
 * (recursing into drawLayer) and the border. Shadows are drawn by drawWithShadow into a
 * reduced-resolution alpha mask in device pixels, blurred by blurAlpha and scaled back up. The key
 * given at construction is what lets recordingOf read each view's drawing.
 */
#include <UIKit/Rendering/Compositor.hpp>

#include <UIKit/Animation/AnimationCenter.hpp>
#include <UIKit/Rendering/BackdropBlur.hpp>
#include <UIKit/Rendering/ViewDrawing.hpp>
#include <UIKit/UIView.hpp>
#include <UIKit/UIVisualEffectView.hpp>

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <vector>

namespace {
// Adds `r` to the path with the corners in the `corners` mask rounded and the others square. The
// radius is cut to half the shorter side, so a 100×40 rect with radius 30 gets 20.
void roundedRect(cairo_t* cr, const CGRect& r, CGFloat radius, unsigned corners) {
    radius = std::min(radius, std::min(r.size.width, r.size.height) / 2);
    if (radius <= 0 || corners == 0) {
        cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
        return;
    }
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    // A new sub-path keeps the first arc from being joined by a line to any earlier current point.
    cairo_new_sub_path(cr);
    if (corners & kCALayerMinXMinYCorner) {
        cairo_arc(cr, x0 + radius, y0 + radius, radius, M_PI, 1.5 * M_PI);
    } else {
        cairo_move_to(cr, x0, y0);
    }
    if (corners & kCALayerMaxXMinYCorner) {
        cairo_arc(cr, x1 - radius, y0 + radius, radius, -0.5 * M_PI, 0);
    } else {
        cairo_line_to(cr, x1, y0);
    }
    if (corners & kCALayerMaxXMaxYCorner) {
        cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, 0.5 * M_PI);
    } else {
        cairo_line_to(cr, x1, y1);
    }
    if (corners & kCALayerMinXMaxYCorner) {
        cairo_arc(cr, x0 + radius, y1 - radius, radius, 0.5 * M_PI, M_PI);
    } else {
        cairo_line_to(cr, x0, y1);
    }
    cairo_close_path(cr);
}

// Three box blurs in each direction approximate a Gaussian of `sigma` pixels.
void blurAlpha(cairo_surface_t* surface, double sigma) {
    // Below half a pixel the blur is skipped.
    if (sigma < 0.5) {
        return;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    // Each box of width w adds a variance of (w²−1)/12, so three of them reach σ² at width
    // √(4σ²+1). The radius is half of that less one, rounded, and at least 1. For σ = 4: √65 ≈
    // 8.06, so the radius is 4 and the window 9.
    double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int radius = std::max(1, int(std::lround((ideal - 1) / 2)));
    std::vector<int> line(std::size_t(std::max(w, h)));
    auto pass = [&](unsigned char* start, int count, int step) {
        // The line is copied first because the pass writes in place, and the running sum must read
        // the values from before this pass.
        for (int i = 0; i < count; ++i) {
            line[std::size_t(i)] = start[i * step];
        }
        int window = 2 * radius + 1;
        int sum = 0;
        // Samples past either end count as 0, so alpha fades toward the mask's edges.
        for (int i = -radius; i <= radius; ++i) {
            sum += (i >= 0 && i < count) ? line[std::size_t(i)] : 0;
        }
        for (int i = 0; i < count; ++i) {
            // Adding half the window rounds the average to the nearest value instead of down.
            start[i * step] = static_cast<unsigned char>((sum + window / 2) / window);
            int out = i - radius, in = i + radius + 1;
            sum -= (out >= 0) ? line[std::size_t(out)] : 0;
            sum += (in < count) ? line[std::size_t(in)] : 0;
        }
    };
    for (int round = 0; round < 3; ++round) {
        for (int y = 0; y < h; ++y) {
            pass(data + y * stride, w, 1);
        }
        for (int x = 0; x < w; ++x) {
            // A column is walked through the data with the stride as its step.
            pass(data + x, h, stride);
        }
    }
    // The bytes were changed directly, so Cairo is told before the surface is read again.
    cairo_surface_mark_dirty(surface);
}

// The placement drawLayer works from: the layer's model values, replaced field by field by any
// running animation.
struct Geometry {
    CGPoint position;
    CGRect bounds;
    CGAffineTransform transform;
};

// The value a running animation of `property` shows now for `view`.
std::optional<detail::AnimatableValue> presentation(const UIView* view, detail::AnimatableProperty property) {
    return detail::AnimationCenter::shared().presentationValue(view, property);
}
} // namespace

namespace detail {

// A drawing left without a recording (Renderer drops it when the view drew nothing) counts as
// none.
const ViewDrawing* Compositor::recordingOf(UIView* view) const {
    if (!view) {
        return nullptr;
    }
    const auto& drawing = view->drawing(key_);
    return drawing && drawing->recording ? drawing.get() : nullptr;
}

// The exact-type test excludes CALayer subclasses, which may draw more through drawInContext.
// Without sublayers, contents, a recording or a border, only the background remains, so its fill
// alone can carry the opacity.
bool Compositor::isPlainLeaf(const CALayer& layer, UIView* view) const {
    return typeid(layer) == typeid(CALayer) && layer.sublayerList().empty() && !layer.contents() &&
           !recordingOf(view) && layer.borderWidth() <= 0;
}

void Compositor::drawBodyInGroup(cairo_t* cr, CALayer& layer, UIView* view, const CGRect& bounds,
                                 double opacity) {
    // A group composites background, contents and sublayers as one picture at `opacity`, so where
    // they overlap the lower parts do not show through the upper ones.
    if (opacity < 1) {
        cairo_push_group(cr);
        drawBody(cr, layer, view, bounds);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, opacity);
    } else {
        drawBody(cr, layer, view, bounds);
    }
}

void Compositor::drawLayer(cairo_t* cr, CALayer& layer) {
    if (layer.isHidden()) {
        return;
    }
    // Only a layer whose delegate is a UIView gets presentation values, a backdrop or a view
    // recording.
    UIView* view = dynamic_cast<UIView*>(layer.delegate());
    double opacity = layer.opacity();
    Geometry g{layer.position(), layer.bounds(), layer.affineTransform()};
    if (view) {
        if (auto v = presentation(view, AnimatableProperty::alpha)) {
            if (auto* alpha = std::get_if<double>(&*v)) {
                opacity = *alpha;
            }
        }
        if (auto v = presentation(view, AnimatableProperty::frame)) {
            if (auto* frame = std::get_if<CGRect>(&*v)) {
                // Frames animate as untransformed frames: the centre is the position.
                CGRect f = frame->standardized();
                // The bounds' origin is kept; only the size follows the frame.
                g.position = {f.midX(), f.midY()};
                g.bounds.size = f.size;
            }
        }
        if (auto v = presentation(view, AnimatableProperty::transform)) {
            if (auto* t = std::get_if<CGAffineTransform>(&*v)) {
                g.transform = *t;
            }
        }
    }
    // At opacity 0 the layer and its whole subtree are skipped, shadow included.
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity <= 0) {
        return;
    }
    cairo_save(cr);
    // The order matters: move to the position, apply the transform about it, then shift so the
    // bounds' anchor point lands there. Position (100, 50), anchor (0.5, 0.5) and bounds 0,0 40×20
    // put the bounds' origin at (80, 40).
    cairo_translate(cr, g.position.x, g.position.y);
    if (!g.transform.isIdentity()) {
        cairo_matrix_t m;
        cairo_matrix_init(&m, g.transform.a, g.transform.b, g.transform.c, g.transform.d, g.transform.tx,
                          g.transform.ty);
        cairo_transform(cr, &m);
    }
    CGSize size = g.bounds.standardized().size;
    cairo_translate(cr, -layer.anchorPoint().x * size.width - g.bounds.origin.x,
                    -layer.anchorPoint().y * size.height - g.bounds.origin.y);
    CGRect bounds{g.bounds.origin, size};

    if (auto* effectView = dynamic_cast<UIVisualEffectView*>(view)) {
        // What lies beneath, blurred, comes first; the view's own content draws over it.
        cairo_save(cr);
        // The clip follows the rounded bounds so the backdrop stops at the corners. The inner save
        // and restore drop the clip before the body draws.
        cairo_new_path(cr);
        roundedRect(cr, bounds, layer.cornerRadius(), layer.maskedCorners());
        cairo_clip(cr);
        detail::BackdropBlur::draw(cr, bounds, detail::BackdropBlur::amountOnScreen(*effectView), opacity);
        cairo_restore(cr);
    }

    // A layer that masks to its bounds clips its own shadow away, as on the platform.
    auto shadow = layer.shadowColor();
    // A shadow needs a colour with some alpha and a positive shadow opacity.
    if (shadow && shadow->alpha > 0 && layer.shadowOpacity() > 0 && !layer.masksToBounds()) {
        drawWithShadow(cr, layer, view, bounds, opacity);
    } else if (opacity < 1 && isPlainLeaf(layer, view)) {
        // Only a background to draw: its alpha carries the opacity, no group needed.
        drawBody(cr, layer, view, bounds, opacity);
    } else {
        drawBodyInGroup(cr, layer, view, bounds, opacity);
    }
    cairo_restore(cr);
}

void Compositor::drawBody(cairo_t* cr, CALayer& layer, UIView* view, const CGRect& bounds,
                          double backgroundAlpha) {
    // The animated background wins over the model one, and an animated null colour means no
    // background.
    std::optional<CGColor> background = layer.backgroundColor();
    if (view) {
        if (auto v = presentation(view, AnimatableProperty::backgroundColor)) {
            if (auto* color = std::get_if<std::shared_ptr<UIColor>>(&*v)) {
                background = *color ? std::optional<CGColor>((*color)->CGColor()) : std::nullopt;
            }
        }
    }
    CGFloat radius = layer.cornerRadius();
    unsigned corners = layer.maskedCorners();
    // An empty bounds draws no background, though contents and sublayers may still draw.
    if (background && background->alpha > 0 && !bounds.isEmpty()) {
        cairo_set_source_rgba(cr, background->red, background->green, background->blue,
                              background->alpha * backgroundAlpha);
        cairo_new_path(cr);
        roundedRect(cr, bounds, radius, corners);
        cairo_fill(cr);
    }

    // With masksToBounds, contents, recording, drawInContext and sublayers are clipped to the
    // rounded bounds. Without it only the rectangular clips inside those steps apply, so sublayers
    // can spill outside.
    bool masks = layer.masksToBounds();
    cairo_save(cr);
    if (masks) {
        cairo_new_path(cr);
        roundedRect(cr, bounds, radius, corners);
        cairo_clip(cr);
    }
    if (layer.contents()) {
        drawContents(cr, layer, bounds);
    }
    if (const ViewDrawing* drawing = recordingOf(view)) {
        drawRecording(cr, *drawing, bounds);
    }
    {
        // drawInContext is always clipped to the rectangular bounds, masking or not.
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height);
        cairo_clip(cr);
        CGContext context(cr);
        layer.drawInContext(context);
        cairo_restore(cr);
    }
    // Each sublayer recurses through drawLayer; the current user space is its superlayer's bounds
    // space.
    for (const auto& sublayer : layer.sublayerList()) {
        drawLayer(cr, *sublayer);
    }
    cairo_restore(cr);

    // The border comes after the sublayers and outside the masking clip, so it covers them.
    auto border = layer.borderColor();
    // A 40×20 layer with a 15-point border gets 10, which fills it completely.
    CGFloat width = std::min(layer.borderWidth(), std::min(bounds.size.width, bounds.size.height) / 2);
    if (width > 0 && border && border->alpha > 0) {
        // The border lies inside the bounds and follows the corners.
        cairo_save(cr);
        cairo_new_path(cr);
        roundedRect(cr, bounds, radius, corners);
        // The inner outline's radius shrinks by the width so the band keeps its thickness round
        // the corners. The even-odd rule fills only between the two outlines.
        roundedRect(cr, bounds.insetBy(width, width), std::max(0.0, radius - width), corners);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_set_source_rgba(cr, border->red, border->green, border->blue, border->alpha);
        cairo_fill(cr);
        cairo_restore(cr);
    }
}

void Compositor::drawContents(cairo_t* cr, CALayer& layer, const CGRect& bounds) {
    const CGImage& image = *layer.contents();
    double iw = double(image.width()), ih = double(image.height());
    CGRect r = bounds;
    switch (layer.contentsGravity()) {
    // resize stretches the image to the bounds.
    case CALayerContentsGravity::resize:
        break;
    case CALayerContentsGravity::resizeAspect:
    case CALayerContentsGravity::resizeAspectFill: {
        // Aspect fits by the smaller ratio and fills by the larger, centred. For bounds 200×100
        // and a 50×50 image the ratios are 4 and 2. Fit draws 100×100 from x 50 to 150; fill draws
        // 200×200, and the clip cuts 50 from its top and bottom.
        double sx = bounds.size.width / iw, sy = bounds.size.height / ih;
        double s = layer.contentsGravity() == CALayerContentsGravity::resizeAspect ? std::min(sx, sy)
                                                                                   : std::max(sx, sy);
        r = {bounds.midX() - iw * s / 2, bounds.midY() - ih * s / 2, iw * s, ih * s};
        break;
    }
    case CALayerContentsGravity::center:
        // center draws the image at its own width and height in user units, centred and unscaled.
        r = {bounds.midX() - iw / 2, bounds.midY() - ih / 2, iw, ih};
        break;
    }
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height);
    cairo_clip(cr);
    CGContext context(cr);
    context.drawImageUpright(r, image);
    cairo_restore(cr);
}

void Compositor::drawRecording(cairo_t* cr, const ViewDrawing& drawing, const CGRect& bounds) {
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height);
    cairo_clip(cr);
    // The recording starts at the bounds' origin, in pixels at drawing.scale.
    cairo_translate(cr, bounds.origin.x, bounds.origin.y);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The fast path needs an unchanged size and a device matrix that is a pure scale equal to the
    // drawing's, with a whole-pixel offset; then each recorded pixel lands on exactly one target
    // pixel.
    bool sameSize = bounds.size == drawing.bounds.size;
    bool pixelAligned = m.xy == 0 && m.yx == 0 && m.xx == drawing.scale && m.yy == drawing.scale &&
                        m.x0 == std::round(m.x0) && m.y0 == std::round(m.y0);
    if (sameSize && pixelAligned) {
        // The common case: pixels as they were drawn, copied one to one.
        if (drawing.raster) {
            // In device space the raster goes at the layer's device origin plus its ink offset.
            // With no raster nothing was inked, so nothing is painted.
            cairo_identity_matrix(cr);
            double x = m.x0 + drawing.rasterX, y = m.y0 + drawing.rasterY;
            cairo_set_source_surface(cr, drawing.raster, x, y);
            cairo_rectangle(cr, x, y, cairo_image_surface_get_width(drawing.raster),
                            cairo_image_surface_get_height(drawing.raster));
            cairo_fill(cr);
        }
        cairo_restore(cr);
        return;
    }
    // Otherwise the recording is replayed; a changed size stretches it until the next
    // redraw (scale-to-fill).
    double sx = drawing.bounds.size.width > 0 ? bounds.size.width / drawing.bounds.size.width : 1;
    double sy = drawing.bounds.size.height > 0 ? bounds.size.height / drawing.bounds.size.height : 1;
    cairo_scale(cr, sx / drawing.scale, sy / drawing.scale);
    cairo_set_source_surface(cr, drawing.recording, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

void Compositor::drawWithShadow(cairo_t* cr, CALayer& layer, UIView* view, const CGRect& bounds,
                                double opacity) {
    CGSize offset = layer.shadowOffset();
    double sigmaPoints = std::max(0.0, layer.shadowRadius());
    // The margin covers 3σ of blur plus the larger offset component plus a point: σ 10 and offset
    // (0, 4) give 35 on each side.
    double margin = 3 * sigmaPoints + std::max(std::fabs(offset.width), std::fabs(offset.height)) + 1;
    // The area of the layer and its shadow, in device pixels, cut to the clip.
    CGRect area = bounds.insetBy(-margin, -margin);
    // All four corners are mapped so a rotated layer still gets its whole bounding box in device
    // pixels.
    double xs[4] = {area.minX(), area.maxX(), area.minX(), area.maxX()};
    double ys[4] = {area.minY(), area.minY(), area.maxY(), area.maxY()};
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (int i = 0; i < 4; ++i) {
        double x = xs[i], y = ys[i];
        cairo_user_to_device(cr, &x, &y);
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    double cx0, cy0, cx1, cy1;
    // The clip extents are in user space, so they are mapped the same way.
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    double cxs[4] = {cx0, cx1, cx0, cx1}, cys[4] = {cy0, cy0, cy1, cy1};
    double dx0 = 1e300, dy0 = 1e300, dx1 = -1e300, dy1 = -1e300;
    for (int i = 0; i < 4; ++i) {
        double x = cxs[i], y = cys[i];
        cairo_user_to_device(cr, &x, &y);
        dx0 = std::min(dx0, x), dy0 = std::min(dy0, y), dx1 = std::max(dx1, x), dy1 = std::max(dy1, y);
    }
    // The work area is the intersection, widened to whole pixels. It contains the bounds, so an
    // empty area means the layer lies outside the clip, and the body is skipped too.
    int bx = int(std::floor(std::max(x0, dx0))), by = int(std::floor(std::max(y0, dy0)));
    int bw = int(std::ceil(std::min(x1, dx1))) - bx, bh = int(std::ceil(std::min(y1, dy1))) - by;
    if (bw <= 0 || bh <= 0) {
        return;
    }

    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The device deviation is the point deviation times the square root of the matrix's
    // determinant: 10 points at scale 2 give 20 pixels.
    double sigma = sigmaPoints * std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
    // A blurred mask needs no full resolution: it is made at up to a quarter of it and
    // scaled back up smoothly.
    int f = std::clamp(int(sigma / 2), 1, 4);
    // The reduction f is σ/2 held to 1..4, so 20 pixels give 4. The mask is bw/f by bh/f plus two
    // pixels each way.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, bw / f + 2, bh / f + 2);
    cairo_t* cm = cairo_create(mask);
    // The mask's space is device pixels from (bx, by), shrunk by f.
    cairo_scale(cm, 1.0 / f, 1.0 / f);
    cairo_translate(cm, -bx, -by);

    // An opaque background casts the shadow of its shape; anything else casts the
    // shadow of what the layer draws, sublayers included.
    auto background = layer.backgroundColor();
    // For a view, the view's background colour decides, and only while it is not animating; for a
    // bare layer, its background's alpha decides.
    bool opaqueShape = background && background->alpha >= 1 && !view;
    if (view) {
        auto colour = view->backgroundColor();
        opaqueShape = colour && colour->alpha() >= 1 &&
                      !presentation(view, AnimatableProperty::backgroundColor).has_value();
    }
    cairo_surface_t* content = nullptr;
    if (opaqueShape) {
        // Adding the layer's matrix after the mask's own maps the bounds-space shape into mask
        // pixels.
        cairo_transform(cm, &m);
        roundedRect(cm, bounds, layer.cornerRadius(), layer.maskedCorners());
        cairo_fill(cm);
    } else {
        // Otherwise the body is drawn at full resolution in device pixels from (bx, by), and only
        // its alpha reaches the A8 mask. The same surface later serves as the body, so the body is
        // drawn once.
        content = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bw, bh);
        cairo_t* c2 = cairo_create(content);
        cairo_matrix_t shifted = m;
        shifted.x0 -= bx;
        shifted.y0 -= by;
        cairo_set_matrix(c2, &shifted);
        drawBody(c2, layer, view, bounds);
        cairo_destroy(c2);
        cairo_set_source_surface(cm, content, bx, by);
        cairo_paint(cm);
    }
    cairo_destroy(cm);
    // The deviation shrinks with the mask: 20 pixels at f 4 become 5.
    blurAlpha(mask, sigma / f);

    double ox = offset.width, oy = offset.height;
    // The offset becomes a device distance, following the layer's scale and rotation.
    cairo_user_to_device_distance(cr, &ox, &oy);
    CGColor color = *layer.shadowColor();
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue,
                          color.alpha * double(std::clamp(layer.shadowOpacity(), 0.0f, 1.0f)) * opacity);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask);
    cairo_matrix_t pm;
    cairo_matrix_init_scale(&pm, 1.0 / f, 1.0 / f);
    // The pattern maps device point p to mask pixel (p − b − offset)/f. The mask is thus scaled up
    // by f and moved by the offset, and bilinear filtering smooths the steps.
    cairo_matrix_translate(&pm, -(bx + ox), -(by + oy));
    cairo_pattern_set_matrix(pattern, &pm);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    // Only without rotation or skew does the inner rectangle map to an axis-aligned one.
    if (opaqueShape && m.xy == 0 && m.yx == 0) {
        // The shape hides the shadow beneath it: only the band around it is composited
        // (a rectangle inside the rounded shape, whole pixels, leaves a fast clip).
        double inset =
            0.3 * std::min(layer.cornerRadius(), std::min(bounds.size.width, bounds.size.height) / 2);
        // An inset of 0.3r puts the rectangle's corners inside the rounded corners, since 1 − 1/√2
        // ≈ 0.293; radius 20 gives 6. The bounds are then rounded inward to whole pixels.
        CGRect inner = bounds.insetBy(inset, inset);
        double ix0 = inner.minX(), iy0 = inner.minY(), ix1 = inner.maxX(), iy1 = inner.maxY();
        cairo_matrix_transform_point(&m, &ix0, &iy0);
        cairo_matrix_transform_point(&m, &ix1, &iy1);
        double l = std::ceil(std::min(ix0, ix1)), t = std::ceil(std::min(iy0, iy1));
        double r = std::floor(std::max(ix0, ix1)), b = std::floor(std::max(iy0, iy1));
        if (r > l && b > t) {
            cairo_rectangle(cr, bx, by, bw, bh);
            cairo_rectangle(cr, l, t, r - l, b - t);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_clip(cr);
        }
    }
    cairo_mask(cr, pattern);
    cairo_pattern_destroy(pattern);
    // The content surface, already in device pixels, is the body itself, drawn at the layer's
    // opacity.
    if (content) {
        cairo_set_source_surface(cr, content, bx, by);
        cairo_paint_with_alpha(cr, opacity);
    }
    cairo_restore(cr);
    // This runs after the restore, so the band clip and identity matrix are gone and the body
    // draws in the layer's own space.
    if (!content) {
        drawBodyInGroup(cr, layer, view, bounds, opacity);
    }
    cairo_surface_destroy(mask);
    if (content) {
        cairo_surface_destroy(content);
    }
}

} // namespace detail

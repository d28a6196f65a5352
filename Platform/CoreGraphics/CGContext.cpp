/*
 * Implements the platform drawing context on top of a Cairo context. Cairo's own saved state
 * carries the transform, line width and clip, while the parallel `state_` vector carries the fill
 * and stroke colours, the blend mode and an optional alpha mask. saveGState and restoreGState push
 * and pop both stacks together. Drawing either goes straight through Cairo as plain source-over,
 * or through composite, which applies the blend mode and, when clipToMask has set a mask, paints
 * through that mask in device space. Rectangle and image calls copy the caller's path out first
 * and append it back afterwards.
 */
#include <CoreGraphics/CGContext.hpp>

#include <cmath>

namespace {
// Maps each platform blend mode to the Cairo operator of the same meaning; plusLighter becomes
// Cairo's saturating ADD and copy becomes SOURCE.
cairo_operator_t cairoOperator(CGBlendMode mode) {
    switch (mode) {
    case CGBlendMode::normal:
        return CAIRO_OPERATOR_OVER;
    case CGBlendMode::multiply:
        return CAIRO_OPERATOR_MULTIPLY;
    case CGBlendMode::screen:
        return CAIRO_OPERATOR_SCREEN;
    case CGBlendMode::overlay:
        return CAIRO_OPERATOR_OVERLAY;
    case CGBlendMode::darken:
        return CAIRO_OPERATOR_DARKEN;
    case CGBlendMode::lighten:
        return CAIRO_OPERATOR_LIGHTEN;
    case CGBlendMode::colorDodge:
        return CAIRO_OPERATOR_COLOR_DODGE;
    case CGBlendMode::colorBurn:
        return CAIRO_OPERATOR_COLOR_BURN;
    case CGBlendMode::softLight:
        return CAIRO_OPERATOR_SOFT_LIGHT;
    case CGBlendMode::hardLight:
        return CAIRO_OPERATOR_HARD_LIGHT;
    case CGBlendMode::difference:
        return CAIRO_OPERATOR_DIFFERENCE;
    case CGBlendMode::exclusion:
        return CAIRO_OPERATOR_EXCLUSION;
    case CGBlendMode::hue:
        return CAIRO_OPERATOR_HSL_HUE;
    case CGBlendMode::saturation:
        return CAIRO_OPERATOR_HSL_SATURATION;
    case CGBlendMode::color:
        return CAIRO_OPERATOR_HSL_COLOR;
    case CGBlendMode::luminosity:
        return CAIRO_OPERATOR_HSL_LUMINOSITY;
    case CGBlendMode::clear:
        return CAIRO_OPERATOR_CLEAR;
    case CGBlendMode::copy:
        return CAIRO_OPERATOR_SOURCE;
    case CGBlendMode::sourceIn:
        return CAIRO_OPERATOR_IN;
    case CGBlendMode::sourceOut:
        return CAIRO_OPERATOR_OUT;
    case CGBlendMode::sourceAtop:
        return CAIRO_OPERATOR_ATOP;
    case CGBlendMode::destinationOver:
        return CAIRO_OPERATOR_DEST_OVER;
    case CGBlendMode::destinationIn:
        return CAIRO_OPERATOR_DEST_IN;
    case CGBlendMode::destinationOut:
        return CAIRO_OPERATOR_DEST_OUT;
    case CGBlendMode::destinationAtop:
        return CAIRO_OPERATOR_DEST_ATOP;
    case CGBlendMode::exclusiveOr:
        return CAIRO_OPERATOR_XOR;
    case CGBlendMode::plusLighter:
        return CAIRO_OPERATOR_ADD;
    }
    // Reached only for a value outside the enumerators, which then draws as normal.
    return CAIRO_OPERATOR_OVER;
}

void setSource(cairo_t* cr, const CGColor& c) {
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

// Places `image` into `rect` with its first row at maxY (the platform's bitmap
// convention) or at minY (upright).
void setImageSource(cairo_t* cr, const CGRect& rect, const CGImage& image, bool upright) {
    // Standardizing first lets a rectangle with a negative width or height place the image as its
    // positive equivalent would.
    CGRect r = rect.standardized();
    if (upright) {
        cairo_translate(cr, r.origin.x, r.origin.y);
        cairo_scale(cr, r.size.width / double(image.width()), r.size.height / double(image.height()));
    } else {
        // The flipped case maps image row 0 to maxY: for rect (0, 0, 100, 50) and a 200 x 100
        // image, the origin moves to y 50 and the scale is (0.5, -0.5), so image row 100 lands at
        // y 0.
        cairo_translate(cr, r.origin.x, r.origin.y + r.size.height);
        cairo_scale(cr, r.size.width / double(image.width()), -r.size.height / double(image.height()));
    }
    cairo_set_source_surface(cr, image.surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // PAD repeats the edge pixels beyond the image, so filtering at the border does not blend in
    // transparent black.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_new_path(cr);
    // The rectangle is in image pixels under the scaled matrix, so a following fill covers exactly
    // `rect`.
    cairo_rectangle(cr, 0, 0, double(image.width()), double(image.height()));
}
} // namespace

// Each Mask owns one reference to its surface. Saved states share masks through shared_ptr, so the
// surface is released when the last state holding it goes.
CGContext::Mask::~Mask() {
    if (surface) {
        cairo_surface_destroy(surface);
    }
}

// The added reference lets the caller release its own, and the destructor drops ours. state_
// starts with one default State, and restoreGState never pops below it, so state_.back() is always
// valid.
CGContext::CGContext(cairo_t* cr) : cr_(cairo_reference(cr)), state_(1) {
    cairo_set_line_width(cr_, 1.0);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
}

CGContext::CGContext(const CGImage& image) : state_(1) {
    cr_ = cairo_create(image.surface());
    cairo_set_line_width(cr_, 1.0);
}

CGContext::~CGContext() {
    cairo_destroy(cr_);
}

// The copied State starts equal to the current one and shares its Mask until clipToMask replaces
// the mask in the top entry.
void CGContext::saveGState() {
    cairo_save(cr_);
    state_.push_back(state_.back());
}

void CGContext::restoreGState() {
    // An unbalanced restore is ignored, as on the platform.
    if (state_.size() <= 1) {
        return;
    }
    cairo_restore(cr_);
    state_.pop_back();
}

void CGContext::translateBy(CGFloat tx, CGFloat ty) {
    cairo_translate(cr_, tx, ty);
}
void CGContext::scaleBy(CGFloat sx, CGFloat sy) {
    cairo_scale(cr_, sx, sy);
}

// The platform's a, b, c, d, tx, ty line up with Cairo's xx, yx, xy, yy, x0, y0, because both map
// (x, y) to (a x + c y + tx, b x + d y + ty); ctm reads them back in the same order.
void CGContext::concatCTM(const CGAffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(cr_, &m);
}

CGAffineTransform CGContext::ctm() const {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

void CGContext::beginPath() {
    cairo_new_path(cr_);
}
void CGContext::moveTo(CGFloat x, CGFloat y) {
    cairo_move_to(cr_, x, y);
}

void CGContext::addLineTo(CGFloat x, CGFloat y) {
    // Without a current point the platform starts the path here.
    if (!cairo_has_current_point(cr_)) {
        cairo_move_to(cr_, x, y);
        return;
    }
    cairo_line_to(cr_, x, y);
}

void CGContext::closePath() {
    cairo_close_path(cr_);
}

void CGContext::addRect(const CGRect& rect) {
    CGRect r = rect.standardized();
    cairo_rectangle(cr_, r.origin.x, r.origin.y, r.size.width, r.size.height);
}

void CGContext::addEllipseInRect(const CGRect& rect) {
    CGRect r = rect.standardized();
    if (r.isEmpty()) {
        return;
    }
    cairo_save(cr_);
    // Stretches the unit circle to half the width and height. For rect (10, 20, 40, 20) the centre
    // is (30, 30) and the scale is (20, 10). The restore keeps this scale out of the caller's
    // transform, while the arc already added keeps its stretched shape.
    cairo_translate(cr_, r.midX(), r.midY());
    cairo_scale(cr_, r.size.width / 2, r.size.height / 2);
    // A new sub-path keeps the arc from being joined to the previous current point by a straight
    // line.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr_);
    cairo_restore(cr_);
}

bool CGContext::isPathEmpty() const {
    double x0, y0, x1, y1;
    cairo_path_extents(cr_, &x0, &y0, &x1, &y1);
    return !cairo_has_current_point(cr_) && x0 == x1 && y0 == y1;
}

// Without a mask, the paint runs directly under the blend operator. With one, the paint is drawn
// with plain OVER into a temporary group, and only that group is composited onto the target with
// the blend mode, limited by the mask's alpha.
template <class Paint> void CGContext::composite(Paint&& paint) {
    const State& s = state_.back();
    if (!s.mask) {
        cairo_set_operator(cr_, cairoOperator(s.blend));
        paint();
        return;
    }
    cairo_push_group(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    paint();
    cairo_pop_group_to_source(cr_);
    cairo_save(cr_);
    cairo_set_operator(cr_, cairoOperator(s.blend));
    // The mask surface is in device pixels, so the matrix is reset and the mask is placed at its
    // device origin; the save and restore bring back the caller's transform and operator.
    cairo_identity_matrix(cr_);
    cairo_mask_surface(cr_, s.mask->surface, s.mask->x, s.mask->y);
    cairo_restore(cr_);
}

void CGContext::fillCurrentPath() {
    setSource(cr_, state_.back().fill);
    // Plain source-over without a mask is filled directly. Any other blend mode, or a mask, takes
    // the clip-and-paint route below.
    if (state_.back().blend == CGBlendMode::normal && !state_.back().mask) {
        cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
        cairo_fill(cr_);
        return;
    }
    // Blend modes that also act on the destination (copy, source-in, ...) must stay
    // inside the shape, as on the platform, so the shape becomes a clip.
    cairo_save(cr_);
    // Like cairo_fill in the branch above, cairo_clip consumes the current path.
    cairo_clip(cr_);
    composite([this] { cairo_paint(cr_); });
    cairo_restore(cr_);
}

void CGContext::fillPath() {
    fillCurrentPath();
    cairo_new_path(cr_);
}

void CGContext::strokePath() {
    const State& s = state_.back();
    setSource(cr_, s.stroke);
    if (s.blend == CGBlendMode::normal && !s.mask) {
        cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
        cairo_stroke(cr_);
        return;
    }
    cairo_save(cr_);
    // The path is copied out and re-added inside the paint callback, so it is stroked inside
    // whatever group composite pushes. The copy is freed only after composite has run the
    // callback.
    cairo_path_t* path = cairo_copy_path(cr_);
    cairo_new_path(cr_);
    composite([this, path] {
        cairo_append_path(cr_, path);
        cairo_stroke(cr_);
    });
    cairo_path_destroy(path);
    cairo_restore(cr_);
    cairo_new_path(cr_);
}

void CGContext::fillRect(const CGRect& rect) {
    // The rectangle temporarily replaces the caller's path, which is appended back afterwards;
    // strokeRect and clipToRect follow the same pattern.
    cairo_path_t* saved = cairo_copy_path(cr_);
    cairo_new_path(cr_);
    addRect(rect);
    fillCurrentPath();
    cairo_new_path(cr_);
    cairo_append_path(cr_, saved);
    cairo_path_destroy(saved);
}

void CGContext::strokeRect(const CGRect& rect) {
    cairo_path_t* saved = cairo_copy_path(cr_);
    cairo_new_path(cr_);
    addRect(rect);
    strokePath();
    cairo_append_path(cr_, saved);
    cairo_path_destroy(saved);
}

// CLEAR erases to transparent whatever the fill colour, blend mode or mask, since it bypasses
// composite; the restore brings back the operator.
void CGContext::clearRect(const CGRect& rect) {
    cairo_save(cr_);
    cairo_new_path(cr_);
    addRect(rect);
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void CGContext::setFillColor(const CGColor& color) {
    state_.back().fill = color;
}
void CGContext::setStrokeColor(const CGColor& color) {
    state_.back().stroke = color;
}
void CGContext::setLineWidth(CGFloat width) {
    // Negative widths are clamped to 0.
    cairo_set_line_width(cr_, std::max(0.0, width));
}
CGFloat CGContext::lineWidth() const {
    return cairo_get_line_width(cr_);
}
void CGContext::setBlendMode(CGBlendMode mode) {
    state_.back().blend = mode;
}

void CGContext::clipToRect(const CGRect& rect) {
    cairo_path_t* saved = cairo_copy_path(cr_);
    cairo_new_path(cr_);
    addRect(rect);
    cairo_clip(cr_);
    cairo_append_path(cr_, saved);
    cairo_path_destroy(saved);
}

void CGContext::clip() {
    cairo_clip(cr_);
}

bool CGContext::deviceExtents(double& x, double& y, double& w, double& h) const {
    // Image targets span their pixel size from the origin. Recording targets use their bounded
    // extents, with the origin rounded down and the size rounded up. An unbounded recording
    // surface, or any other surface type, yields false, and clipToMask then does nothing.
    cairo_surface_t* target = cairo_get_target(cr_);
    if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
        x = y = 0;
        w = cairo_image_surface_get_width(target);
        h = cairo_image_surface_get_height(target);
        return w > 0 && h > 0;
    }
    if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_RECORDING) {
        cairo_rectangle_t extents;
        if (cairo_recording_surface_get_extents(target, &extents)) {
            x = std::floor(extents.x);
            y = std::floor(extents.y);
            w = std::ceil(extents.width);
            h = std::ceil(extents.height);
            return w > 0 && h > 0;
        }
    }
    return false;
}

void CGContext::clipToMask(const CGRect& rect, const CGImage& mask) {
    double x, y, w, h;
    if (!deviceExtents(x, y, w, h) || rect.isEmpty()) {
        return;
    }
    auto next = std::make_shared<Mask>();
    next->x = x;
    next->y = y;
    // The alpha-only mask covers the whole device area, so it keeps applying per device pixel
    // whatever transform is set later.
    next->surface = cairo_image_surface_create(CAIRO_FORMAT_A8, int(w), int(h));
    cairo_t* m = cairo_create(next->surface);
    cairo_matrix_t ctm;
    cairo_get_matrix(cr_, &ctm);
    // Shifting by the device origin and then applying the current transform maps the image's
    // user-space rectangle onto the mask's pixels.
    cairo_translate(m, -x, -y);
    cairo_transform(m, &ctm);
    setImageSource(m, rect, mask, false);
    cairo_fill(m);
    // With an earlier mask, IN keeps the new alpha only where the old alpha is also set, so
    // successive masks intersect. The old surface is placed by the difference of the two device
    // origins.
    if (auto previous = state_.back().mask) {
        cairo_identity_matrix(m);
        cairo_set_operator(m, CAIRO_OPERATOR_IN);
        cairo_set_source_surface(m, previous->surface, previous->x - x, previous->y - y);
        cairo_paint(m);
    }
    cairo_destroy(m);
    // Only the top State takes the new mask, so restoreGState returns to the earlier one.
    state_.back().mask = std::move(next);
}

CGRect CGContext::clipBoundingBox() const {
    double x0, y0, x1, y1;
    cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

void CGContext::drawImage(const CGRect& rect, const CGImage& image) {
    paintImage(rect, image, false);
}

void CGContext::drawImageUpright(const CGRect& rect, const CGImage& image) {
    paintImage(rect, image, true);
}

// An empty rectangle draws nothing. Otherwise the image is painted through composite, clipped to
// the rectangle, with the caller's path saved and put back around it.
void CGContext::paintImage(const CGRect& rect, const CGImage& image, bool upright) {
    if (rect.isEmpty()) {
        return;
    }
    cairo_path_t* saved = cairo_copy_path(cr_);
    cairo_save(cr_);
    // Clipping to the image's rectangle keeps every blend mode inside it.
    cairo_new_path(cr_);
    addRect(rect);
    cairo_clip(cr_);
    // setImageSource changes the matrix and adds a rectangle. The inner save and restore undo the
    // matrix, and the new path drops the rectangle so that the paint fills the whole clipped area.
    composite([&] {
        cairo_save(cr_);
        setImageSource(cr_, rect, image, upright);
        cairo_new_path(cr_);
        cairo_paint(cr_);
        cairo_restore(cr_);
    });
    cairo_restore(cr_);
    cairo_new_path(cr_);
    cairo_append_path(cr_, saved);
    cairo_path_destroy(saved);
}

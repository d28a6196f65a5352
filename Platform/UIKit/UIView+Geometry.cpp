/*
 * Keeps a view's centre and bounds, which its layer holds, as the model and derives frame changes
 * from them. setFrame and setCenter go through applyGeometry, which moves the layer and reports
 * the frame change for animation. On a size change it also autoresizes subviews and asks for
 * layout. A change made by hand (not by a layout pass) to a frame-placed view, or to a root, also
 * tells the tree's layout system. Point conversion walks the superview chain one step at a time
 * through each layer's anchor point, transform and position, and rectangles convert by their four
 * corners.
 */
#include <UIKit/UIView.hpp>

#include <UIKit/Layout/LayoutSystem.hpp>

#include <algorithm>

// Geometry: frame, bounds, centre and transform, autoresizing of subviews when the size
// changes, and conversion of points and rectangles between views.

namespace {
// Inverts an affine transform through its 2x2 determinant. A transform with determinant zero has
// no inverse and is returned unchanged, which keeps the divisions below defined.
CGAffineTransform inverted(const CGAffineTransform& t) {
    CGFloat det = t.a * t.d - t.b * t.c;
    if (det == 0) {
        return t;
    }
    return {t.d / det,
            -t.b / det,
            -t.c / det,
            t.a / det,
            (t.c * t.ty - t.d * t.tx) / det,
            (t.b * t.tx - t.a * t.ty) / det};
}
} // namespace

void UIView::setFrame(const CGRect& frame) {
    // Standardizing turns a negative width or height positive, so the size passed on is never
    // negative; e.g. (10, 10, -4, 6) becomes (6, 10, 4, 6) with centre (8, 13).
    CGRect r = frame.standardized();
    applyGeometry({r.midX(), r.midY()}, r.size, false);
}

void UIView::setCenter(const CGPoint& center) {
    applyGeometry(center, bounds().size, false);
}

void UIView::setBounds(const CGRect& bounds) {
    // The untransformed frame is read before and after, so the animation system sees the frame the
    // new bounds imply. An origin-only change still reports but skips autoresizing and layout.
    CGRect oldFrame = detail::untransformedFrame(*this);
    CGSize oldSize = layer_->bounds().size;
    layer_->setBounds(bounds);
    report(detail::AnimatableProperty::frame, oldFrame, detail::untransformedFrame(*this));
    if (!(oldSize == layer_->bounds().size)) {
        sizeChanged(oldSize);
        // Only a frame-placed view, or a root, tells the layout system; a constraint-placed view's
        // size comes from layout itself.
        if (translatesAutoresizingMask_ || superview_.expired()) {
            geometryOfTreeChanged();
        }
    }
}

void UIView::applyGeometry(const CGPoint& center, const CGSize& size, bool fromLayout) {
    CGRect oldFrame = detail::untransformedFrame(*this);
    CGSize oldSize = layer_->bounds().size;
    // Both the position and the size change fall between the two frame reads, so one frame change
    // is reported for the pair.
    layer_->setPosition(center);
    layer_->setBounds({layer_->bounds().origin, size});
    CGRect newFrame = detail::untransformedFrame(*this);
    // A layout pass that leaves a frame as it was animates nothing.
    if (!fromLayout || !(oldFrame == newFrame)) {
        report(detail::AnimatableProperty::frame, oldFrame, newFrame);
    }
    if (!(oldSize == size)) {
        sizeChanged(oldSize);
    }
    // A frame set by a layout pass is not reported back to the layout system that computed it.
    if (!fromLayout && (translatesAutoresizingMask_ || superview_.expired()) && !(oldFrame == newFrame)) {
        geometryOfTreeChanged();
    }
}

void UIView::sizeChanged(const CGSize& oldSize) {
    // Subviews are autoresized from the old size before layout is requested, so a later
    // layoutSubviews sees their new frames.
    autoresizeSubviews(oldSize);
    setNeedsLayout();
    if (contentMode_ == UIViewContentMode::redraw) {
        setNeedsDisplay();
    }
}

void UIView::autoresizeSubviews(const CGSize& oldSize) {
    CGSize newSize = bounds().size;
    // The change on one axis is shared by the flexible parts (margin before, size,
    // margin after) in proportion to their lengths, or equally when all are zero.
    auto distribute = [](CGFloat delta, CGFloat before, CGFloat length, CGFloat after, bool flexBefore,
                         bool flexLength, bool flexAfter, CGFloat& outBefore, CGFloat& outLength) {
        // Only flexible parts count towards the sum. The caller enters only when the axis has at
        // least one flexible part, so count is at least 1 whenever sum is 0.
        CGFloat parts[3] = {flexBefore ? before : 0, flexLength ? length : 0, flexAfter ? after : 0};
        bool flex[3] = {flexBefore, flexLength, flexAfter};
        int count = int(flexBefore) + int(flexLength) + int(flexAfter);
        CGFloat sum = parts[0] + parts[1] + parts[2];
        CGFloat share[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            if (flex[i]) {
                // Example: left and right margins flexible, x 10, right margin 30, width grows by
                // 40. The sum is 40, so the left margin gets 10 and x becomes 20 while the width
                // stays. The after-margin's share is not written back, since it follows from x and
                // width.
                share[i] = sum > 0 ? delta * parts[i] / sum : delta / count;
            }
        }
        outBefore = before + share[0];
        outLength = length + share[1];
    };
    for (const auto& sub : subviews_) {
        unsigned mask = sub->autoresizingMask_;
        // Views placed by constraints, and views with no mask, keep their frames.
        if (mask == UIViewAutoresizingNone || !sub->translatesAutoresizingMask_) {
            continue;
        }
        CGRect f = detail::untransformedFrame(*sub);
        CGFloat x = f.origin.x, w = f.size.width, y = f.origin.y, h = f.size.height;
        CGFloat dx = newSize.width - oldSize.width, dy = newSize.height - oldSize.height;
        if (dx != 0 && (mask & (UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth |
                                UIViewAutoresizingFlexibleRightMargin))) {
            distribute(dx, f.origin.x, f.size.width, oldSize.width - f.maxX(),
                       mask & UIViewAutoresizingFlexibleLeftMargin, mask & UIViewAutoresizingFlexibleWidth,
                       mask & UIViewAutoresizingFlexibleRightMargin, x, w);
        }
        if (dy != 0 && (mask & (UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleHeight |
                                UIViewAutoresizingFlexibleBottomMargin))) {
            distribute(dy, f.origin.y, f.size.height, oldSize.height - f.maxY(),
                       mask & UIViewAutoresizingFlexibleTopMargin, mask & UIViewAutoresizingFlexibleHeight,
                       mask & UIViewAutoresizingFlexibleBottomMargin, y, h);
        }
        // Sizes clamp at zero because a shrinking superview can push a flexible size negative.
        // setFrame then autoresizes each subview's own subviews in turn.
        sub->setFrame({x, y, std::max(0.0, w), std::max(0.0, h)});
    }
}

void UIView::setTransform(const CGAffineTransform& transform) {
    CGAffineTransform old = layer_->affineTransform();
    layer_->setAffineTransform(transform);
    // Bounds are untouched, so no autoresizing or layout follows a transform change.
    report(detail::AnimatableProperty::transform, old, transform);
}

CGPoint UIView::pointToSuperview(CGPoint p) const {
    const CALayer& layer = *layer_;
    CGRect b = layer.bounds();
    // The point is offset from the anchor point so the transform pivots about it. Example: bounds
    // (0, 0, 100, 50), anchor (0.5, 0.5), position (200, 100) and identity: (0, 0) becomes (-50,
    // -25), then (150, 75).
    CGPoint local{p.x - b.origin.x - layer.anchorPoint().x * b.size.width,
                  p.y - b.origin.y - layer.anchorPoint().y * b.size.height};
    CGPoint t = layer.affineTransform().apply(local);
    return {t.x + layer.position().x, t.y + layer.position().y};
}

CGPoint UIView::pointFromSuperview(CGPoint p) const {
    const CALayer& layer = *layer_;
    CGRect b = layer.bounds();
    // Reverses pointToSuperview step by step: it subtracts the position, undoes the transform,
    // then adds back the anchor offset and bounds origin.
    CGPoint local =
        inverted(layer.affineTransform()).apply({p.x - layer.position().x, p.y - layer.position().y});
    return {local.x + b.origin.x + layer.anchorPoint().x * b.size.width,
            local.y + b.origin.y + layer.anchorPoint().y * b.size.height};
}

CGPoint UIView::convertPointToView(const CGPoint& point, const UIView* view) const {
    CGPoint p = point;
    // Climbs until it reaches `view` or the root; the root has no step of its own, so p ends in
    // root coordinates when `view` is not an ancestor.
    for (const UIView* v = this; v && v != view; v = v->superview_.lock().get()) {
        if (v->superview_.expired()) {
            break;
        }
        p = v->pointToSuperview(p);
    }
    // When `view` is an ancestor, the loop stopped there and p is already in its coordinates.
    // Otherwise p is in root coordinates and is carried down to `view`.
    if (!view || isDescendantOfView(view)) {
        return p;
    }
    return view->convertPointFromView(p, nullptr);
}

CGPoint UIView::convertPointFromView(const CGPoint& point, const UIView* view) const {
    // Lifts the point into root coordinates, then applies each step from the root down to this
    // view. That is why the chain, gathered bottom-up, is walked in reverse.
    CGPoint p = view ? view->convertPointToView(point, nullptr) : point;
    std::vector<const UIView*> chain;
    // The root is left out, since its coordinates are where the walk starts.
    for (const UIView* v = this; v && !v->superview_.expired(); v = v->superview_.lock().get()) {
        chain.push_back(v);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        p = (*it)->pointFromSuperview(p);
    }
    return p;
}

CGRect UIView::convertRectToView(const CGRect& rect, const UIView* view) const {
    CGRect r = rect.standardized();
    CGPoint corners[4] = {
        {r.minX(), r.minY()}, {r.maxX(), r.minY()}, {r.minX(), r.maxY()}, {r.maxX(), r.maxY()}};
    // Under a transform the converted corners may not form an axis-aligned rectangle, so their
    // bounding box is returned; a 10 by 20 rectangle rotated 90 degrees comes back 20 by 10.
    CGFloat x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (CGPoint c : corners) {
        CGPoint p = convertPointToView(c, view);
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

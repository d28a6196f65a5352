/*
 * Derives a layer's frame from its bounds size, anchor point, position and transform, and keeps
 * the sublayer tree. A parent owns its children by shared pointer, and each child points back
 * weakly. Inserting a layer always detaches it from its old superlayer first.
 */
#include <QuartzCore/CALayer.hpp>

#include <algorithm>

CGRect CALayer::frame() const {
    CGSize size = bounds_.standardized().size;
    // Bounds size 100×40 with anchor (0.5, 0.5) gives local (-50, -20, 100, 40); at position (200,
    // 100) the frame is (150, 80, 100, 40).
    CGRect local{-anchorPoint_.x * size.width, -anchorPoint_.y * size.height, size.width, size.height};
    if (transform_.isIdentity()) {
        return local.offsetBy(position_.x, position_.y);
    }
    // The rectangle that the turned layer covers.
    CGPoint corners[4] = {{local.minX(), local.minY()},
                          {local.maxX(), local.minY()},
                          {local.minX(), local.maxY()},
                          {local.maxX(), local.maxY()}};
    // The frame is the box around the four transformed corners, so a quarter turn of that 100×40
    // layer covers 40×100.
    CGFloat x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (CGPoint c : corners) {
        CGPoint p = transform_.apply(c);
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return {x0 + position_.x, y0 + position_.y, x1 - x0, y1 - y0};
}

void CALayer::setFrame(const CGRect& frame) {
    // With a transform in place the frame is taken as the untransformed rectangle, which
    // keeps the transform about the new centre.
    CGRect r = frame.standardized();
    bounds_.size = r.size;
    position_ = {r.origin.x + anchorPoint_.x * r.size.width, r.origin.y + anchorPoint_.y * r.size.height};
}

void CALayer::setBounds(const CGRect& bounds) {
    bounds_ = bounds;
}

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer) {
    insertSublayer(layer, sublayers_.size());
}

void CALayer::insertSublayer(const std::shared_ptr<CALayer>& layer, std::size_t index) {
    if (!layer || layer.get() == this) {
        return;
    }
    // `layer` may be a reference into the old superlayer's list, which removeFromSuperlayer
    // erases; the copy keeps it valid and alive.
    auto keep = layer;
    keep->removeFromSuperlayer();
    index = std::min(index, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + std::ptrdiff_t(index), keep);
    keep->superlayer_ = sharedAs<CALayer>();
}

void CALayer::removeFromSuperlayer() {
    auto parent = superlayer_.lock();
    if (!parent) {
        return;
    }
    // The superlayer may hold the only reference.
    auto self = shared_from_this();
    auto& list = parent->sublayers_;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& l) { return l.get() == this; }),
               list.end());
    superlayer_.reset();
}

void CALayer::drawInContext(CGContext&) {}

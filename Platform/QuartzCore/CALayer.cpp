#include <QuartzCore/CALayer.hpp>

#include <algorithm>

CGRect CALayer::frame() const { return frame_; }

void CALayer::setFrame(const CGRect& frame) {
    frame_ = frame;
    bounds_.size = frame.standardized().size;
}

CGRect CALayer::bounds() const { return bounds_; }

void CALayer::setBounds(const CGRect& bounds) {
    bounds_ = bounds;
    frame_.size = bounds.standardized().size;
}

std::vector<std::shared_ptr<CALayer>> CALayer::sublayers() const { return sublayers_; }

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer) {
    if (!layer || layer.get() == this) {
        return;
    }
    layer->removeFromSuperlayer();
    sublayers_.push_back(layer);
    layer->superlayer_ = sharedAs<CALayer>();
}

void CALayer::removeFromSuperlayer() {
    auto parent = superlayer_.lock();
    if (!parent) {
        return;
    }
    auto& list = parent->sublayers_;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& l) { return l.get() == this; }),
               list.end());
    superlayer_.reset();
}

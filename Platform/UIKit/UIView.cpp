/*
 * Builds a view around its own layer, for which it is the delegate, and holds the appearance
 * state: alpha, background colour and tint. Setters update the layer or field first, then pass old
 * and new values to the animation center through report. report does nothing until a shared_ptr
 * owns the view. Tint is looked up the superview chain, and a tint change is pushed down to each
 * subview that shows the inherited tint.
 */
#include <UIKit/UIView.hpp>

#include <UIKit/Animation/AnimationCenter.hpp>
#include <UIKit/Rendering/ViewDrawing.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

// Construction, description and appearance. The other concerns of UIView live beside
// this file: UIView+Hierarchy, +Geometry, +Layout, +HitTesting, +Drawing, +Animations.

UIView::UIView() : layer_(CALayer::make()) {
    layer_->setDelegate(this);
    // Views that draw are drawn when first displayed.
    layer_->setNeedsDisplay();
}

UIView::~UIView() {
    // The shared layer may outlive the view, so its delegate is cleared, but only while it still
    // points here.
    if (layer_->delegate() == this) {
        layer_->setDelegate(nullptr);
    }
}

void UIView::initWithFrame(const CGRect& frame) {
    setFrame(frame);
}

bool UIView::initWithCoder(NSCoder& coder) {
    if (!coder.decodes()) {
        return false;
    }
    setFrame(coder.archivedFrame());
    return true;
}

std::string UIView::className() const {
    // Views made through construct carry the requested type's name; otherwise the dynamic type is
    // demangled.
    return typeName_.empty() ? detail::demangledName(typeid(*this).name()) : typeName_;
}

std::string UIView::description() const {
    char buffer[160];
    CGRect f = frame();
    std::snprintf(buffer, sizeof buffer, ": %p; frame = (%g %g; %g %g)>", static_cast<const void*>(this),
                  f.origin.x, f.origin.y, f.size.width, f.size.height);
    return "<" + className() + buffer;
}

void UIView::report(detail::AnimatableProperty property, const detail::AnimatableValue& from,
                    const detail::AnimatableValue& to) {
    // During construction nothing can animate yet.
    auto self = weak_from_this().lock();
    if (!self) {
        return;
    }
    detail::AnimationCenter::shared().recordChange(self, property, from, to);
}

void UIView::setAlpha(CGFloat alpha) {
    CGFloat old = alpha_;
    alpha_ = alpha;
    // alpha_ keeps the value as given and only the layer opacity is clamped, so setAlpha(1.5)
    // leaves alpha() at 1.5.
    layer_->setOpacity(float(std::clamp(alpha, 0.0, 1.0)));
    report(detail::AnimatableProperty::alpha, old, alpha);
}

std::shared_ptr<UIColor> UIView::backgroundColor() const {
    const auto& layerColor = layer_->backgroundColor();
    if (!layerColor) {
        return nullptr;
    }
    // The colour object that was set is returned while the layer still shows it; a colour put on
    // the layer directly is wrapped anew.
    if (backgroundColor_ && backgroundColor_->CGColor() == *layerColor) {
        return backgroundColor_;
    }
    return UIColor::colorWithCGColor(*layerColor);
}

void UIView::setBackgroundColor(const std::shared_ptr<UIColor>& color) {
    // The old value is read through the getter, so a colour set directly on the layer counts as
    // the starting colour.
    auto old = backgroundColor();
    backgroundColor_ = color;
    layer_->setBackgroundColor(color ? std::optional<CGColor>(color->CGColor()) : std::nullopt);
    report(detail::AnimatableProperty::backgroundColor, old, color);
}

std::shared_ptr<UIColor> UIView::tintColor() const {
    for (const UIView* v = this; v; v = v->superview_.lock().get()) {
        if (v->tintColor_) {
            return v->tintColor_;
        }
    }
    return UIColor::systemBlueColor();
}

void UIView::setTintColor(const std::shared_ptr<UIColor>& color) {
    tintColor_ = color;
    notifyTintChange();
}

void UIView::notifyTintChange() {
    tintColorDidChange();
    for (const auto& sub : subviews()) {
        // A subview with its own tint sees no change, so it and its subtree are skipped.
        if (!sub->tintColor_) {
            sub->notifyTintChange();
        }
    }
}

CGFloat UIView::presentationAlpha() const {
    if (auto value =
            detail::AnimationCenter::shared().presentationValue(this, detail::AnimatableProperty::alpha)) {
        // Only a double presentation value counts as alpha; any other kind falls back to the model
        // value.
        if (auto* alpha = std::get_if<double>(&*value)) {
            return *alpha;
        }
    }
    return alpha_;
}

std::shared_ptr<UIResponder> UIView::nextResponder() const {
    // A live view controller comes before the superview in the responder chain.
    if (auto controller = viewController_.lock()) {
        return controller;
    }
    return superview_.lock();
}

/*
 * Keeps the view's effect and reports each change to the animation system as a blur amount, 1 with
 * an effect and 0 without; `makeWithEffect` sets the field directly, so nothing is recorded.
 */
#include <UIKit/UIVisualEffectView.hpp>

#include <UIKit/Animation/AnimationCenter.hpp>

namespace {
double amountOf(const std::shared_ptr<UIVisualEffect>& effect) {
    return effect ? 1.0 : 0.0;
}
} // namespace

std::shared_ptr<UIVisualEffectView>
UIVisualEffectView::makeWithEffect(const std::shared_ptr<UIVisualEffect>& effect) {
    auto view = make();
    view->effect_ = effect;
    return view;
}

void UIVisualEffectView::setEffect(const std::shared_ptr<UIVisualEffect>& effect) {
    // The old amount is read before the field is replaced.
    const double old = amountOf(effect_);
    effect_ = effect;
    detail::AnimationCenter::shared().recordChange(shared_from_this(), detail::AnimatableProperty::effect,
                                                   old, amountOf(effect_));
}

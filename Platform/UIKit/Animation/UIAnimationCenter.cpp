#include <UIKit/UIAnimationCenter.hpp>

// Placeholder until the animation system lands: changes apply at once.

UIAnimationCenter& UIAnimationCenter::shared() {
    static UIAnimationCenter center;
    return center;
}

void UIAnimationCenter::recordChange(const std::shared_ptr<NSObject>&, UIAnimatableProperty, const UIAnimatableValue&,
                                     const UIAnimatableValue&) {}

std::optional<UIAnimatableValue> UIAnimationCenter::presentationValue(const NSObject*, UIAnimatableProperty) const {
    return std::nullopt;
}

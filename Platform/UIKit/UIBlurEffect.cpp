/*
 * Creates a fresh effect on every call through the private constructor.
 */
#include <UIKit/UIBlurEffect.hpp>

std::shared_ptr<UIBlurEffect> UIBlurEffect::effectWithStyle(UIBlurEffectStyle style) {
    return std::shared_ptr<UIBlurEffect>(new UIBlurEffect(style));
}

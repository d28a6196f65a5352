#pragma once

#include <UIKit/UIVisualEffect.hpp>

#include <memory>

// The look of a blur; raw values as on the platform. Only the light blur is offered.
enum class UIBlurEffectStyle { light = 1 };

// Blurs what lies beneath a visual-effect view and lays a veil of the style's colour
// over it. A new effect is made for each request; effects compare by identity. Any
// thread.
class UIBlurEffect final : public UIVisualEffect {
public:
    static std::shared_ptr<UIBlurEffect> effectWithStyle(UIBlurEffectStyle style);

    UIBlurEffectStyle style() const { return style_; }

private:
    explicit UIBlurEffect(UIBlurEffectStyle style) : style_(style) {}

    const UIBlurEffectStyle style_;
};

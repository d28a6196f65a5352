#pragma once

#include <Foundation/NSObject.hpp>
#include <UIKit/UIAnimationCenter.hpp>

#include <memory>

// Stands in for a view: keeps model values and reports every change to the animation
// center as views do, after the model value changed.
class FakeAnimatedView : public NSObject {
public:
    static std::shared_ptr<FakeAnimatedView> make() {
        // The constructor is private so that each instance is owned by a shared_ptr, which set
        // needs because it calls shared_from_this().
        return std::shared_ptr<FakeAnimatedView>(new FakeAnimatedView());
    }

    double alpha() const { return alpha_; }
    void setAlpha(double alpha) { set(alpha_, alpha, UIAnimatableProperty::alpha); }
    CGRect frame() const { return frame_; }
    void setFrame(const CGRect& frame) { set(frame_, frame, UIAnimatableProperty::frame); }
    CGAffineTransform transform() const { return transform_; }
    void setTransform(const CGAffineTransform& transform) {
        set(transform_, transform, UIAnimatableProperty::transform);
    }
    UIColorRef backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(UIColorRef color) {
        set(backgroundColor_, std::move(color), UIAnimatableProperty::backgroundColor);
    }
    double effect() const { return effect_; }
    void setEffect(double effect) { set(effect_, effect, UIAnimatableProperty::effect); }

    // The value on screen: the running animation's, else the model value.
    template <class T> T presented(UIAnimatableProperty property, const T& model) const {
        auto value = UIAnimationCenter::shared().presentationValue(this, property);
        // std::get<T> throws if the center's value holds a different kind than T.
        return value ? std::get<T>(*value) : model;
    }
    double presentedAlpha() const { return presented(UIAnimatableProperty::alpha, alpha_); }
    CGRect presentedFrame() const { return presented(UIAnimatableProperty::frame, frame_); }
    double presentedEffect() const { return presented(UIAnimatableProperty::effect, effect_); }

private:
    FakeAnimatedView() = default;

    template <class T> void set(T& field, T value, UIAnimatableProperty property) {
        // The old value is kept before the field is overwritten so that the center receives both.
        T old = field;
        field = value;
        UIAnimationCenter::shared().recordChange(shared_from_this(), property, old, value);
    }

    // Model defaults: alpha starts at 1 and effect at 0.
    double alpha_ = 1;
    CGRect frame_{};
    CGAffineTransform transform_{};
    UIColorRef backgroundColor_;
    double effect_ = 0;
};

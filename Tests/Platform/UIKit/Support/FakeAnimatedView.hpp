/*
 * Gives tests a view-like object with five animatable properties that can be set and read back.
 * Each setter stores the new model value and then passes the old and new values to the shared
 * animation center. The presented accessors ask that center what it currently shows for this
 * object and fall back to the stored model value, so a test can compare model and on-screen values
 * during an animation. Because set passes shared_from_this(), an instance must be owned by a
 * shared_ptr, and the private constructor leaves make as the only way to get one.
 */
#pragma once

#include <Foundation/NSObject.hpp>
#include <UIKit/Animation/AnimationCenter.hpp>

#include <memory>

// Stands in for a view: keeps model values and reports every change to the animation
// center as views do, after the model value changed.
class FakeAnimatedView : public NSObject {
public:
    static std::shared_ptr<FakeAnimatedView> make() {
        return std::shared_ptr<FakeAnimatedView>(new FakeAnimatedView());
    }

    double alpha() const { return alpha_; }
    void setAlpha(double alpha) { set(alpha_, alpha, detail::AnimatableProperty::alpha); }
    CGRect frame() const { return frame_; }
    void setFrame(const CGRect& frame) { set(frame_, frame, detail::AnimatableProperty::frame); }
    CGAffineTransform transform() const { return transform_; }
    void setTransform(const CGAffineTransform& transform) {
        set(transform_, transform, detail::AnimatableProperty::transform);
    }
    UIColorRef backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(UIColorRef color) {
        set(backgroundColor_, std::move(color), detail::AnimatableProperty::backgroundColor);
    }
    double effect() const { return effect_; }
    void setEffect(double effect) { set(effect_, effect, detail::AnimatableProperty::effect); }

    // The value on screen: the running animation's, else the model value.
    template <class T> T presented(detail::AnimatableProperty property, const T& model) const {
        // T must be the alternative the center stores for this property. Otherwise std::get throws
        // std::bad_variant_access rather than returning the model value.
        auto value = detail::AnimationCenter::shared().presentationValue(this, property);
        return value ? std::get<T>(*value) : model;
    }
    double presentedAlpha() const { return presented(detail::AnimatableProperty::alpha, alpha_); }
    CGRect presentedFrame() const { return presented(detail::AnimatableProperty::frame, frame_); }
    double presentedEffect() const { return presented(detail::AnimatableProperty::effect, effect_); }

private:
    FakeAnimatedView() = default;

    template <class T> void set(T& field, T value, detail::AnimatableProperty property) {
        // The old value is copied before the assignment so the center receives both ends of the
        // change, and it is told only after the field already holds the new value.
        T old = field;
        field = value;
        detail::AnimationCenter::shared().recordChange(shared_from_this(), property, old, value);
    }

    // A fresh view starts fully opaque, with no effect and zeroed frame and transform.
    double alpha_ = 1;
    CGRect frame_{};
    CGAffineTransform transform_{};
    UIColorRef backgroundColor_;
    double effect_ = 0;
};

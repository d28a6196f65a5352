#pragma once

#include <Foundation/NSObject.hpp>
#include <UIKit/UIViewAnimationTypes.hpp>

#include <memory>
#include <optional>

// Bridge between the views and the animation system. Views report every change of an
// animatable property here, after the model value changed; when the change happens
// inside an animation block the animation system records it and later answers the
// on-screen (presentation) value for the renderer.
class UIAnimationCenter {
public:
    static UIAnimationCenter& shared();

    void recordChange(const std::shared_ptr<NSObject>& target, UIAnimatableProperty property,
                      const UIAnimatableValue& from, const UIAnimatableValue& to);
    // The value on screen now, when an animation of that property is running.
    std::optional<UIAnimatableValue> presentationValue(const NSObject* target, UIAnimatableProperty property) const;
};

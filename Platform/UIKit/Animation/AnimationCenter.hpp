#pragma once

#include <Foundation/NSObject.hpp>
#include <UIKit/Animation/AnimatableValue.hpp>
#include <UIKit/Animation/AnimationGroup.hpp>

#include <functional>
#include <memory>
#include <optional>

class AnimationCenterTestApi;

namespace detail {

struct AnimationState;

// Bridge between the views and the animation system. Views report every change of an
// animatable property here, after the model value changed; when the change happens
// inside an animation block the animation system records it and later answers the
// on-screen (presentation) value for the renderer.
//
// Model: every animation block (UIView's statics, a property animator's animations) makes
// one group. Changes reported while the block runs become animations of that group, one
// per target and property, from the value on screen to the new model value; the group's
// completion runs on the main loop at the group's end (delay + duration, doubled with
// autoreverse), with finished = false when any of its animations was removed before then.
// See docs/Animations.md for the removal rules.
//
// Animations belong to the clock of the main run loop: installing another clock drops
// them all, with their completions. Blocks run on the thread that calls; the recorded
// state is guarded, and completions run on the main thread.
class AnimationCenter {
public:
    using AnimationId = detail::AnimationId;
    using GroupId = AnimationGroupId;
    // How an animation block animates.
    using BlockParameters = AnimationBlockParameters;

    static AnimationCenter& shared();

    void recordChange(const std::shared_ptr<NSObject>& target, AnimatableProperty property,
                      const AnimatableValue& from, const AnimatableValue& to);
    // The value on screen now, when an animation of that property is running.
    std::optional<AnimatableValue> presentationValue(const NSObject* target,
                                                     AnimatableProperty property) const;

    // Animation blocks, for UIView's statics and UIViewPropertyAnimator.

    // Runs `animations` at once as the block of a new group starting now, and schedules
    // `completion` (may be empty) for the group's end. Returns the group.
    GroupId runAnimationBlock(const BlockParameters& parameters, const std::function<void()>& animations,
                              std::function<void(bool)> completion);
    // Inside a keyframe block: runs `animations` with its changes timed from
    // `relativeStart` for `relativeDuration` (fractions of the keyframe duration).
    // Elsewhere the block runs as if called directly.
    void runKeyframe(double relativeStart, double relativeDuration, const std::function<void()>& animations);
    // Runs `actions` with its changes applied without animation, also inside a block.
    void runWithoutAnimation(const std::function<void()>& actions);
    // Runs `animations` at once without animating its changes (the transition shows them)
    // and keeps a running transition of `view` until `duration` has passed; then calls
    // `completion`.
    GroupId runTransition(const std::shared_ptr<NSObject>& view, double duration, unsigned options,
                          const std::function<void()>& animations, std::function<void(bool)> completion);
    // Removes the group's animations and drops its completion without calling it.
    void cancelGroup(GroupId group);
    // True while any group has not reached its end on the clock (delays and endless
    // repeats included): what is on screen may change with time alone.
    bool hasRunningAnimations() const;

    ~AnimationCenter();

private:
    friend class ::AnimationCenterTestApi;

    AnimationCenter();

    std::unique_ptr<AnimationState> state_;
};

} // namespace detail

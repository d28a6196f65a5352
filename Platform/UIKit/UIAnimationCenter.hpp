#pragma once

#include <Foundation/NSObject.hpp>
#include <UIKit/UIViewAnimationTypes.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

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
class UIAnimationCenter {
public:
    using AnimationId = std::uint64_t;
    using GroupId = std::uint64_t;

    // What a running animation shows; for tests and diagnostics.
    struct RunningAnimation {
        AnimationId id = 0;
        GroupId group = 0;
        std::weak_ptr<NSObject> target;
        UIAnimatableProperty property{};
        UIAnimatableValue from;
        UIAnimatableValue to;
        double start = 0;    // clock time at which the change begins (after the delay)
        double duration = 0; // one pass; autoreverse adds a second pass back
        UIViewAnimationCurve curve{};
        unsigned options = 0; // view or keyframe option bits as given
        bool keyframes = false;
    };

    struct RunningTransition {
        GroupId group = 0;
        std::weak_ptr<NSObject> view;
        unsigned options = 0;
        double start = 0;
        double duration = 0;
    };

    // How an animation block animates.
    struct BlockParameters {
        double duration = 0;
        double delay = 0;
        unsigned options = 0; // curve bits, autoreverse and repeat are read; the rest recorded
        bool keyframes = false;
    };

    static UIAnimationCenter& shared();

    void recordChange(const std::shared_ptr<NSObject>& target, UIAnimatableProperty property,
                      const UIAnimatableValue& from, const UIAnimatableValue& to);
    // The value on screen now, when an animation of that property is running.
    std::optional<UIAnimatableValue> presentationValue(const NSObject* target,
                                                       UIAnimatableProperty property) const;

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
    // True while the calling thread runs an animation block whose changes animate.
    bool isAnimating() const;

    // Test hooks.

    // In the order they were started.
    std::vector<RunningAnimation> runningAnimations() const;
    std::vector<RunningAnimation> runningAnimations(const NSObject* target) const;
    std::vector<RunningTransition> runningTransitions() const;
    // Removes the animation now; its group reports finished = false. Returns whether it ran.
    bool finishUnfinished(AnimationId animation);
    // Removes every animation and transition of `target`, as the platform does when a view
    // leaves the screen; their groups report finished = false.
    void removeAllAnimations(const NSObject* target);
    // Completions scheduled and not yet run (animation blocks and transitions).
    std::size_t pendingCompletions() const;

    ~UIAnimationCenter();

private:
    UIAnimationCenter();
    struct State;
    std::unique_ptr<State> state_;
};

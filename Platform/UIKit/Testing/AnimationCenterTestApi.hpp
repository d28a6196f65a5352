#pragma once

#include <Foundation/NSObject.hpp>
#include <UIKit/Animation/AnimationCenter.hpp>

#include <cstddef>
#include <memory>
#include <vector>

// What tests read and do to the animation centre (detail::AnimationCenter::shared()):
// list the running animations and transitions, end an animation unfinished, count the
// completions still to come. Main thread, like the animations themselves.
class AnimationCenterTestApi {
public:
    using AnimationId = detail::AnimationCenter::AnimationId;
    using GroupId = detail::AnimationCenter::GroupId;

    // What a running animation shows.
    struct RunningAnimation {
        AnimationId id = 0;
        GroupId group = 0;
        std::weak_ptr<NSObject> target;
        detail::AnimatableProperty property{};
        detail::AnimatableValue from;
        detail::AnimatableValue to;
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

    // In the order they were started.
    static std::vector<RunningAnimation> runningAnimations();
    static std::vector<RunningAnimation> runningAnimations(const NSObject* target);
    static std::vector<RunningTransition> runningTransitions();
    // Removes the animation now; its group reports finished = false. Returns whether it ran.
    static bool finishUnfinished(AnimationId animation);
    // Removes every animation and transition of `target`, as the platform does when a view
    // leaves the screen; their groups report finished = false.
    static void removeAllAnimations(const NSObject* target);
    // Completions scheduled and not yet run (animation blocks and transitions).
    static std::size_t pendingCompletions();

private:
    static detail::AnimationState& state();
};

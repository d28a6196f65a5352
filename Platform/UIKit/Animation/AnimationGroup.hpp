#pragma once

#include <Dispatch/RunLoop.hpp>
#include <Foundation/NSObject.hpp>
#include <UIKit/Animation/AnimatableValue.hpp>
#include <UIKit/Animation/TimingCurve.hpp>
#include <UIKit/UIViewAnimationOptions.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace detail {

using AnimationId = std::uint64_t;
using AnimationGroupId = std::uint64_t;

// How an animation block animates.
struct AnimationBlockParameters {
    double duration = 0;
    double delay = 0;
    unsigned options = 0; // curve bits, autoreverse and repeat are read; the rest recorded
    bool keyframes = false;
};

// Part of a keyframe path: the change reaches `to` between `start` and `end`, fractions
// of the group's duration. A plain animation is one segment from 0 to 1.
struct AnimationSegment {
    double start;
    double end;
    AnimatableValue to;
};

// One animation: a target's property moving from `from` along its segments to `to`.
struct AnimationRecord {
    AnimationId id;
    AnimationGroupId group;
    std::weak_ptr<NSObject> target;
    AnimatableProperty property;
    AnimatableValue from;
    AnimatableValue to;
    std::vector<AnimationSegment> segments; // ordered by start

    // True when the animation shows nothing: every value it passes is its start value.
    bool isFlat() const {
        return equalValues(from, to) && std::all_of(segments.begin(), segments.end(),
                                                    [&](const auto& s) { return equalValues(from, s.to); });
    }

    // Moves the whole path by the model's change from `modelFrom` to `modelTo`, so the
    // animation keeps playing on top of the new model value.
    void shift(const AnimatableValue& modelFrom, const AnimatableValue& modelTo) {
        from = shiftValue(from, modelFrom, modelTo);
        to = shiftValue(to, modelFrom, modelTo);
        for (auto& segment : segments) {
            segment.to = shiftValue(segment.to, modelFrom, modelTo);
        }
    }
};

// What one animation block (or transition) made: its timing, its completion, and how
// many of its animations are still shown. The group ends at delay + duration from the
// call (twice the duration with autoreverse); a repeating group ends only once none of
// its animations is left.
struct AnimationGroup {
    AnimationGroupId id = 0;
    double begin = 0; // clock time of the call
    AnimationBlockParameters parameters;
    TimingCurve curve{0, 0, 1, 1};
    bool autoreverses = false;
    bool repeats = false;
    std::function<void(bool)> completion;
    bool interrupted = false;
    bool blockRunning = true;
    bool finishScheduled = false;
    RunLoop::TimerId timer = 0;
    int live = 0;     // records of this group still shown
    int recorded = 0; // changes reported inside the block, equal values included

    bool transition = false;
    bool transitionRunning = false;
    std::weak_ptr<NSObject> view;
    const NSObject* viewKey = nullptr;

    double start() const { return begin + parameters.delay; }
    double end() const { return start() + parameters.duration * (autoreverses ? 2 : 1); }
};

} // namespace detail

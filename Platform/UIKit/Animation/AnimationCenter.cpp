/*
 * Turns property changes that views report into animation records, grouped by the block that was
 * running on the reporting thread. Each block call pushes a thread-local context (group, keyframe
 * or none) through a scope guard, and recordChange reads the innermost one. That context decides
 * whether a change shifts running animations, extends the group's own record, or replaces what
 * runs with a new record that starts from the value on screen. Every access to the shared state
 * goes through AnimationState::Locked, which first drops everything if the main loop's clock was
 * replaced. A group's end is scheduled on the main loop once its block closes; a cancelled group
 * loses its completion without it being called.
 */
#include <UIKit/Animation/AnimationCenter.hpp>

#include <Dispatch/RunLoop.hpp>
#include <UIKit/Animation/AnimationState.hpp>

#include <algorithm>
#include <mutex>
#include <utility>

namespace detail {

namespace {
// What changes reported on this thread belong to.
struct Context {
    // `none` applies changes directly, even inside an enclosing block; `keyframe` also carries the
    // slice of the group's duration that its changes take.
    enum class Kind { group, keyframe, none } kind;
    AnimationGroupId group = 0;
    bool keyframes = false;
    double relativeStart = 0;
    double relativeEnd = 1;
};

// A stack per thread, so nested blocks work and the innermost is `back()`; blocks running on other
// threads never see these contexts.
thread_local std::vector<Context> contexts;

// Pops the context pushed for a block, also when the block throws.
class ContextScope {
public:
    explicit ContextScope(const Context& context) { contexts.push_back(context); }
    ~ContextScope() { contexts.pop_back(); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;
};

} // namespace

AnimationCenter& AnimationCenter::shared() {
    // Never destroyed: completions may still hold views when the process exits.
    static auto* center = new AnimationCenter();
    return *center;
}

AnimationCenter::AnimationCenter() : state_(std::make_unique<AnimationState>()) {}

AnimationCenter::~AnimationCenter() = default;

void AnimationCenter::recordChange(const std::shared_ptr<NSObject>& target, AnimatableProperty property,
                                   const AnimatableValue& from, const AnimatableValue& to) {
    if (!target) {
        return;
    }
    // The default context has group 0, but with kind `none` the group lookup is skipped anyway.
    const Context context = contexts.empty() ? Context{Context::Kind::none} : contexts.back();
    const bool unchanged = equalValues(from, to);
    // Outside a block, setting what is already there does nothing: layout passes set
    // unchanged frames all the time.
    if (context.kind == Context::Kind::none && unchanged) {
        return;
    }
    // Taking the lock also syncs the clock, which may clear every record before the range is read.
    AnimationState::Locked locked(*state_);
    const AnimationState::Key key{target.get(), property};
    // `range` has already dropped the records of a target that no longer exists, so this range
    // only holds records of a live target.
    auto [first, last] = state_->range(key);
    auto group =
        context.kind == Context::Kind::none ? state_->groups.end() : state_->groups.find(context.group);
    if (group == state_->groups.end()) {
        if (unchanged) {
            return;
        }
        // Animations are additive: a change outside a block moves the model, and what runs
        // keeps playing on top of it, to the end of its group.
        for (auto it = first; it != last; ++it) {
            // Example: a record of alpha from 0 to 1 when the model is set from 1 to 0.5 becomes
            // from -0.5 to 0.5, each value moved by -0.5.
            it->second.shift(from, to);
        }
        return;
    }
    // Counted even for equal values, so a block that only sets unchanged values still waits for
    // its end instead of completing at once.
    group->second.recorded += 1;
    AnimationSegment segment{0, 1, to};
    if (context.kind == Context::Kind::keyframe) {
        segment.start = context.relativeStart;
        segment.end = context.relativeEnd;
    }
    auto own =
        std::find_if(first, last, [&](const auto& entry) { return entry.second.group == group->first; });
    // A flat own record meeting a real change is not reused: it falls through and is removed with
    // the others below, and a moving record replaces it.
    if (own != last && (unchanged || !own->second.isFlat())) {
        // A further change in the same block: one animation to the last value.
        AnimationRecord& record = own->second;
        record.to = to;
        // An equal slice gets the new value; any other slice is inserted after all segments
        // starting at or before it, which keeps them ordered by start.
        auto same =
            std::find_if(record.segments.begin(), record.segments.end(), [&](const AnimationSegment& s) {
                return s.start == segment.start && s.end == segment.end;
            });
        if (same != record.segments.end()) {
            same->to = to;
        } else {
            auto after =
                std::upper_bound(record.segments.begin(), record.segments.end(), segment.start,
                                 [](double start, const AnimationSegment& s) { return start < s.start; });
            record.segments.insert(after, segment);
        }
        return;
    }
    AnimatableValue start = from;
    if (unchanged) {
        // An animation from the value to itself: listed and timed like any other, but what
        // already runs keeps showing.
        start = to;
    } else if (first != last) {
        // Replacing an animation of the same property: continue from what is on screen.
        // The replaced one's group still ends at its own time, finished.
        start = state_->valueAt(state_->shown(first, last)->second, RunLoop::main().now());
        while (first != last) {
            // Removed as not interrupted, so replaced groups still report finished = true; a
            // repeating group losing its last record gets its end scheduled here.
            first = state_->remove(first, false);
        }
    }
    // A multimap inserts after the equal keys already present, which keeps each key's records
    // oldest first.
    state_->records.emplace(
        key, AnimationRecord{
                 state_->nextAnimation++, group->first, target, property, start, to, {std::move(segment)}});
    group->second.live += 1;
}

std::optional<AnimatableValue> AnimationCenter::presentationValue(const NSObject* target,
                                                                  AnimatableProperty property) const {
    AnimationState::Locked locked(*state_);
    auto [first, last] = state_->range({target, property});
    if (first == last) {
        return std::nullopt;
    }
    return state_->valueAt(state_->shown(first, last)->second, RunLoop::main().now());
}

AnimationCenter::GroupId AnimationCenter::runAnimationBlock(const BlockParameters& parameters,
                                                            const std::function<void()>& animations,
                                                            std::function<void(bool)> completion) {
    GroupId id;
    {
        AnimationState::Locked locked(*state_);
        AnimationGroup group = state_->newGroup();
        id = group.id;
        group.parameters = parameters;
        // Negative duration or delay count as zero.
        group.parameters.duration = std::max(parameters.duration, 0.0);
        group.parameters.delay = std::max(parameters.delay, 0.0);
        group.curve = TimingCurve::forCurve(curveFromOptions(parameters.options));
        group.autoreverses = parameters.options & UIViewAnimationOptionAutoreverse;
        group.repeats = parameters.options & UIViewAnimationOptionRepeat;
        group.completion = std::move(completion);
        // The group is inserted before the block runs, so `recordChange` finds it through the
        // context.
        state_->groups.emplace(id, std::move(group));
    }
    // Schedules the end once the block has run, also when it throws.
    struct Close {
        AnimationState& state;
        GroupId id;
        ~Close() {
            std::lock_guard lock(state.mutex);
            auto group = state.groups.find(id);
            // The block itself may have cancelled the group.
            if (group == state.groups.end()) {
                return;
            }
            AnimationGroup& g = group->second;
            g.blockRunning = false;
            if (g.recorded == 0 && !g.parameters.keyframes) {
                // Nothing to animate: the completion comes at once, but never inside the call.
                state.scheduleFinish(g, 0);
            } else if (!g.repeats) {
                // Example: begin 10, delay 0.5, duration 1 with autoreverse gives end 12.5; if the
                // block returns at 10.1 the delay is 2.4.
                state.scheduleFinish(g, g.end() - RunLoop::main().now());
            } else if (g.live == 0) {
                state.scheduleFinish(g, 0);
            }
        }
    } close{*state_, id};
    // Declared after `close`, so this context is popped before `Close` schedules the end.
    ContextScope scope({Context::Kind::group, id, parameters.keyframes});
    if (animations) {
        animations();
    }
    return id;
}

void AnimationCenter::runKeyframe(double relativeStart, double relativeDuration,
                                  const std::function<void()>& animations) {
    if (!animations) {
        return;
    }
    const bool inKeyframes =
        !contexts.empty() && contexts.back().kind != Context::Kind::none && contexts.back().keyframes;
    if (!inKeyframes) {
        animations();
        return;
    }
    const double start = std::clamp(relativeStart, 0.0, 1.0);
    // Example: start 0.8 and duration 0.5 give end 1; a negative duration gives an empty slice
    // with end equal to start.
    const double end = std::clamp(relativeStart + relativeDuration, start, 1.0);
    // A nested keyframe takes fractions of the whole group, not of the enclosing keyframe.
    ContextScope scope({Context::Kind::keyframe, contexts.back().group, true, start, end});
    animations();
}

void AnimationCenter::runWithoutAnimation(const std::function<void()>& actions) {
    if (!actions) {
        return;
    }
    ContextScope scope({Context::Kind::none});
    actions();
}

AnimationCenter::GroupId AnimationCenter::runTransition(const std::shared_ptr<NSObject>& view,
                                                        double duration, unsigned options,
                                                        const std::function<void()>& animations,
                                                        std::function<void(bool)> completion) {
    GroupId id;
    {
        AnimationState::Locked locked(*state_);
        AnimationGroup group = state_->newGroup();
        id = group.id;
        // A transition has no delay and is never a keyframe block.
        group.parameters = {std::max(duration, 0.0), 0, options, false};
        group.completion = std::move(completion);
        group.blockRunning = false;
        group.transition = true;
        group.transitionRunning = view != nullptr;
        group.view = view;
        group.viewKey = view.get();
        // The end is scheduled at once for the given duration; the timer finds the group by id
        // once it has been inserted.
        state_->scheduleFinish(group, group.parameters.duration);
        state_->groups.emplace(id, std::move(group));
    }
    runWithoutAnimation(animations);
    return id;
}

void AnimationCenter::cancelGroup(GroupId id) {
    AnimationState::Locked locked(*state_);
    auto group = state_->groups.find(id);
    if (group == state_->groups.end()) {
        return;
    }
    // Records are erased directly, not through `remove`, so no other group's counts change.
    std::erase_if(state_->records, [id](const auto& entry) { return entry.second.group == id; });
    if (group->second.finishScheduled) {
        RunLoop::main().cancel(group->second.timer);
    }
    // The completion is destroyed only after the mutex is released.
    locked.setAside(std::move(group->second.completion));
    state_->groups.erase(group);
}

bool AnimationCenter::hasRunningAnimations() const {
    AnimationState::Locked locked(*state_);
    // Counts groups that have no records left but are still waiting for their scheduled end.
    return !state_->groups.empty();
}

} // namespace detail

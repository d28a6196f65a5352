/*
 * Implements the operations on the shared record store: group creation, resync with the main
 * loop's clock, lookup by target and property, choice of the displayed record, removal with live
 * counting, scheduling and running of a group's end, and sampling a record's value at a clock
 * time. `remove` and `finish` keep a group's bookkeeping in step with its records. All of these
 * expect the caller to hold the mutex, except `finish`, which runs as a main-loop timer and takes
 * the lock itself.
 */
#include <UIKit/Animation/AnimationState.hpp>

#include <Dispatch/RunLoop.hpp>

#include <algorithm>
#include <cmath>

namespace detail {

AnimationGroup AnimationState::newGroup() {
    AnimationGroup group;
    group.id = nextGroup++;
    group.begin = RunLoop::main().now();
    return group;
}

void AnimationState::sync(Garbage& garbage) {
    auto current = RunLoop::main().clock();
    if (clock.lock() == current) {
        return;
    }
    clock = current;
    for (auto& [id, group] : groups) {
        if (group.finishScheduled) {
            RunLoop::main().cancel(group.timer);
        }
        // Completions of dropped groups are never called; they are only kept for destruction
        // outside the lock.
        garbage.push_back(std::move(group.completion));
    }
    groups.clear();
    records.clear();
}

std::pair<AnimationState::Iterator, AnimationState::Iterator> AnimationState::range(const Key& key) {
    auto [first, last] = records.equal_range(key);
    // Only the first record is checked: every record of a key shares the same target address.
    if (first != last && first->second.target.expired()) {
        // The view is gone; its groups end at their own time as if nothing happened.
        while (first != last) {
            first = remove(first, false);
        }
    }
    return {first, last};
}

AnimationState::Iterator AnimationState::shown(Iterator first, Iterator last) const {
    Iterator result = first;
    for (auto it = first; it != last; ++it) {
        // Example: flat, moving, flat gives the moving one, since a later flat record never
        // replaces a moving result.
        if (!it->second.isFlat() || result->second.isFlat()) {
            result = it;
        }
    }
    return result;
}

AnimationState::Iterator AnimationState::remove(Iterator it, bool interrupted) {
    auto group = groups.find(it->second.group);
    auto next = records.erase(it);
    if (group == groups.end()) {
        return next;
    }
    group->second.live -= 1;
    // Once set, interruption stays set for the group's completion.
    group->second.interrupted = group->second.interrupted || interrupted;
    // A repeating group has no end of its own: it ends when nothing of it is left.
    if (group->second.repeats && group->second.live == 0 && !group->second.blockRunning) {
        scheduleFinish(group->second, 0);
    }
    return next;
}

void AnimationState::scheduleFinish(AnimationGroup& group, double delay) {
    if (group.finishScheduled) {
        return;
    }
    group.finishScheduled = true;
    // The timer captures only the id, so `finish` copes with a group that has been cancelled or
    // dropped.
    group.timer = RunLoop::main().schedule(delay, [this, id = group.id] { finish(id); });
}

void AnimationState::finish(AnimationGroupId id) {
    Completion completion;
    bool finished = false;
    {
        Locked locked(*this);
        auto group = groups.find(id);
        if (group == groups.end()) {
            return;
        }
        // Records are erased without `remove`, since the whole group goes.
        std::erase_if(records, [id](const auto& entry) { return entry.second.group == id; });
        completion = std::move(group->second.completion);
        finished = !group->second.interrupted;
        groups.erase(group);
    }
    if (completion) {
        // Called outside the lock, so a completion may start new blocks.
        completion(finished);
    }
}

AnimatableValue AnimationState::valueAt(const AnimationRecord& record, double now) const {
    auto found = groups.find(record.group);
    if (found == groups.end()) {
        // With no group the record shows its final value.
        return record.to;
    }
    const AnimationGroup& group = found->second;
    double elapsed = now - group.start();
    if (elapsed < 0) {
        // During the delay the start value shows.
        return record.from;
    }
    const double duration = group.parameters.duration;
    double fraction = 1;
    // A zero duration jumps straight to the end.
    if (duration > 0) {
        const double cycle = duration * (group.autoreverses ? 2 : 1);
        // Example: duration 1, autoreverse and repeat at elapsed 3.25 give cycle 2, fmod 1.25,
        // fraction 0.75 on the way back; without repeat, elapsed is capped at the cycle, so an
        // autoreversed animation ends at its start value.
        elapsed = group.repeats ? std::fmod(elapsed, cycle) : std::min(elapsed, cycle);
        fraction = elapsed / duration;
        if (fraction > 1) {
            fraction = 2 - fraction; // the pass back
        }
    }
    const double progress = group.curve.progress(fraction);
    AnimatableValue previous = record.from;
    for (const auto& segment : record.segments) {
        // Between segments the previous target holds; a zero-length segment returns here or is
        // passed, so its division never happens.
        if (progress < segment.start) {
            return previous;
        }
        if (progress < segment.end) {
            return interpolateValue(previous, segment.to,
                                    (progress - segment.start) / (segment.end - segment.start));
        }
        previous = segment.to;
    }
    return previous;
}

} // namespace detail

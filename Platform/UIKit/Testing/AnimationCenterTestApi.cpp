/*
 * Gives tests direct access to the shared animation centre's state. Each call holds the state's
 * lock for its whole run, then reads or edits the records and the groups they point to; records
 * are keyed by a pair that begins with the target's raw pointer. Listing skips records whose
 * target was destroyed, and removal always goes through the state's own remove rather than erasing
 * entries directly.
 */
#include <UIKit/Testing/AnimationCenterTestApi.hpp>

#include <UIKit/Animation/AnimationState.hpp>

#include <algorithm>
#include <mutex>

// Reaches the shared centre's private state; every caller below locks it before touching records
// or groups.
detail::AnimationState& AnimationCenterTestApi::state() {
    return *detail::AnimationCenter::shared().state_;
}

std::vector<AnimationCenterTestApi::RunningAnimation> AnimationCenterTestApi::runningAnimations() {
    auto& s = state();
    detail::AnimationState::Locked locked(s);
    std::vector<RunningAnimation> result;
    for (const auto& [key, record] : s.records) {
        // A record whose target was destroyed is left out, because no target could be reported for
        // it.
        if (record.target.expired()) {
            continue;
        }
        // at() throws if a record names a group the state does not hold.
        const detail::AnimationGroup& group = s.groups.at(record.group);
        result.push_back({record.id, record.group, record.target, record.property, record.from, record.to,
                          group.start(), group.parameters.duration,
                          detail::curveFromOptions(group.parameters.options), group.parameters.options,
                          group.parameters.keyframes});
    }
    // The records map iterates in key order, not start order, so the list is sorted by id.
    std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return result;
}

std::vector<AnimationCenterTestApi::RunningAnimation>
AnimationCenterTestApi::runningAnimations(const NSObject* target) {
    auto all = runningAnimations();
    // Expired targets were already dropped, so a null or destroyed target yields an empty list.
    std::erase_if(all, [target](const RunningAnimation& a) { return a.target.lock().get() != target; });
    return all;
}

std::vector<AnimationCenterTestApi::RunningTransition> AnimationCenterTestApi::runningTransitions() {
    auto& s = state();
    detail::AnimationState::Locked locked(s);
    std::vector<RunningTransition> result;
    for (const auto& [id, group] : s.groups) {
        if (group.transitionRunning && !group.view.expired()) {
            result.push_back(
                {id, group.view, group.parameters.options, group.begin, group.parameters.duration});
        }
    }
    return result;
}

bool AnimationCenterTestApi::finishUnfinished(AnimationId animation) {
    auto& s = state();
    detail::AnimationState::Locked locked(s);
    // Ids are not the map's key, so the animation is found by a linear scan.
    auto it = std::find_if(s.records.begin(), s.records.end(),
                           [animation](const auto& entry) { return entry.second.id == animation; });
    if (it == s.records.end()) {
        return false;
    }
    s.remove(it, true);
    return true;
}

void AnimationCenterTestApi::removeAllAnimations(const NSObject* target) {
    auto& s = state();
    detail::AnimationState::Locked locked(s);
    for (auto it = s.records.begin(); it != s.records.end();) {
        // remove returns the iterator after the erased record, so the loop steps on by hand only
        // when nothing was removed; comparing raw pointers also catches records whose target
        // already expired.
        it = it->first.first == target ? s.remove(it, true) : std::next(it);
    }
    for (auto& [id, group] : s.groups) {
        // Transitions are only flagged stopped and interrupted; their groups and completions stay
        // in place.
        if (group.transitionRunning && group.viewKey == target) {
            group.transitionRunning = false;
            group.interrupted = true;
        }
    }
}

std::size_t AnimationCenterTestApi::pendingCompletions() {
    auto& s = state();
    detail::AnimationState::Locked locked(s);
    // A group counts once if it holds a completion, however many animations it has.
    return std::size_t(std::count_if(s.groups.begin(), s.groups.end(), [](const auto& entry) {
        return static_cast<bool>(entry.second.completion);
    }));
}

#pragma once

#include <Dispatch/Clock.hpp>
#include <Foundation/NSObject.hpp>
#include <UIKit/Animation/AnimatableValue.hpp>
#include <UIKit/Animation/AnimationGroup.hpp>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace detail {

// What the animation centre has recorded: the running animations and their groups, on
// the timeline of the main run loop's clock. Every member is used with `mutex` held.
struct AnimationState {
    using Key = std::pair<const NSObject*, AnimatableProperty>;
    using Records = std::multimap<Key, AnimationRecord>;
    using Iterator = Records::iterator;
    using Completion = std::function<void(bool)>;
    // Completions dropped under the lock are destroyed after it is released, because
    // their captures may be the last owners of views.
    using Garbage = std::vector<Completion>;

    mutable std::mutex mutex;

    // The state locked and brought up to date (`sync`) for one use. Completions set
    // aside meanwhile are destroyed after the lock is released.
    class Locked {
    public:
        explicit Locked(AnimationState& state) : lock_(state.mutex) { state.sync(garbage_); }
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;

        // Keeps `completion` alive until the lock is released.
        void setAside(Completion completion) { garbage_.push_back(std::move(completion)); }

    private:
        Garbage garbage_; // declared first, so destroyed after the lock is released
        std::lock_guard<std::mutex> lock_;
    };

    std::weak_ptr<Clock> clock;
    // Per target and property, oldest first: at most one animation that moves, and any
    // number that show nothing (equal values set in a block).
    Records records;
    std::map<AnimationGroupId, AnimationGroup> groups;
    AnimationId nextAnimation = 1;
    AnimationGroupId nextGroup = 1;

    // A group begun now, with the next id.
    AnimationGroup newGroup();
    // A new clock is a new timeline: what ran on the old one is dropped.
    void sync(Garbage& garbage);
    // The records of `key`; drops them first when their target is gone.
    std::pair<Iterator, Iterator> range(const Key& key);
    // The record whose value is on screen: the one that moves, else the latest.
    Iterator shown(Iterator first, Iterator last) const;
    // Removes a record; `interrupted` makes its group report finished = false. Returns
    // the record after the removed one.
    Iterator remove(Iterator it, bool interrupted);
    // Runs the group's end on the main loop `delay` seconds from now, once.
    void scheduleFinish(AnimationGroup& group, double delay);
    // The value `record` shows at clock time `now`.
    AnimatableValue valueAt(const AnimationRecord& record, double now) const;

private:
    // The group's end, on the main loop: takes the lock itself and calls the completion
    // after releasing it.
    void finish(AnimationGroupId id);
};

} // namespace detail

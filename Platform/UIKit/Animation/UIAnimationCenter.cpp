#include <UIKit/UIAnimationCenter.hpp>

#include <Dispatch/RunLoop.hpp>
#include <UIKit/Animation/UIAnimatableValueInterpolation.hpp>
#include <UIKit/Animation/UIAnimationTimingCurve.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

namespace {
using AnimationId = UIAnimationCenter::AnimationId;
using GroupId = UIAnimationCenter::GroupId;
using Completion = std::function<void(bool)>;

// Part of a keyframe path: the change reaches `to` between `start` and `end`, fractions
// of the group's duration. A plain animation is one segment from 0 to 1.
struct Segment {
    double start;
    double end;
    UIAnimatableValue to;
};

struct Record {
    AnimationId id;
    GroupId group;
    std::weak_ptr<NSObject> target;
    UIAnimatableProperty property;
    UIAnimatableValue from;
    UIAnimatableValue to;
    std::vector<Segment> segments; // ordered by start
};

struct Group {
    GroupId id = 0;
    double begin = 0; // clock time of the call
    UIAnimationCenter::BlockParameters parameters;
    UIAnimationTimingCurve curve{0, 0, 1, 1};
    bool autoreverses = false;
    bool repeats = false;
    Completion completion;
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

// What changes reported on this thread belong to.
struct Context {
    enum class Kind { group, keyframe, none } kind;
    GroupId group = 0;
    bool keyframes = false;
    double relativeStart = 0;
    double relativeEnd = 1;
};

thread_local std::vector<Context> contexts;

// Pops the context pushed for a block, also when the block throws.
class ContextScope {
public:
    explicit ContextScope(const Context& context) { contexts.push_back(context); }
    ~ContextScope() { contexts.pop_back(); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;
};

using Key = std::pair<const NSObject*, UIAnimatableProperty>;

// An animation that shows nothing: every value it passes is its start value.
bool isFlat(const Record& record) {
    return UIAnimatableValueEqual(record.from, record.to) &&
           std::all_of(record.segments.begin(), record.segments.end(),
                       [&](const Segment& s) { return UIAnimatableValueEqual(record.from, s.to); });
}

// Moves the whole path by the model's change from `from` to `to`, so the animation keeps
// playing on top of the new model value.
void shift(Record& record, const UIAnimatableValue& from, const UIAnimatableValue& to) {
    record.from = UIAnimatableValueShift(record.from, from, to);
    record.to = UIAnimatableValueShift(record.to, from, to);
    for (auto& segment : record.segments) {
        segment.to = UIAnimatableValueShift(segment.to, from, to);
    }
}
} // namespace

struct UIAnimationCenter::State {
    mutable std::mutex mutex;
    std::weak_ptr<Clock> clock;
    // Per target and property, oldest first: at most one animation that moves, and any
    // number that show nothing (equal values set in a block).
    std::multimap<Key, Record> records;
    std::map<GroupId, Group> groups;
    AnimationId nextAnimation = 1;
    GroupId nextGroup = 1;

    // A group begun now, with the next id. Under the mutex.
    Group newGroup() {
        Group group;
        group.id = nextGroup++;
        group.begin = RunLoop::main().now();
        return group;
    }

    // Completions dropped under the lock are destroyed after it is released, because
    // their captures may be the last owners of views.
    using Garbage = std::vector<Completion>;

    // A new clock is a new timeline: what ran on the old one is dropped.
    void sync(Garbage& garbage) {
        auto current = RunLoop::main().clock();
        if (clock.lock() == current) {
            return;
        }
        clock = current;
        for (auto& [id, group] : groups) {
            if (group.finishScheduled) {
                RunLoop::main().cancel(group.timer);
            }
            garbage.push_back(std::move(group.completion));
        }
        groups.clear();
        records.clear();
    }

    using Iterator = std::multimap<Key, Record>::iterator;

    std::pair<Iterator, Iterator> range(const Key& key) {
        auto [first, last] = records.equal_range(key);
        if (first != last && first->second.target.expired()) {
            // The view is gone; its groups end at their own time as if nothing happened.
            while (first != last) {
                first = remove(first, false);
            }
        }
        return {first, last};
    }

    // The record whose value is on screen: the one that moves, else the latest.
    Iterator shown(Iterator first, Iterator last) const {
        Iterator result = first;
        for (auto it = first; it != last; ++it) {
            if (!isFlat(it->second) || isFlat(result->second)) {
                result = it;
            }
        }
        return result;
    }

    // Returns the record after the removed one.
    Iterator remove(Iterator it, bool interrupted) {
        auto group = groups.find(it->second.group);
        auto next = records.erase(it);
        if (group == groups.end()) {
            return next;
        }
        group->second.live -= 1;
        group->second.interrupted = group->second.interrupted || interrupted;
        // A repeating group has no end of its own: it ends when nothing of it is left.
        if (group->second.repeats && group->second.live == 0 && !group->second.blockRunning) {
            scheduleFinish(group->second, 0);
        }
        return next;
    }

    void scheduleFinish(Group& group, double delay) {
        if (group.finishScheduled) {
            return;
        }
        group.finishScheduled = true;
        group.timer = RunLoop::main().schedule(delay, [this, id = group.id] { finish(id); });
    }

    void finish(GroupId id) {
        Completion completion;
        bool finished = false;
        {
            Garbage garbage;
            std::lock_guard lock(mutex);
            sync(garbage);
            auto group = groups.find(id);
            if (group == groups.end()) {
                return;
            }
            std::erase_if(records, [id](const auto& entry) { return entry.second.group == id; });
            completion = std::move(group->second.completion);
            finished = !group->second.interrupted;
            groups.erase(group);
        }
        if (completion) {
            completion(finished);
        }
    }

    UIAnimatableValue valueAt(const Record& record, double now) const {
        auto found = groups.find(record.group);
        if (found == groups.end()) {
            return record.to;
        }
        const Group& group = found->second;
        double elapsed = now - group.start();
        if (elapsed < 0) {
            return record.from;
        }
        const double duration = group.parameters.duration;
        double fraction = 1;
        if (duration > 0) {
            const double cycle = duration * (group.autoreverses ? 2 : 1);
            elapsed = group.repeats ? std::fmod(elapsed, cycle) : std::min(elapsed, cycle);
            fraction = elapsed / duration;
            if (fraction > 1) {
                fraction = 2 - fraction; // the pass back
            }
        }
        const double progress = group.curve.progress(fraction);
        UIAnimatableValue previous = record.from;
        for (const auto& segment : record.segments) {
            if (progress < segment.start) {
                return previous;
            }
            if (progress < segment.end) {
                return UIAnimatableValueInterpolate(
                    previous, segment.to, (progress - segment.start) / (segment.end - segment.start));
            }
            previous = segment.to;
        }
        return previous;
    }

    RunningAnimation describe(const Record& record) const {
        const Group& group = groups.at(record.group);
        return {record.id,
                record.group,
                record.target,
                record.property,
                record.from,
                record.to,
                group.start(),
                group.parameters.duration,
                UIViewAnimationCurveFromOptions(group.parameters.options),
                group.parameters.options,
                group.parameters.keyframes};
    }
};

UIAnimationCenter& UIAnimationCenter::shared() {
    // Never destroyed: completions may still hold views when the process exits.
    static auto* center = new UIAnimationCenter();
    return *center;
}

UIAnimationCenter::UIAnimationCenter() : state_(std::make_unique<State>()) {}

UIAnimationCenter::~UIAnimationCenter() = default;

void UIAnimationCenter::recordChange(const std::shared_ptr<NSObject>& target, UIAnimatableProperty property,
                                     const UIAnimatableValue& from, const UIAnimatableValue& to) {
    if (!target) {
        return;
    }
    const Context context = contexts.empty() ? Context{Context::Kind::none} : contexts.back();
    const bool unchanged = UIAnimatableValueEqual(from, to);
    // Outside a block, setting what is already there does nothing: layout passes set
    // unchanged frames all the time.
    if (context.kind == Context::Kind::none && unchanged) {
        return;
    }
    State::Garbage garbage;
    std::lock_guard lock(state_->mutex);
    state_->sync(garbage);
    const Key key{target.get(), property};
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
            shift(it->second, from, to);
        }
        return;
    }
    group->second.recorded += 1;
    Segment segment{0, 1, to};
    if (context.kind == Context::Kind::keyframe) {
        segment.start = context.relativeStart;
        segment.end = context.relativeEnd;
    }
    auto own =
        std::find_if(first, last, [&](const auto& entry) { return entry.second.group == group->first; });
    if (own != last && (unchanged || !isFlat(own->second))) {
        // A further change in the same block: one animation to the last value.
        Record& record = own->second;
        record.to = to;
        auto same = std::find_if(record.segments.begin(), record.segments.end(), [&](const Segment& s) {
            return s.start == segment.start && s.end == segment.end;
        });
        if (same != record.segments.end()) {
            same->to = to;
        } else {
            auto after = std::upper_bound(record.segments.begin(), record.segments.end(), segment.start,
                                          [](double start, const Segment& s) { return start < s.start; });
            record.segments.insert(after, segment);
        }
        return;
    }
    UIAnimatableValue start = from;
    if (unchanged) {
        // An animation from the value to itself: listed and timed like any other, but what
        // already runs keeps showing.
        start = to;
    } else if (first != last) {
        // Replacing an animation of the same property: continue from what is on screen.
        // The replaced one's group still ends at its own time, finished.
        start = state_->valueAt(state_->shown(first, last)->second, RunLoop::main().now());
        while (first != last) {
            first = state_->remove(first, false);
        }
    }
    state_->records.emplace(
        key,
        Record{state_->nextAnimation++, group->first, target, property, start, to, {std::move(segment)}});
    group->second.live += 1;
}

std::optional<UIAnimatableValue> UIAnimationCenter::presentationValue(const NSObject* target,
                                                                      UIAnimatableProperty property) const {
    State::Garbage garbage;
    std::lock_guard lock(state_->mutex);
    state_->sync(garbage);
    auto [first, last] = state_->range({target, property});
    if (first == last) {
        return std::nullopt;
    }
    return state_->valueAt(state_->shown(first, last)->second, RunLoop::main().now());
}

UIAnimationCenter::GroupId UIAnimationCenter::runAnimationBlock(const BlockParameters& parameters,
                                                                const std::function<void()>& animations,
                                                                std::function<void(bool)> completion) {
    GroupId id;
    {
        State::Garbage garbage;
        std::lock_guard lock(state_->mutex);
        state_->sync(garbage);
        Group group = state_->newGroup();
        id = group.id;
        group.parameters = parameters;
        group.parameters.duration = std::max(parameters.duration, 0.0);
        group.parameters.delay = std::max(parameters.delay, 0.0);
        group.curve = UIAnimationTimingCurve::forCurve(UIViewAnimationCurveFromOptions(parameters.options));
        group.autoreverses = parameters.options & UIViewAnimationOptionAutoreverse;
        group.repeats = parameters.options & UIViewAnimationOptionRepeat;
        group.completion = std::move(completion);
        state_->groups.emplace(id, std::move(group));
    }
    // Schedules the end once the block has run, also when it throws.
    struct Close {
        State& state;
        GroupId id;
        ~Close() {
            std::lock_guard lock(state.mutex);
            auto group = state.groups.find(id);
            if (group == state.groups.end()) {
                return;
            }
            Group& g = group->second;
            g.blockRunning = false;
            if (g.recorded == 0 && !g.parameters.keyframes) {
                // Nothing to animate: the completion comes at once, but never inside the call.
                state.scheduleFinish(g, 0);
            } else if (!g.repeats) {
                state.scheduleFinish(g, g.end() - RunLoop::main().now());
            } else if (g.live == 0) {
                state.scheduleFinish(g, 0);
            }
        }
    } close{*state_, id};
    ContextScope scope({Context::Kind::group, id, parameters.keyframes});
    if (animations) {
        animations();
    }
    return id;
}

void UIAnimationCenter::runKeyframe(double relativeStart, double relativeDuration,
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
    const double end = std::clamp(relativeStart + relativeDuration, start, 1.0);
    ContextScope scope({Context::Kind::keyframe, contexts.back().group, true, start, end});
    animations();
}

void UIAnimationCenter::runWithoutAnimation(const std::function<void()>& actions) {
    if (!actions) {
        return;
    }
    ContextScope scope({Context::Kind::none});
    actions();
}

UIAnimationCenter::GroupId UIAnimationCenter::runTransition(const std::shared_ptr<NSObject>& view,
                                                            double duration, unsigned options,
                                                            const std::function<void()>& animations,
                                                            std::function<void(bool)> completion) {
    GroupId id;
    {
        State::Garbage garbage;
        std::lock_guard lock(state_->mutex);
        state_->sync(garbage);
        Group group = state_->newGroup();
        id = group.id;
        group.parameters = {std::max(duration, 0.0), 0, options, false};
        group.completion = std::move(completion);
        group.blockRunning = false;
        group.transition = true;
        group.transitionRunning = view != nullptr;
        group.view = view;
        group.viewKey = view.get();
        state_->scheduleFinish(group, group.parameters.duration);
        state_->groups.emplace(id, std::move(group));
    }
    runWithoutAnimation(animations);
    return id;
}

void UIAnimationCenter::cancelGroup(GroupId id) {
    State::Garbage garbage;
    std::lock_guard lock(state_->mutex);
    state_->sync(garbage);
    auto group = state_->groups.find(id);
    if (group == state_->groups.end()) {
        return;
    }
    std::erase_if(state_->records, [id](const auto& entry) { return entry.second.group == id; });
    if (group->second.finishScheduled) {
        RunLoop::main().cancel(group->second.timer);
    }
    garbage.push_back(std::move(group->second.completion));
    state_->groups.erase(group);
}

bool UIAnimationCenter::isAnimating() const {
    return !contexts.empty() && contexts.back().kind != Context::Kind::none;
}

std::vector<UIAnimationCenter::RunningAnimation> UIAnimationCenter::runningAnimations() const {
    State::Garbage garbage;
    std::lock_guard lock(state_->mutex);
    state_->sync(garbage);
    std::vector<RunningAnimation> result;
    for (const auto& [key, record] : state_->records) {
        if (!record.target.expired()) {
            result.push_back(state_->describe(record));
        }
    }
    std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return result;
}

std::vector<UIAnimationCenter::RunningAnimation>
UIAnimationCenter::runningAnimations(const NSObject* target) const {
    auto all = runningAnimations();
    std::erase_if(all, [target](const RunningAnimation& a) { return a.target.lock().get() != target; });
    return all;
}

std::vector<UIAnimationCenter::RunningTransition> UIAnimationCenter::runningTransitions() const {
    State::Garbage garbage;
    std::lock_guard lock(state_->mutex);
    state_->sync(garbage);
    std::vector<RunningTransition> result;
    for (const auto& [id, group] : state_->groups) {
        if (group.transitionRunning && !group.view.expired()) {
            result.push_back(
                {id, group.view, group.parameters.options, group.begin, group.parameters.duration});
        }
    }
    return result;
}

bool UIAnimationCenter::finishUnfinished(AnimationId animation) {
    State::Garbage garbage;
    std::lock_guard lock(state_->mutex);
    state_->sync(garbage);
    auto it = std::find_if(state_->records.begin(), state_->records.end(),
                           [animation](const auto& entry) { return entry.second.id == animation; });
    if (it == state_->records.end()) {
        return false;
    }
    state_->remove(it, true);
    return true;
}

void UIAnimationCenter::removeAllAnimations(const NSObject* target) {
    State::Garbage garbage;
    std::lock_guard lock(state_->mutex);
    state_->sync(garbage);
    for (auto it = state_->records.begin(); it != state_->records.end();) {
        it = it->first.first == target ? state_->remove(it, true) : std::next(it);
    }
    for (auto& [id, group] : state_->groups) {
        if (group.transitionRunning && group.viewKey == target) {
            group.transitionRunning = false;
            group.interrupted = true;
        }
    }
}

std::size_t UIAnimationCenter::pendingCompletions() const {
    State::Garbage garbage;
    std::lock_guard lock(state_->mutex);
    state_->sync(garbage);
    return std::count_if(state_->groups.begin(), state_->groups.end(),
                         [](const auto& entry) { return static_cast<bool>(entry.second.completion); });
}

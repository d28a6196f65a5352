/*
 * Runs a property animator's blocks as animation groups on the shared animation center. Blocks
 * queued before the start run together as one group in `begin`, either at once from
 * `startAnimation` or from a main-loop timer after a delay. Blocks added while running become
 * extra groups timed to end with the first. Only the first group's completion calls
 * `animationsEnded`, which cancels every group, returns to inactive and runs the completions with
 * `end`. `stopAnimation` ends early and either drops the completions or keeps them for
 * `finishAnimation`. A process-wide list of weak pointers records started animators for
 * `runningAnimators`.
 */
#include <UIKit/UIViewPropertyAnimator.hpp>

#include <UIKit/Animation/TimingCurve.hpp>

#include <algorithm>
#include <mutex>

namespace {
// Every animator that was started; entries are dropped once they end or are released.
struct Registry {
    std::mutex mutex;
    // Weak pointers, so being listed never keeps an animator alive; expired or ended entries are
    // pruned in `registerRunning` and skipped in `runningAnimators`.
    std::vector<std::weak_ptr<UIViewPropertyAnimator>> animators;
};

// Function-local static, built on first use.
Registry& registry() {
    static Registry registry;
    return registry;
}
} // namespace

std::shared_ptr<UIViewPropertyAnimator>
UIViewPropertyAnimator::make(double duration, UIViewAnimationCurve curve, std::function<void()> animations) {
    // Plain `new` because the constructor is private and `std::make_shared` could not reach it.
    auto animator = std::shared_ptr<UIViewPropertyAnimator>(new UIViewPropertyAnimator(duration, curve));
    animator->addAnimations(std::move(animations));
    return animator;
}

void UIViewPropertyAnimator::addAnimations(std::function<void()> animations) {
    if (!animations) {
        return;
    }
    // Before the start or during the delay the block is only queued; `begin` runs it with the
    // others.
    if (!running_ || waitingForDelay_) {
        animations_.push_back(std::move(animations));
        return;
    }
    // Time left on the first group, e.g. started at 10.0 with duration 2 and now 11.5 gives 0.5;
    // past the end it clamps to 0.
    const double left = std::max(0.0, startedAt_ + duration_ - RunLoop::main().now());
    // No completion here: ending is driven only by the group made in `begin`.
    groups_.push_back(detail::AnimationCenter::shared().runAnimationBlock(
        {left, 0, detail::optionsForCurve(curve_), false}, animations, {}));
}

void UIViewPropertyAnimator::addCompletion(Completion completion) {
    if (completion) {
        completions_.push_back(std::move(completion));
    }
}

void UIViewPropertyAnimator::startAnimation() {
    // A second start while active or stopped is ignored.
    if (state_ != UIViewAnimatingState::inactive) {
        return;
    }
    state_ = UIViewAnimatingState::active;
    running_ = true;
    registerRunning();
    begin();
}

void UIViewPropertyAnimator::startAnimationAfterDelay(double delay) {
    if (state_ != UIViewAnimatingState::inactive) {
        return;
    }
    state_ = UIViewAnimatingState::active;
    running_ = true;
    waitingForDelay_ = true;
    registerRunning();
    // The timer holds the animator until it starts.
    delayTimer_ = RunLoop::main().schedule(delay, [self = sharedAs<UIViewPropertyAnimator>()] {
        // Cleared before `begin` so that blocks added from now on take the running path in
        // `addAnimations`.
        self->waitingForDelay_ = false;
        self->begin();
    });
}

void UIViewPropertyAnimator::begin() {
    startedAt_ = RunLoop::main().now();
    // Moved out and cleared so the member is empty again for any later start.
    auto blocks = std::move(animations_);
    animations_.clear();
    // The completion holds the animator until its animations end.
    groups_.push_back(detail::AnimationCenter::shared().runAnimationBlock(
        {duration_, 0, detail::optionsForCurve(curve_), false},
        [&blocks] {
            for (const auto& block : blocks) {
                block();
            }
        },
        [self = sharedAs<UIViewPropertyAnimator>()](bool) { self->animationsEnded(); }));
}

void UIViewPropertyAnimator::animationsEnded() {
    // Clearing the groups leaves none behind for a later start.
    for (auto group : groups_) {
        detail::AnimationCenter::shared().cancelGroup(group);
    }
    groups_.clear();
    running_ = false;
    state_ = UIViewAnimatingState::inactive;
    // State is already inactive here, so a completion may start the animator again.
    runCompletions(UIViewAnimatingPosition::end);
}

void UIViewPropertyAnimator::stopAnimation(bool withoutFinishing) {
    if (state_ != UIViewAnimatingState::active) {
        return;
    }
    // Keeps this alive while the timer and the completion that hold it are dropped.
    auto self = sharedAs<UIViewPropertyAnimator>();
    if (waitingForDelay_) {
        RunLoop::main().cancel(delayTimer_);
        waitingForDelay_ = false;
    }
    for (auto group : groups_) {
        detail::AnimationCenter::shared().cancelGroup(group);
    }
    groups_.clear();
    running_ = false;
    // Without finishing: inactive and completions dropped. Otherwise: stopped, completions kept
    // until `finishAnimation`.
    if (withoutFinishing) {
        state_ = UIViewAnimatingState::inactive;
        completions_.clear();
    } else {
        state_ = UIViewAnimatingState::stopped;
    }
}

void UIViewPropertyAnimator::finishAnimation(UIViewAnimatingPosition position) {
    // Only from stopped; any other state does nothing.
    if (state_ != UIViewAnimatingState::stopped) {
        return;
    }
    state_ = UIViewAnimatingState::inactive;
    runCompletions(position);
}

void UIViewPropertyAnimator::runCompletions(UIViewAnimatingPosition position) {
    // Moved out first, so completions added while these run are kept for the next run and the
    // loop's list is not changed under it.
    auto completions = std::move(completions_);
    completions_.clear();
    for (const auto& completion : completions) {
        completion(position);
    }
}

void UIViewPropertyAnimator::registerRunning() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Removes expired entries, ended ones and this animator's own earlier entry, so each appears
    // once and the list stays in start order.
    std::erase_if(r.animators, [this](const auto& entry) {
        auto animator = entry.lock();
        return !animator || animator.get() == this || !animator->isRunning();
    });
    r.animators.push_back(sharedAs<UIViewPropertyAnimator>());
}

std::vector<std::shared_ptr<UIViewPropertyAnimator>> UIViewPropertyAnimator::runningAnimators() {
    auto& r = registry();
    std::vector<std::shared_ptr<UIViewPropertyAnimator>> result;
    std::lock_guard lock(r.mutex);
    for (const auto& entry : r.animators) {
        // Checked again because an entry may have ended after it was registered.
        if (auto animator = entry.lock(); animator && animator->isRunning()) {
            result.push_back(std::move(animator));
        }
    }
    return result;
}

#pragma once

#include <Dispatch/RunLoop.hpp>
#include <Foundation/NSObject.hpp>
#include <UIKit/Animation/AnimationCenter.hpp>
#include <UIKit/UIViewAnimationOptions.hpp>

#include <functional>
#include <memory>
#include <vector>

class UIViewPropertyAnimatorTestApi;

// Where a property animator ended.
enum class UIViewAnimatingPosition { end = 0, start = 1, current = 2 };

// The life cycle of a property animator: inactive until started, active while waiting for
// its delay or running, stopped after `stopAnimation(false)` until `finishAnimation(position)`.
enum class UIViewAnimatingState { inactive = 0, active = 1, stopped = 2 };

// Animates the changes made by its animation blocks over `duration` with `curve`. Unlike
// UIView's statics, the blocks run when the animator starts (after the delay, on the main
// loop), so they animate from wherever the views stand at that moment. Completions run on
// the main loop when the animations end, with position `end`.
//
// A started animator keeps itself alive until it ends or is stopped; its owner need not
// hold it. Main thread only.
class UIViewPropertyAnimator : public NSObject {
public:
    using Completion = std::function<void(UIViewAnimatingPosition)>;

    static std::shared_ptr<UIViewPropertyAnimator> make(double duration, UIViewAnimationCurve curve,
                                                        std::function<void()> animations = {});

    double duration() const { return duration_; }
    UIViewAnimationCurve curve() const { return curve_; }
    UIViewAnimatingState state() const { return state_; }
    // From the start, delay included, until the animations end or are stopped.
    bool isRunning() const { return running_; }

    // Before the start the block waits for it; while running it animates over the time left.
    void addAnimations(std::function<void()> animations);
    void addCompletion(Completion completion);

    // Runs the animation blocks now. Only from the inactive state.
    void startAnimation();
    // Runs the animation blocks `delay` seconds from now, on the main loop (a later turn
    // also for a delay of 0). Only from the inactive state.
    void startAnimationAfterDelay(double delay);
    // Removes the running animations; the views show their model values. Without
    // finishing, the completions are dropped and the animator is inactive; otherwise it
    // is stopped and `finishAnimation` runs them.
    void stopAnimation(bool withoutFinishing);
    // After `stopAnimation(false)`: runs the completions with `position`.
    void finishAnimation(UIViewAnimatingPosition position);

private:
    friend class ::UIViewPropertyAnimatorTestApi;

    UIViewPropertyAnimator(double duration, UIViewAnimationCurve curve)
        : duration_(duration), curve_(curve) {}
    void begin();
    void registerRunning();
    void animationsEnded();
    void runCompletions(UIViewAnimatingPosition position);
    // The animators started and not yet ended or stopped, waiting for their delay or
    // running, in the order they were started; also those nobody holds.
    static std::vector<std::shared_ptr<UIViewPropertyAnimator>> runningAnimators();

    double duration_;
    UIViewAnimationCurve curve_;
    std::vector<std::function<void()>> animations_;
    std::vector<Completion> completions_;
    UIViewAnimatingState state_ = UIViewAnimatingState::inactive;
    bool running_ = false;
    bool waitingForDelay_ = false;
    RunLoop::TimerId delayTimer_ = 0;
    double startedAt_ = 0;
    std::vector<detail::AnimationCenter::GroupId> groups_;
};

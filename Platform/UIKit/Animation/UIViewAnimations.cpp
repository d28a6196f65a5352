/*
 * Forwards UIView's animation calls to the shared UIAnimationCenter, which does the work. Plain
 * and keyframe blocks take one path and differ only in the last field of the settings passed on;
 * keyframes, transitions and unanimated changes each have their own call.
 */
#include <UIKit/UIAnimationCenter.hpp>
#include <UIKit/UIView.hpp>

// UIView's animation statics: thin front ends of the animation center, which keeps the
// running animations and answers presentation values.

void UIView::animate(double duration, double delay, UIViewAnimationOptions options,
                     std::function<void()> animations, std::function<void(bool)> completion) {
    // The trailing false marks a plain block; animateKeyframes sends true through this same call.
    UIAnimationCenter::shared().runAnimationBlock({duration, delay, options, false}, animations,
                                                  std::move(completion));
}

void UIView::animate(double duration, std::function<void()> animations,
                     std::function<void(bool)> completion) {
    // The short form adds no delay and UIViewAnimationOptionNone, so the block starts at once.
    animate(duration, 0, UIViewAnimationOptionNone, std::move(animations), std::move(completion));
}

void UIView::animateKeyframes(double duration, double delay, UIViewKeyframeAnimationOptions options,
                              std::function<void()> animations, std::function<void(bool)> completion) {
    UIAnimationCenter::shared().runAnimationBlock({duration, delay, options, true}, animations,
                                                  std::move(completion));
}

void UIView::addKeyframe(double relativeStartTime, double relativeDuration,
                         std::function<void()> animations) {
    // Start and duration are passed on unchanged; this layer does no range checks on them.
    UIAnimationCenter::shared().runKeyframe(relativeStartTime, relativeDuration, animations);
}

void UIView::transition(const std::shared_ptr<UIView>& view, double duration, UIViewAnimationOptions options,
                        std::function<void()> animations, std::function<void(bool)> completion) {
    UIAnimationCenter::shared().runTransition(view, duration, options, animations, std::move(completion));
}

void UIView::performWithoutAnimation(const std::function<void()>& actions) {
    UIAnimationCenter::shared().runWithoutAnimation(actions);
}

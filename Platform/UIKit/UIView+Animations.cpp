/*
 * Each static hands its arguments to the shared animation center. Plain and keyframe animations
 * both go through runAnimationBlock and differ only in the last field of the parameters, false for
 * plain and true for keyframes. Keyframes are passed to runKeyframe with their relative start and
 * duration. Transitions name the view they apply to, and performWithoutAnimation goes through
 * runWithoutAnimation.
 */
#include <UIKit/UIView.hpp>

#include <UIKit/Animation/AnimationCenter.hpp>

// UIView's animation statics: thin front ends of the animation center, which keeps the
// running animations and answers presentation values.

void UIView::animate(double duration, double delay, UIViewAnimationOptions options,
                     std::function<void()> animations, std::function<void(bool)> completion) {
    // The animations block is passed as it is, while the completion is moved into the center.
    detail::AnimationCenter::shared().runAnimationBlock({duration, delay, options, false}, animations,
                                                        std::move(completion));
}

void UIView::animate(double duration, std::function<void()> animations,
                     std::function<void(bool)> completion) {
    // The short form with no delay and no options; animate(0.3, block, done) equals animate(0.3,
    // 0, UIViewAnimationOptionNone, block, done).
    animate(duration, 0, UIViewAnimationOptionNone, std::move(animations), std::move(completion));
}

void UIView::animateKeyframes(double duration, double delay, UIViewKeyframeAnimationOptions options,
                              std::function<void()> animations, std::function<void(bool)> completion) {
    detail::AnimationCenter::shared().runAnimationBlock({duration, delay, options, true}, animations,
                                                        std::move(completion));
}

void UIView::addKeyframe(double relativeStartTime, double relativeDuration,
                         std::function<void()> animations) {
    // The start time and duration are fractions of the enclosing keyframe animation's duration;
    // 0.5 and 0.25 with a 2-second animation mean from 1 s to 1.5 s.
    detail::AnimationCenter::shared().runKeyframe(relativeStartTime, relativeDuration, animations);
}

void UIView::transition(const std::shared_ptr<UIView>& view, double duration, UIViewAnimationOptions options,
                        std::function<void()> animations, std::function<void(bool)> completion) {
    // Unlike the other statics, this one names the view the transition applies to.
    detail::AnimationCenter::shared().runTransition(view, duration, options, animations,
                                                    std::move(completion));
}

void UIView::performWithoutAnimation(const std::function<void()>& actions) {
    detail::AnimationCenter::shared().runWithoutAnimation(actions);
}

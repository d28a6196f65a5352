#include <Dispatch/RunLoop.hpp>
#include <UIKit/UIView.hpp>

// Placeholder until the animation system lands: blocks run at once and completions
// come after delay + duration, always finished.

namespace {
void finishLater(double after, std::function<void(bool)> completion) {
    if (completion) {
        RunLoop::main().schedule(after, [completion = std::move(completion)] { completion(true); });
    }
}
} // namespace

void UIView::animate(double duration, double delay, UIViewAnimationOptions, std::function<void()> animations,
                     std::function<void(bool)> completion) {
    if (animations) {
        animations();
    }
    finishLater(delay + duration, std::move(completion));
}

void UIView::animate(double duration, std::function<void()> animations, std::function<void(bool)> completion) {
    animate(duration, 0, UIViewAnimationOptionNone, std::move(animations), std::move(completion));
}

void UIView::animateKeyframes(double duration, double delay, UIViewKeyframeAnimationOptions options,
                              std::function<void()> animations, std::function<void(bool)> completion) {
    if (animations) {
        animations();
    }
    if (!(options & UIViewKeyframeAnimationOptionRepeat)) {
        finishLater(delay + duration, std::move(completion));
    }
}

void UIView::addKeyframe(double, double, std::function<void()> animations) {
    if (animations) {
        animations();
    }
}

void UIView::transition(const std::shared_ptr<UIView>&, double duration, UIViewAnimationOptions,
                        std::function<void()> animations, std::function<void(bool)> completion) {
    animate(duration, 0, UIViewAnimationOptionNone, std::move(animations), std::move(completion));
}

void UIView::performWithoutAnimation(const std::function<void()>& actions) {
    if (actions) {
        actions();
    }
}

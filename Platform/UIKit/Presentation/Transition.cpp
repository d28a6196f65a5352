/*
 * Helpers that time and drive controller transitions. afterTransition defers completion work to
 * the main run loop, moveView and fadeView snap or animate a view, and AppearanceChange pairs a
 * controller's begin and end appearance calls.
 */
#include <UIKit/Presentation/Transition.hpp>

#include <Dispatch/RunLoop.hpp>
#include <UIKit/UIView.hpp>
#include <UIKit/UIViewController.hpp>

namespace detail {

void afterTransition(bool animated, std::function<void()> block) {
    if (animated) {
        RunLoop::main().schedule(UIViewController::transitionDuration, std::move(block));
    } else {
        RunLoop::main().post(std::move(block));
    }
}

void moveView(UIView& view, const CGRect& from, const CGRect& to, bool animated) {
    if (!animated) {
        UIView::performWithoutAnimation([&] { view.setFrame(to); });
        return;
    }
    // The start value is set outside any animation so that the animation begins from it, not from
    // wherever the view was.
    UIView::performWithoutAnimation([&] { view.setFrame(from); });
    UIView::animate(UIViewController::transitionDuration, [&] { view.setFrame(to); });
}

void fadeView(UIView& view, CGFloat from, CGFloat to, bool animated) {
    if (!animated) {
        UIView::performWithoutAnimation([&] { view.setAlpha(to); });
        return;
    }
    UIView::performWithoutAnimation([&] { view.setAlpha(from); });
    UIView::animate(UIViewController::transitionDuration, [&] { view.setAlpha(to); });
}

AppearanceChange::AppearanceChange(std::shared_ptr<UIViewController> controller, bool appearing,
                                   bool animated)
    : controller_(std::move(controller)) {
    controller_->beginAppearanceTransition(appearing, animated);
    // Stores what appearanceChanges reports right after beginning; end calls
    // endAppearanceTransition only if that value is unchanged, so a newer begin on the same
    // controller makes this end do nothing.
    change_ = controller_->appearanceChanges({});
}

void AppearanceChange::end() const {
    if (controller_ && controller_->appearanceChanges({}) == change_) {
        controller_->endAppearanceTransition();
    }
}

} // namespace detail

/*
 * Builds windows, applies safe-area and root-controller changes and routes touches. One view at a
 * time holds the touch, from `touchDown` until `touchUp` or `touchCancel`, and `lastTouch_` keeps
 * the latest point for a cancel. `tap` chains down and up.
 */
#include <UIKit/UIWindow.hpp>

#include <UIKit/Presentation/Transition.hpp>
#include <UIKit/UIScreen.hpp>
#include <UIKit/UIViewController.hpp>

#include <Dispatch/RunLoop.hpp>

std::shared_ptr<UIWindow> UIWindow::make(const CGSize& size, CGFloat scale) {
    auto window = UIView::make<UIWindow>(CGRect{0, 0, size.width, size.height});
    // A non-positive scale takes the main screen's; `setScale` also maps non-positive values to 1.
    window->setScale(scale > 0 ? scale : UIScreen::mainScreen().scale());
    return window;
}

void UIWindow::setSafeAreaInsets(const UIEdgeInsets& insets) {
    // Equal insets do nothing, so no change notice is sent.
    if (insets == safeAreaInsets_) {
        return;
    }
    safeAreaInsets_ = insets;
    safeAreaInsetsChanged({});
}

void UIWindow::setRootViewController(const std::shared_ptr<UIViewController>& controller) {
    if (controller == rootViewController_) {
        return;
    }
    auto former = std::move(rootViewController_);
    rootViewController_ = controller;
    detail::AppearanceChange leaving;
    if (former) {
        leaving = detail::AppearanceChange(former, false, false);
        // The old view is taken out only if it is loaded and still a direct subview of this
        // window; `viewIfLoaded` avoids loading it.
        if (const auto& view = former->viewIfLoaded(); view && view->superview().get() == this) {
            view->removeFromSuperview();
        }
    }
    detail::AppearanceChange coming;
    if (controller) {
        const auto& view = controller->view();
        view->setFrame(bounds());
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        coming = detail::AppearanceChange(controller, true, false);
        // Index 0 places it beneath the views of presented controllers.
        insertSubview(view, 0);
    }
    // The appearance changes are built inside the call, but their ends are posted, so the "did"
    // calls come on a later turn.
    RunLoop::main().post([leaving, coming] {
        leaving.end();
        coming.end();
    });
}

std::shared_ptr<UIView> UIWindow::touchDown(const CGPoint& point) {
    // A new touch while one is held cancels the old one first.
    if (touchView_) {
        touchCancel();
    }
    // Layout runs before hit testing so frames are current.
    layoutIfNeeded();
    auto self = std::static_pointer_cast<UIWindow>(shared_from_this());
    touchView_ = hitTest(point);
    lastTouch_ = point;
    if (touchView_) {
        touchView_->touchesBegan(UITouch(self, touchView_, point, UITouchPhase::began));
    }
    return touchView_;
}

void UIWindow::touchMove(const CGPoint& point) {
    lastTouch_ = point;
    if (auto view = touchView_) {
        auto self = std::static_pointer_cast<UIWindow>(shared_from_this());
        view->touchesMoved(UITouch(self, view, point, UITouchPhase::moved));
    }
}

void UIWindow::touchUp(const CGPoint& point) {
    // Cleared before delivery, so a touch started from inside `touchesEnded` begins with no
    // holder.
    auto view = std::move(touchView_);
    touchView_.reset();
    if (view) {
        auto self = std::static_pointer_cast<UIWindow>(shared_from_this());
        view->touchesEnded(UITouch(self, view, point, UITouchPhase::ended));
    }
}

void UIWindow::touchCancel() {
    auto view = std::move(touchView_);
    touchView_.reset();
    if (view) {
        auto self = std::static_pointer_cast<UIWindow>(shared_from_this());
        // A cancel has no point of its own, so the last known one is used.
        view->touchesCancelled(UITouch(self, view, lastTouch_, UITouchPhase::cancelled));
    }
}

std::shared_ptr<UIView> UIWindow::tap(const CGPoint& point) {
    auto view = touchDown(point);
    touchUp(point);
    return view;
}

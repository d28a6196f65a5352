#include <UIKit/UIWindow.hpp>

#include <UIKit/UIScreen.hpp>

std::shared_ptr<UIWindow> UIWindow::make(const CGSize& size, CGFloat scale) {
    auto window = UIView::make<UIWindow>(CGRect{0, 0, size.width, size.height});
    window->setScale(scale > 0 ? scale : UIScreen::mainScreen().scale());
    return window;
}

void UIWindow::setSafeAreaInsets(const UIEdgeInsets& insets) {
    if (insets == safeAreaInsets_) {
        return;
    }
    safeAreaInsets_ = insets;
    safeAreaInsetsChanged({});
}

std::shared_ptr<UIView> UIWindow::touchDown(const CGPoint& point) {
    if (touchView_) {
        touchCancel();
    }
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
        view->touchesCancelled(UITouch(self, view, lastTouch_, UITouchPhase::cancelled));
    }
}

std::shared_ptr<UIView> UIWindow::tap(const CGPoint& point) {
    auto view = touchDown(point);
    touchUp(point);
    return view;
}

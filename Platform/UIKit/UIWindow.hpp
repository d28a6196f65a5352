#pragma once

#include <UIKit/UIEdgeInsets.hpp>
#include <UIKit/UITouch.hpp>
#include <UIKit/UIView.hpp>

#include <memory>

class UIViewController;

// The root of a screen's view tree: a view with a size in points, a scale (pixels per
// point, 3 on a phone) and safe-area insets (the parts of the screen that bars and
// rounded corners cover), which the host application or a test sets. The window keeps
// the constraint layout of its tree.
//
// The root view controller's view fills the window, beneath whatever controllers
// present over it.
//
// Touches enter here: `touchDown` hit-tests the window point and delivers the touch to
// the chosen view, which keeps it until `touchUp` (or `touchCancel`). Pending layout
// runs before a touch is delivered, as every event comes after the display update on
// the platform.
class UIWindow : public UIView {
public:
    static std::shared_ptr<UIWindow> make(const CGSize& size, CGFloat scale = 0);

    CGFloat scale() const { return scale_; }
    void setScale(CGFloat scale) { scale_ = scale > 0 ? scale : 1; }

    // The controller whose view fills the window; none at first.
    const std::shared_ptr<UIViewController>& rootViewController() const { return rootViewController_; }
    // Installs `controller`'s view at the window's bounds, following its size, beneath
    // presented controllers, and takes the former root's view out. The former root's
    // `viewWillDisappear` and the new one's `viewWillAppear` run inside the call, the
    // "did" calls on a later turn of the main loop, none of them animated.
    void setRootViewController(const std::shared_ptr<UIViewController>& controller);

    UIEdgeInsets safeAreaInsets() const override { return safeAreaInsets_; }
    void setSafeAreaInsets(const UIEdgeInsets& insets);

    // A finger touching down at `point` (window coordinates). Returns the view that
    // received the touch, none when nothing took it.
    std::shared_ptr<UIView> touchDown(const CGPoint& point);
    void touchMove(const CGPoint& point);
    void touchUp(const CGPoint& point);
    void touchCancel();
    // Down and up at the same point.
    std::shared_ptr<UIView> tap(const CGPoint& point);

protected:
    UIWindow() = default;

private:
    CGFloat scale_ = 1;
    UIEdgeInsets safeAreaInsets_{};
    std::shared_ptr<UIViewController> rootViewController_;
    std::shared_ptr<UIView> touchView_;
    CGPoint lastTouch_{};
};

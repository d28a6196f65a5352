#pragma once

#include <UIKit/UINavigationBar.hpp>
#include <UIKit/UIViewController.hpp>

#include <memory>
#include <vector>

// A container that shows one of a stack of controllers at a time, the top one, with a
// navigation bar over it.
//
// The shown child's view fills the navigation controller's view; the bar lies over the
// child's top edge (it does not change the child's safe area) and shows while its own
// hidden flag is off, which is the only state there is: set `navigationBar()`'s hidden
// flag directly; it does not animate.
//
// Push and pop change the stack inside the call. The child's view moves in from the
// right edge (or out to it, on a pop) over `transitionDuration` when animated. When the
// navigation controller is on screen the children hear the appearance calls: the one
// that goes first, then the one that comes, "will" inside the call and "did" when the
// move has ended. A popped controller stays the child of the navigation controller
// (so `navigationController()` still finds it in its disappearance calls) until then.
//
// Main thread only.
class UINavigationController : public UIViewController {
public:
    // A navigation controller whose stack holds `rootViewController` alone.
    static std::shared_ptr<UINavigationController>
    makeWithRootViewController(const std::shared_ptr<UIViewController>& rootViewController);

    // Bottom to top.
    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return stack_; }
    std::shared_ptr<UIViewController> topViewController() const;

    // Puts `controller` on top of the stack. A controller that is in the stack or has
    // another parent is refused with a message on stderr.
    void pushViewController(const std::shared_ptr<UIViewController>& controller, bool animated);
    // Takes the top controller off the stack and returns it; the root controller stays:
    // with one controller left this returns none and changes nothing.
    std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);

    const std::shared_ptr<UINavigationBar>& navigationBar() const { return navigationBar_; }

    void loadView() override;

protected:
    UINavigationController();

private:
    // Puts `child`'s view into this view, filling it, beneath the bar.
    void installChildView(UIViewController& child);
    // After the last running push or pop: of the children's views only the top one's
    // stays.
    void transitionEnded();
    bool isOnScreen() const;

    std::vector<std::shared_ptr<UIViewController>> stack_;
    std::shared_ptr<UINavigationBar> navigationBar_;
    int runningTransitions_ = 0;
    // Children whose views leave when the running pushes and pops have ended.
    std::vector<std::shared_ptr<UIViewController>> leaving_;
};

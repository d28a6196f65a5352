/*
 * Checks how UIControl dispatches its touch-up-inside action. With an explicit target it sends
 * once per tap that ends inside, sends nothing when disabled, and does not keep the target alive.
 * With a null target it sends the action by name to the nearest responder up the view and
 * view-controller chain that exposes that name. Tooltip, a view above the control, and Controller,
 * a responder attached to a root view, both register the name through exposeAction.
 */
#include <UIKit/UIControl.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Counts the taps sent to it as the explicit target.
struct Holder : UIView {
    int taps = 0;
    void tapped() { ++taps; }
};

// A responder that handles the action name "nextButtonAction".
class Tooltip : public UIView {
public:
    int handled = 0;

protected:
    void initWithFrame(const CGRect& frame) override {
        UIView::initWithFrame(frame);
        // The action is registered at init, so every Tooltip made through UIView::make answers the
        // name; the lambda captures this to count calls.
        exposeAction("nextButtonAction", [this] { ++handled; });
    }
};

class Controller : public UIResponder {
public:
    // The constructor is private, so a Controller is only made here, held by a shared pointer.
    static std::shared_ptr<Controller> make() { return std::shared_ptr<Controller>(new Controller()); }
    int handled = 0;

private:
    Controller() {
        exposeAction("nextButtonAction", [this] { ++handled; });
    }
};
} // namespace

TEST(UIControl, TouchUpInsideSendsTheActionToAnExplicitTargetOncePerTap) {
    auto window = UIWindow::make({100, 100});
    auto holder = UIView::make<Holder>({0, 0, 100, 100});
    auto control = UIView::make<UIControl>({10, 10, 20, 20});
    window->addSubview(holder);
    holder->addSubview(control);
    control->addTarget(holder, &Holder::tapped, UIControlEventTouchUpInside);

    window->tap({15, 15});
    // Both taps start and end inside the control's 10 to 30 square and count; the touch that ends
    // at 60, 60 leaves it and does not.
    window->tap({20, 20});
    window->touchDown({15, 15});
    window->touchUp({60, 60}); // ends outside

    EXPECT_TRUE(control->isEnabled());
    EXPECT_EQ(holder->taps, 2);
}

TEST(UIControl, ADisabledControlSendsNothingAndLetsTouchesThrough) {
    auto window = UIWindow::make({100, 100});
    auto holder = UIView::make<Holder>({0, 0, 100, 100});
    auto control = UIView::make<UIControl>({10, 10, 20, 20});
    window->addSubview(holder);
    holder->addSubview(control);
    control->addTarget(holder, &Holder::tapped, UIControlEventTouchUpInside);

    control->setEnabled(false);
    // tap returns the view that took the touch; a disabled control is passed over, so holder gets
    // it.
    auto hit = window->tap({15, 15});

    EXPECT_EQ(hit, holder);
    EXPECT_EQ(holder->taps, 0);
}

TEST(UIControl, HoldsItsTargetWeakly) {
    auto window = UIWindow::make({100, 100});
    auto control = UIView::make<UIControl>({0, 0, 100, 100});
    window->addSubview(control);
    auto target = UIView::make<Holder>();
    std::weak_ptr<Holder> weak = target;
    control->addTarget(target, &Holder::tapped, UIControlEventTouchUpInside);

    // Dropping the only strong reference must destroy the target even though the control still has
    // it registered; the later tap then has nothing to call.
    target.reset();
    window->tap({50, 50});

    EXPECT_TRUE(weak.expired());
}

TEST(UIControl, ANilTargetActionGoesToTheFirstResponderUpTheChainThatHandlesIt) {
    auto window = UIWindow::make({400, 400});
    auto tooltip = UIView::make<Tooltip>({0, 0, 320, 181});
    auto body = UIView::make({0, 0, 308, 169});
    auto button = UIView::make<UIControl>({100, 100, 50, 20});
    window->addSubview(tooltip);
    tooltip->addSubview(body);
    body->addSubview(button);
    // A null target sends the action by name; neither the button nor body exposes it, so it climbs
    // to tooltip.
    button->addTarget(nullptr, "nextButtonAction", UIControlEventTouchUpInside);

    window->tap({110, 110});

    EXPECT_EQ(tooltip->handled, 1);
}

TEST(UIControl, TheChainReachesAViewController) {
    auto window = UIWindow::make({100, 100});
    auto root = UIView::make({0, 0, 100, 100});
    auto controller = Controller::make();
    root->setViewController(controller);
    window->addSubview(root);
    auto button = UIView::make<UIControl>({0, 0, 50, 50});
    root->addSubview(button);
    button->addTarget(nullptr, "nextButtonAction", UIControlEventTouchUpInside);

    window->tap({10, 10});
    // A second action, for a name no responder exposes, is added; the first still reaches the
    // controller, giving two in total.
    button->addTarget(nullptr, "unknownAction", UIControlEventTouchUpInside);
    window->tap({10, 10});

    EXPECT_EQ(controller->handled, 2);
    // The root view's next responder is its view controller, which is how the chain reaches it.
    EXPECT_EQ(root->nextResponder(), controller);
}

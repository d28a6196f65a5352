/*
 * Drives the appearance callbacks through a navigation controller that a host presents modally,
 * with every callback written to one shared AppearanceLog. Flow builds the window with the host as
 * root and a TestScreen inside a navigation controller, then clears the log, so each step is
 * compared only with the calls it caused. Each step, either a tap on a button found by its height
 * or a given action, is followed by one transition's worth of clock and a drain of the log.
 * TestScreen hides the bar while it shows, shows it when it leaves, and hands its result over in
 * the dismiss completion.
 */
#include "Orvalen/Extentions/UIViewController+Ext.hpp"
#include "Platform/UIKit/Support/AppearanceLog.hpp"
#include "Support/TestClock.hpp"

#include <UIKit/Testing/UIAlertControllerTestApi.hpp>
#include <UIKit/UIAlertController.hpp>
#include <UIKit/UIButton.hpp>
#include <UIKit/UINavigationController.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A small screen used the way the camera screen uses the controller layer: it lives in
// a navigation controller that a host presents modally, hides the bar while it shows,
// pushes a detail screen, shows the settings alert, closes by popping and sends by
// dismissing the navigation controller, handing its result over in the completion.
namespace {
constexpr double transition = UIViewController::transitionDuration;

class TestScreen : public LoggingController {
public:
    std::shared_ptr<LoggingController> detail;
    // Points at Flow's vector, so the Flow must outlive any send completion.
    std::vector<std::string>* delivered = nullptr;

    void viewDidLoad() override {
        LoggingController::viewDidLoad();
        addButton("Next", 100, &TestScreen::next);
        addButton("Alert", 200, &TestScreen::alert);
        addButton("Close", 300, &TestScreen::close);
        addButton("Send", 400, &TestScreen::send);
    }
    void viewWillAppear(bool animated) override {
        LoggingController::viewWillAppear(animated);
        if (auto navigation = navigationController()) {
            navigation->navigationBar()->setHidden(true);
        }
    }
    void viewWillDisappear(bool animated) override {
        LoggingController::viewWillDisappear(animated);
        if (auto navigation = navigationController()) {
            navigation->navigationBar()->setHidden(false);
        }
    }

protected:
    using LoggingController::LoggingController;

private:
    // Puts a 190 by 50 button at (100, y); Flow::tap hits its centre. The target is the screen's
    // own shared pointer, so the screen must be owned by a shared_ptr by the time the view loads.
    void addButton(const std::string& title, CGFloat y, void (TestScreen::*action)()) {
        auto button = UIButton::make();
        button->setTitle(title, UIControlStateNormal);
        button->setFrame({100, y, 190, 50});
        button->addTarget(sharedAs<TestScreen>(), action, UIControlEventTouchUpInside);
        view()->addSubview(button);
    }
    void next() { navigationController()->pushViewController(detail, true); }
    void alert() { openSettingsUIAlertView(*this); }
    // Popping the root of a stack does nothing, so tapping Close on the root logs no calls.
    void close() {
        if (auto navigation = navigationController()) {
            navigation->popViewControllerAnimated(true);
        }
    }
    void send() {
        auto navigation = navigationController();
        if (!navigation) {
            return;
        }
        // The completion holds only a weak pointer; if the screen is gone when the dismissal ends,
        // nothing is delivered.
        std::weak_ptr<TestScreen> weak = sharedAs<TestScreen>();
        navigation->dismiss(true, [weak] {
            if (auto self = weak.lock()) {
                self->delivered->push_back("photo");
            }
        });
    }
};

struct Flow {
    std::shared_ptr<AppearanceLog> log = std::make_shared<AppearanceLog>();
    std::shared_ptr<UIWindow> window = UIWindow::make({390, 844}, 1);
    std::shared_ptr<LoggingController> host = LoggingController::make("host", log);
    std::shared_ptr<TestScreen> screen = UIViewController::make<TestScreen>(std::string("screen"), log);
    std::shared_ptr<UINavigationController> navigation =
        UINavigationController::makeWithRootViewController(screen);
    std::vector<std::string> delivered;

    Flow() {
        screen->detail = LoggingController::make("detail", log);
        screen->delivered = &delivered;
        window->setRootViewController(host);
        // Pumping lets the host load and appear, and clearing the log afterwards drops those calls
        // from every comparison.
        pumpMainLoop();
        log->clear();
    }

    // Taps the screen's button at height `y` and lets the transition end; returns the
    // calls heard.
    AppearanceLog tap(CGFloat y) {
        // x 195 = 100 + 190/2 and y + 25 are the button's centre.
        window->tap({195, y + 25});
        advanceClock(transition);
        return drain(*log);
    }
    AppearanceLog run(const std::function<void()>& step) {
        step();
        advanceClock(transition);
        return drain(*log);
    }
};
} // namespace

TEST(NavigationFlow, PushPopAlertAndSendInsideAPresentedNavigationController) {
    Flow flow;
    auto& nav = *flow.navigation;

    auto presenting = flow.run([&] { flow.host->present(flow.navigation, true); });
    bool barHiddenOnScreen = nav.navigationBar()->isHidden();
    auto closingTheRoot = flow.tap(300);
    auto pushing = flow.tap(100);
    bool barShownOverTheDetail = !nav.navigationBar()->isHidden();
    auto popping = flow.run([&] { nav.popViewControllerAnimated(true); });
    auto showingTheAlert = flow.tap(200);
    // The alert is presented from the screen, yet its presenting controller turns out to be the
    // navigation controller.
    auto alert = std::dynamic_pointer_cast<UIAlertController>(flow.screen->presentedViewController());
    ASSERT_NE(alert, nullptr);
    auto alertPresenter = alert->presentingViewController();
    // Dismissing the alert logs nothing, just as showing it did: the screen underneath gets no
    // appearance callbacks.
    auto cancelling = flow.run([&] { UIAlertControllerTestApi::pickAction(*alert, 1); });
    auto sending = flow.tap(400);

    EXPECT_EQ(presenting,
              (AppearanceLog{"screen.viewDidLoad", "host.viewWillDisappear(1)", "screen.viewWillAppear(1)",
                             "host.viewDidDisappear(1)", "screen.viewDidAppear(1)"}));
    EXPECT_TRUE(barHiddenOnScreen);
    EXPECT_TRUE(closingTheRoot.empty()); // the root of a stack cannot be popped
    EXPECT_EQ(pushing,
              (AppearanceLog{"screen.viewWillDisappear(1)", "detail.viewDidLoad", "detail.viewWillAppear(1)",
                             "screen.viewDidDisappear(1)", "detail.viewDidAppear(1)"}));
    EXPECT_TRUE(barShownOverTheDetail);
    EXPECT_EQ(popping, (AppearanceLog{"detail.viewWillDisappear(1)", "screen.viewWillAppear(1)",
                                      "detail.viewDidDisappear(1)", "screen.viewDidAppear(1)"}));
    EXPECT_TRUE(showingTheAlert.empty());
    EXPECT_EQ(alertPresenter, flow.navigation);
    EXPECT_TRUE(cancelling.empty());
    // Sending dismisses the whole navigation controller, so the host appears again and the
    // completion delivers one photo.
    EXPECT_EQ(sending, (AppearanceLog{"screen.viewWillDisappear(1)", "host.viewWillAppear(1)",
                                      "screen.viewDidDisappear(1)", "host.viewDidAppear(1)"}));
    EXPECT_EQ(flow.delivered, std::vector<std::string>{"photo"});
    EXPECT_FALSE(nav.navigationBar()->isHidden());
    EXPECT_EQ(flow.window->subviews(), std::vector<UIViewRef>{flow.host->view()});
    EXPECT_EQ(flow.host->presentedViewController(), nullptr);
}

// The navigation controller is the window's root here and presented by no one, so the dismissal
// logs nothing and the root stays in place, yet the completion still runs and delivers.
TEST(NavigationFlow, SendingFromANavigationControllerThatIsNotPresentedStillDelivers) {
    Flow flow;
    flow.window->setRootViewController(flow.navigation);
    pumpMainLoop();
    flow.log->clear();

    auto sending = flow.tap(400);

    EXPECT_TRUE(sending.empty());
    EXPECT_EQ(flow.delivered, std::vector<std::string>{"photo"});
    EXPECT_EQ(flow.window->rootViewController(), flow.navigation);
}

/*
 * Checks how a window installs its root view controller. The root's view fills the window and
 * follows its frame, and appearance calls come in a fixed order, with the did-calls on a later
 * run-loop turn. A container passes these calls only to children whose views sit in its view.
 * LoggingController writes each call into the shared AppearanceLog.
 */
#include "Platform/UIKit/Support/AppearanceLog.hpp"
#include "Support/TestClock.hpp"

#include <UIKit/UIViewController.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <memory>

TEST(UIWindowRootViewController, FillsTheWindowAndAppearsWithDidOnALaterTurn) {
    auto log = std::make_shared<AppearanceLog>();
    auto window = UIWindow::make({300, 500}, 1);
    auto overlay = UIView::make({0, 0, 10, 10});
    // The overlay is added first, yet the root's view is expected first in the subview list.
    window->addSubview(overlay);
    auto root = LoggingController::make("root", log);

    window->setRootViewController(root);
    // drain takes what the set call logged and empties the log, so only the run-loop turn's
    // entries remain.
    AppearanceLog inCall = drain(*log);
    RunLoop::main().runOnce();
    // Swaps width and height; the root's view must follow to 500 by 300.
    window->setFrame({0, 0, 500, 300}); // rotation

    EXPECT_EQ(inCall, (AppearanceLog{"root.viewDidLoad", "root.viewWillAppear(0)"}));
    EXPECT_EQ(*log, AppearanceLog{"root.viewDidAppear(0)"});
    EXPECT_EQ(window->rootViewController(), root);
    EXPECT_EQ(window->subviews().front(), root->view());
    EXPECT_EQ(root->view()->frame(), (CGRect{0, 0, 500, 300}));
}

TEST(UIWindowRootViewController, ANewRootTakesTheFormerOnesPlace) {
    auto log = std::make_shared<AppearanceLog>();
    auto window = UIWindow::make({300, 500}, 1);
    auto former = LoggingController::make("former", log);
    auto next = LoggingController::make("next", log);
    window->setRootViewController(former);
    pumpMainLoop();
    log->clear();

    window->setRootViewController(next);
    pumpMainLoop();

    // Both will-calls come within the set call, with next loaded between them, and both did-calls
    // follow in the pumped turn.
    EXPECT_EQ(*log,
              (AppearanceLog{"former.viewWillDisappear(0)", "next.viewDidLoad", "next.viewWillAppear(0)",
                             "former.viewDidDisappear(0)", "next.viewDidAppear(0)"}));
    EXPECT_EQ(former->view()->superview(), nullptr);
    EXPECT_EQ(window->subviews(), std::vector<UIViewRef>{next->view()});
}

TEST(UIWindowRootViewController, AContainerPassesItsCallsToTheChildrenInItsView) {
    auto log = std::make_shared<AppearanceLog>();
    auto window = UIWindow::make({300, 500}, 1);
    auto parent = LoggingController::make("parent", log);
    auto shown = LoggingController::make("shown", log);
    auto offscreen = LoggingController::make("offscreen", log);
    parent->addChildViewController(shown);
    parent->addChildViewController(offscreen);
    parent->view()->addSubview(shown->view());
    // offscreen is loaded, but its view never enters parent's view, so it must get no appearance
    // calls. The clear drops the load entries.
    offscreen->loadViewIfNeeded();
    log->clear();

    window->setRootViewController(parent);
    pumpMainLoop();
    window->setRootViewController(nullptr);
    pumpMainLoop();

    EXPECT_EQ(*log, (AppearanceLog{"parent.viewWillAppear(0)", "shown.viewWillAppear(0)",
                                   "parent.viewDidAppear(0)", "shown.viewDidAppear(0)",
                                   "parent.viewWillDisappear(0)", "shown.viewWillDisappear(0)",
                                   "parent.viewDidDisappear(0)", "shown.viewDidDisappear(0)"}));
}

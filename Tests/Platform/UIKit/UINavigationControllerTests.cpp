/*
 * Tests UINavigationController's stack, layout, appearance callbacks and push animation. Stack
 * puts a navigation controller holding one LoggingController in the window as its root and gives
 * the window top and bottom safe insets of 47 and 34 points. It then pumps the main loop so the
 * first appearance completes, and clears the shared log so that each test sees only its own calls.
 * Each change is split into what is logged during the call, taken with drain, and what advancing
 * the test clock adds afterwards; animated and unanimated runs share one body through the "1"/"0"
 * flag that the log records.
 */
#include "Platform/UIKit/Support/AppearanceLog.hpp"
#include "Platform/UIKit/Support/PixelTesting.hpp"
#include "Support/TestClock.hpp"

#include <UIKit/Rendering/Renderer.hpp>
#include <UIKit/UINavigationController.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
constexpr double transition = UIViewController::transitionDuration;

// A navigation controller on screen as the window's root, showing `first`.
struct Stack {
    std::shared_ptr<AppearanceLog> log = std::make_shared<AppearanceLog>();
    std::shared_ptr<UIWindow> window = UIWindow::make({390, 844}, 1);
    std::shared_ptr<LoggingController> first = LoggingController::make("first", log);
    std::shared_ptr<UINavigationController> navigation =
        UINavigationController::makeWithRootViewController(first);

    Stack() {
        window->setSafeAreaInsets({47, 0, 34, 0});
        window->setRootViewController(navigation);
        pumpMainLoop();
        log->clear();
    }
};
} // namespace

TEST(UINavigationController, ShowsTheTopChildFillingItsViewBeneathTheBar) {
    Stack stack;

    stack.window->layoutIfNeeded();

    const auto& view = stack.navigation->view();
    EXPECT_EQ(stack.navigation->topViewController(), stack.first);
    // The child's view comes first and the bar last, so the bar lies above the content.
    EXPECT_EQ(view->subviews(),
              (std::vector<UIViewRef>{stack.first->view(), stack.navigation->navigationBar()}));
    // The child's view fills the whole navigation view beneath the bar and receives the window's
    // safe insets, rather than being shrunk to fit below the bar.
    EXPECT_EQ(stack.first->view()->frame(), (CGRect{0, 0, 390, 844}));
    // The bar's height is the 47 point top inset plus 44.
    EXPECT_EQ(stack.navigation->navigationBar()->frame(), (CGRect{0, 0, 390, 47 + 44}));
    EXPECT_EQ(stack.first->view()->safeAreaInsets(), (UIEdgeInsets{47, 0, 34, 0}));
    EXPECT_EQ(stack.first->navigationController(), stack.navigation);
}

TEST(UINavigationController, TheBarsOwnHiddenFlagIsTheTruth) {
    Stack stack;
    const auto& bar = stack.navigation->navigationBar();
    bool shownAtFirst = !bar->isHidden();

    bar->setHidden(true);

    EXPECT_TRUE(shownAtFirst);
    EXPECT_TRUE(stack.navigation->navigationBar()->isHidden());
}

TEST(UINavigationController, PushChangesTheStackAtOnceAndTheAppearanceWhenTheMoveEnds) {
    for (bool animated : {true, false}) {
        Stack stack;
        auto second = LoggingController::make("second", stack.log);
        std::string a = animated ? "1" : "0";

        stack.navigation->pushViewController(second, animated);
        AppearanceLog inCall = drain(*stack.log);
        auto stackInCall = stack.navigation->viewControllers();
        // Even without animation, the did calls arrive only once the clock is advanced, here by 0.
        advanceClock(animated ? transition : 0);

        EXPECT_EQ(inCall, (AppearanceLog{"first.viewWillDisappear(" + a + ")", "second.viewDidLoad",
                                         "second.viewWillAppear(" + a + ")"}));
        EXPECT_EQ(*stack.log,
                  (AppearanceLog{"first.viewDidDisappear(" + a + ")", "second.viewDidAppear(" + a + ")"}));
        // The stack already holds both controllers when push returns, before any animation has
        // ended.
        EXPECT_EQ(stackInCall, (std::vector<UIViewControllerRef>{stack.first, second}));
        EXPECT_EQ(stack.navigation->topViewController(), second);
        // Once the push ends, the covered controller's view is taken out of the hierarchy.
        EXPECT_EQ(stack.first->view()->superview(), nullptr);
        EXPECT_EQ(second->view()->frame(), stack.navigation->view()->bounds());
        // After the push the bar is still the front subview.
        EXPECT_EQ(stack.navigation->view()->subviews().back(), stack.navigation->navigationBar());
    }
}

TEST(UINavigationController, APoppedChildKeepsItsNavigationControllerUntilItHasDisappeared) {
    for (bool animated : {true, false}) {
        Stack stack;
        auto second = LoggingController::make("second", stack.log);
        // The push is unanimated and the loop is pumped, so the pop starts from a settled stack
        // and a cleared log.
        stack.navigation->pushViewController(second, false);
        pumpMainLoop();
        stack.log->clear();
        std::string a = animated ? "1" : "0";

        auto popped = stack.navigation->popViewControllerAnimated(animated);
        AppearanceLog inCall = drain(*stack.log);
        auto navigationInCall = second->navigationController();
        advanceClock(animated ? transition : 0);

        EXPECT_EQ(popped, second);
        EXPECT_EQ(inCall,
                  (AppearanceLog{"second.viewWillDisappear(" + a + ")", "first.viewWillAppear(" + a + ")"}));
        EXPECT_EQ(*stack.log,
                  (AppearanceLog{"second.viewDidDisappear(" + a + ")", "first.viewDidAppear(" + a + ")"}));
        // During the call the popped child still reports its navigation controller; after the move
        // ends it reports null.
        EXPECT_EQ(navigationInCall, stack.navigation);
        EXPECT_EQ(second->navigationController(), nullptr);
        EXPECT_EQ(stack.navigation->viewControllers(), std::vector<UIViewControllerRef>{stack.first});
        EXPECT_EQ(second->view()->superview(), nullptr);
        EXPECT_EQ(stack.first->view()->superview(), stack.navigation->view());
    }
}

TEST(UINavigationController, PoppingTheRootReturnsNoneAndChangesNothing) {
    Stack stack;

    auto popped = stack.navigation->popViewControllerAnimated(true);
    // Popping the root returns null at once, and advancing past the transition reveals no delayed
    // effect.
    advanceClock(transition);

    EXPECT_EQ(popped, nullptr);
    EXPECT_TRUE(stack.log->empty());
    EXPECT_EQ(stack.navigation->viewControllers(), std::vector<UIViewControllerRef>{stack.first});
    EXPECT_EQ(stack.first->view()->superview(), stack.navigation->view());
}

TEST(UINavigationController, APushedViewMovesInFromTheRightEdge) {
    Stack stack;
    stack.navigation->navigationBar()->setHidden(true);
    stack.first->view()->setBackgroundColor(UIColor::colorWithRGBA(1, 0, 0));
    auto second = UIViewController::make();
    second->view()->setBackgroundColor(UIColor::colorWithRGBA(0, 0, 1));

    stack.navigation->pushViewController(second, true);
    advanceClock(transition / 2);
    auto halfway = Renderer::render(*stack.window);
    advanceClock(transition / 2);
    auto end = Renderer::render(*stack.window);

    // Ease-in-out is halfway at half the time: the left edge at 195 points.
    EXPECT_TRUE(pixelNear(*halfway, 180, 400, rgba(255, 0, 0)));
    // Points equal pixels at scale 1: x 180 lies left of the incoming edge and shows the red view,
    // and x 210 lies right of it and shows blue.
    EXPECT_TRUE(pixelNear(*halfway, 210, 400, rgba(0, 0, 255)));
    // By the end the incoming view covers the left edge.
    EXPECT_TRUE(pixelNear(*end, 10, 400, rgba(0, 0, 255)));
}

TEST(UINavigationController, OffScreenItOnlyKeepsTheStack) {
    auto log = std::make_shared<AppearanceLog>();
    auto first = LoggingController::make("first", log);
    auto second = LoggingController::make("second", log);
    auto navigation = UINavigationController::makeWithRootViewController(first);

    // The navigation controller is in no window, so the push logs no appearance calls, even after
    // the transition time.
    navigation->pushViewController(second, true);
    advanceClock(transition);
    // Loading the view loads only the top controller's view, which becomes the first subview; the
    // root's view never loads.
    navigation->loadViewIfNeeded();

    EXPECT_EQ(*log, AppearanceLog{"second.viewDidLoad"});
    EXPECT_EQ(navigation->view()->subviews().front(), second->view());
    EXPECT_FALSE(first->isViewLoaded());
}

TEST(UINavigationController, RefusesAControllerThatIsAlreadyInAStack) {
    Stack stack;

    testing::internal::CaptureStderr();
    // Pushing a controller that is already in the stack prints a "cannot push" message and leaves
    // both the stack and the log untouched.
    stack.navigation->pushViewController(stack.first, true);
    std::string message = testing::internal::GetCapturedStderr();

    EXPECT_NE(message.find("cannot push"), std::string::npos);
    EXPECT_EQ(stack.navigation->viewControllers(), std::vector<UIViewControllerRef>{stack.first});
    EXPECT_TRUE(stack.log->empty());
}

/*
 * Tests presenting and dismissing view controllers: the order of lifecycle calls and completions,
 * the view hierarchy, the slide-up animation, refusals, and transitions that are queued or
 * overtaken. Screen makes a LoggingController the root of a 390 by 844 window, pumps the main loop
 * until the root has appeared and clears the log. Controllers built through make log into the same
 * list, and note builds completions that append their own entry to it. Most tests take what the
 * call itself logged with drain, then advance the test clock by the transition duration to see the
 * did calls and the completion.
 */
#include "Platform/UIKit/Support/AppearanceLog.hpp"
#include "Platform/UIKit/Support/PixelTesting.hpp"
#include "Support/TestClock.hpp"

#include <UIKit/Rendering/Renderer.hpp>
#include <UIKit/UINavigationController.hpp>
#include <UIKit/UIViewController.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
constexpr double transition = UIViewController::transitionDuration;

// A window whose root controller has appeared, with a log of the lifecycle calls.
struct Screen {
    std::shared_ptr<AppearanceLog> log = std::make_shared<AppearanceLog>();
    std::shared_ptr<UIWindow> window = UIWindow::make({390, 844}, 1);
    std::shared_ptr<LoggingController> root = LoggingController::make("root", log);

    Screen() {
        window->setRootViewController(root);
        pumpMainLoop();
        log->clear();
    }

    std::shared_ptr<LoggingController> make(const std::string& name) {
        return LoggingController::make(name, log);
    }

    // Adds `entry` to the log; for completions.
    std::function<void()> note(const std::string& entry) {
        // The lambda copies the shared log pointer, so the log stays valid for a completion even
        // if that completion runs after the Screen is gone.
        return [log = log, entry] { log->push_back(entry); };
    }
};
} // namespace

TEST(UIViewControllerPresentation, WillCallsRunInsideTheCallDidCallsAndCompletionWhenTheTransitionEnds) {
    for (bool animated : {true, false}) {
        Screen screen;
        auto presented = screen.make("presented");
        std::string a = animated ? "1" : "0";

        // The will calls happen inside the call, and the presented view is loaded before them.
        screen.root->present(presented, animated, screen.note("completion"));
        AppearanceLog inCall = drain(*screen.log);
        if (animated) {
            // Just before the transition ends nothing more has been logged; the did calls and the
            // completion come only at its end.
            advanceClock(transition - 0.01);
            EXPECT_TRUE(screen.log->empty());
            advanceClock(0.01);
        } else {
            // Without animation, a single turn of the main run loop delivers the did calls and the
            // completion, rather than the present call itself.
            RunLoop::main().runOnce();
        }

        EXPECT_EQ(inCall, (AppearanceLog{"presented.viewDidLoad", "root.viewWillDisappear(" + a + ")",
                                         "presented.viewWillAppear(" + a + ")"}));
        EXPECT_EQ(*screen.log, (AppearanceLog{"root.viewDidDisappear(" + a + ")",
                                              "presented.viewDidAppear(" + a + ")", "completion"}));
        EXPECT_EQ(screen.root->presentedViewController(), presented);
        EXPECT_EQ(presented->presentingViewController(), screen.root);
        // The presented view is added as the window's front subview and fills the window's bounds.
        EXPECT_EQ(screen.window->subviews().back(), presented->view());
        EXPECT_EQ(presented->view()->frame(), screen.window->bounds());
    }
}

TEST(UIViewControllerPresentation, DismissalRunsWillInsideTheCallAndRemovesThePresentedViewAtTheEnd) {
    for (bool animated : {true, false}) {
        Screen screen;
        auto presented = screen.make("presented");
        screen.root->present(presented, false);
        pumpMainLoop();
        screen.log->clear();
        std::string a = animated ? "1" : "0";

        presented->dismiss(animated, screen.note("completion"));
        AppearanceLog inCall = drain(*screen.log);
        // This is read before the clock moves: during the call, the presented view still lies in
        // the window.
        bool viewStaysDuringTheCall = presented->view()->superview() == screen.window;
        advanceClock(animated ? transition : 0);

        EXPECT_EQ(inCall, (AppearanceLog{"presented.viewWillDisappear(" + a + ")",
                                         "root.viewWillAppear(" + a + ")"}));
        EXPECT_EQ(*screen.log, (AppearanceLog{"presented.viewDidDisappear(" + a + ")",
                                              "root.viewDidAppear(" + a + ")", "completion"}));
        EXPECT_TRUE(viewStaysDuringTheCall);
        // At the end of the transition the view is removed and both presentation links are
        // cleared.
        EXPECT_EQ(presented->view()->superview(), nullptr);
        EXPECT_EQ(screen.root->presentedViewController(), nullptr);
        EXPECT_EQ(presented->presentingViewController(), nullptr);
    }
}

TEST(UIViewControllerPresentation, APresentedViewSlidesUpOverThePresentingOne) {
    Screen screen;
    screen.root->view()->setBackgroundColor(UIColor::colorWithRGBA(1, 0, 0));
    auto presented = UIViewController::make();
    presented->view()->setBackgroundColor(UIColor::colorWithRGBA(0, 0, 1));

    screen.root->present(presented, true);
    // At the start the presented view is still below the screen, so the point 14 above the bottom
    // shows the red root.
    auto start = Renderer::render(*screen.window);
    advanceClock(transition / 2);
    auto halfway = Renderer::render(*screen.window);
    advanceClock(transition / 2);
    auto end = Renderer::render(*screen.window);

    EXPECT_TRUE(pixelNear(*start, 200, 830, rgba(255, 0, 0)));
    // Ease-in-out is halfway at half the time: the top edge at 422 points.
    EXPECT_TRUE(pixelNear(*halfway, 200, 400, rgba(255, 0, 0)));
    // Points equal pixels at scale 1: y 400 lies above the 422 edge and shows red, and y 440 lies
    // below it and shows blue.
    EXPECT_TRUE(pixelNear(*halfway, 200, 440, rgba(0, 0, 255)));
    // By the end the presented view covers the top of the window.
    EXPECT_TRUE(pixelNear(*end, 200, 10, rgba(0, 0, 255)));
}

TEST(UIViewControllerPresentation, PresentingFromAChildStartsFromItsTopmostParent) {
    Screen screen;
    auto child = screen.make("child");
    auto navigation = UINavigationController::makeWithRootViewController(child);
    screen.root->present(navigation, false);
    pumpMainLoop();
    auto presented = screen.make("presented");

    // The child sits in a navigation controller that root has presented, so that navigation
    // controller carries out the request.
    child->present(presented, false);
    pumpMainLoop();

    EXPECT_EQ(presented->presentingViewController(), navigation);
    EXPECT_EQ(navigation->presentedViewController(), presented);
    // The child still reports the controller presented on its behalf and, through its parent,
    // reports root as its presenter.
    EXPECT_EQ(child->presentedViewController(), presented);
    EXPECT_EQ(child->presentingViewController(), screen.root);
    EXPECT_EQ(navigation->presentingViewController(), screen.root);
}

TEST(UIViewControllerPresentation, RefusesWithAWarningWhatCannotBePresented) {
    struct Case {
        std::string name;
        std::function<void(Screen&, const UIViewControllerRef& presented)> present;
        std::string warning;
    };
    const std::vector<Case> cases = {
        {"a second one, as a double tap asks",
         [](Screen& s, const UIViewControllerRef& presented) {
             s.root->present(UIViewController::make(), true);
             // The first present is still animating, so this one is refused; root's appearance
             // calls from the accepted first present still reach the log.
             s.root->present(presented, true, s.note("completion"));
         },
         "which is already presenting"},
        {"from a controller in no window",
         [](Screen& s, const UIViewControllerRef& presented) {
             // A fresh controller whose view is in no window has nothing to present from.
             UIViewController::make()->present(presented, true, s.note("completion"));
         },
         "whose view is not in the window hierarchy"},
        {"a controller that is shown already",
         [](Screen& s, const UIViewControllerRef&) { s.root->present(s.root, true, s.note("completion")); },
         "which is already shown"},
    };

    for (const Case& c : cases) {
        Screen screen;
        auto presented = UIViewController::make();

        testing::internal::CaptureStderr();
        c.present(screen, presented);
        std::string warnings = testing::internal::GetCapturedStderr();
        // The clock runs on so that any queued completion would have been logged before the
        // checks.
        advanceClock(1);

        EXPECT_NE(warnings.find(c.warning), std::string::npos) << c.name << ": " << warnings;
        EXPECT_EQ(presented->presentingViewController(), nullptr) << c.name;
        // The refused controller's view is never loaded.
        EXPECT_FALSE(presented->isViewLoaded()) << c.name;
        // The log may hold root's calls from the first case's accepted present, so the check is
        // only that the last entry is not the completion.
        EXPECT_TRUE(screen.log->empty() || screen.log->back() != "completion") << c.name;
    }
}

TEST(UIViewControllerPresentation, DismissingWhatIsNotPresentedChangesNothingAndStillCompletesLater) {
    Screen screen;

    // Root presents nothing, so this dismissal has nothing to remove.
    screen.root->dismiss(true, screen.note("completion"));
    bool ranInTheCall = !screen.log->empty();
    // The completion still runs, but only on the next turn of the main run loop.
    RunLoop::main().runOnce();

    EXPECT_FALSE(ranInTheCall);
    EXPECT_EQ(*screen.log, AppearanceLog{"completion"});
    EXPECT_EQ(screen.window->rootViewController(), screen.root);
    EXPECT_EQ(screen.root->view()->superview(), screen.window);
}

TEST(UIViewControllerPresentation, ThePresentedControllerLivesUntilItsCompletionHasRun) {
    Screen screen;
    auto presented = UIViewController::make();
    std::weak_ptr<UIViewController> weak = presented;
    screen.root->present(presented, false);
    pumpMainLoop();
    // From here the test holds only the weak pointer, so whatever keeps the controller alive lies
    // inside UIKit.
    presented.reset();
    bool aliveInCompletion = false;

    // The dismissal is asked of the presenter; the completion sees the controller alive, and after
    // it has run the controller is released.
    screen.root->dismiss(true, [&] { aliveInCompletion = !weak.expired(); });
    advanceClock(transition);

    EXPECT_TRUE(aliveInCompletion);
    EXPECT_TRUE(weak.expired());
}

TEST(UIViewControllerPresentation, ADismissalAskedForDuringThePresentationWaitsForItsEnd) {
    Screen screen;
    auto presented = screen.make("presented");

    screen.root->present(presented, true, screen.note("presented"));
    // This is asked for while the presentation is still animating, so the dismissal is held until
    // the presentation ends.
    presented->dismiss(true, screen.note("dismissed"));
    AppearanceLog beforePresentationEnds = drain(*screen.log);
    advanceClock(transition);
    AppearanceLog whenPresentationEnds = drain(*screen.log);
    advanceClock(transition);

    EXPECT_EQ(beforePresentationEnds, (AppearanceLog{"presented.viewDidLoad", "root.viewWillDisappear(1)",
                                                     "presented.viewWillAppear(1)"}));
    // When the presentation ends, its did calls and its completion run first, and the queued
    // dismissal's will calls follow in the same step.
    EXPECT_EQ(whenPresentationEnds,
              (AppearanceLog{"root.viewDidDisappear(1)", "presented.viewDidAppear(1)", "presented",
                             "presented.viewWillDisappear(1)", "root.viewWillAppear(1)"}));
    // A second transition's worth of time completes the dismissal.
    EXPECT_EQ(*screen.log,
              (AppearanceLog{"presented.viewDidDisappear(1)", "root.viewDidAppear(1)", "dismissed"}));
    EXPECT_EQ(presented->view()->superview(), nullptr);
}

TEST(UIViewControllerPresentation, DismissingAPresenterTakesEverythingPresentedAboveIt) {
    Screen screen;
    auto first = screen.make("first");
    auto second = screen.make("second");
    screen.root->present(first, false);
    pumpMainLoop();
    first->present(second, false);
    pumpMainLoop();
    screen.log->clear();

    // Dismissing from root removes both presented controllers, with one dismissal and one
    // completion.
    screen.root->dismiss(true, screen.note("completion"));
    // The view of second, the topmost controller, leaves the window at once rather than at the end
    // of the transition.
    bool secondGoneAtOnce = second->view()->superview() == nullptr;
    advanceClock(transition);

    EXPECT_TRUE(secondGoneAtOnce);
    // `first` disappeared already when `second` covered it.
    EXPECT_EQ(*screen.log,
              (AppearanceLog{"second.viewWillDisappear(1)", "root.viewWillAppear(1)",
                             "second.viewDidDisappear(1)", "root.viewDidAppear(1)", "completion"}));
    // Both presentation links are cleared, and first's view is out of the window as well.
    EXPECT_EQ(screen.root->presentedViewController(), nullptr);
    EXPECT_EQ(first->presentedViewController(), nullptr);
    EXPECT_EQ(first->view()->superview(), nullptr);
}

TEST(UIViewControllerPresentation, OverFullScreenLeavesThePresenterOnScreenWithoutAppearanceCalls) {
    Screen screen;
    auto presented = screen.make("presented");
    // Over full screen the presenter stays visible, so only the presented controller gets
    // appearance calls and root gets none.
    presented->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);

    screen.root->present(presented, true);
    advanceClock(transition);
    presented->dismiss(true);
    advanceClock(transition);

    EXPECT_EQ(*screen.log, (AppearanceLog{"presented.viewDidLoad", "presented.viewWillAppear(1)",
                                          "presented.viewDidAppear(1)", "presented.viewWillDisappear(1)",
                                          "presented.viewDidDisappear(1)"}));
}

TEST(UIViewControllerPresentation, AChangeThatIsOvertakenGetsNoDidCall) {
    auto log = std::make_shared<AppearanceLog>();
    auto window = UIWindow::make({390, 844}, 1);
    auto root = LoggingController::make("root", log);
    auto presented = LoggingController::make("presented", log);

    // No main loop turn runs between setting the root and presenting, so root's initial appearance
    // has not finished.
    window->setRootViewController(root);
    root->present(presented, true);
    // After one turn root has had only its will call from the unanimated appearance; the
    // presentation began before its did call could run.
    RunLoop::main().runOnce();
    AppearanceLog afterOneTurn = *log;
    advanceClock(transition);

    EXPECT_EQ(afterOneTurn,
              (AppearanceLog{"root.viewDidLoad", "root.viewWillAppear(0)", "presented.viewDidLoad",
                             "root.viewWillDisappear(1)", "presented.viewWillAppear(1)"}));
    // Root never gets viewDidAppear(0), because its first appearance was overtaken, and it goes
    // straight on to viewDidDisappear(1).
    EXPECT_EQ(*log, (AppearanceLog{"root.viewDidLoad", "root.viewWillAppear(0)", "presented.viewDidLoad",
                                   "root.viewWillDisappear(1)", "presented.viewWillAppear(1)",
                                   "root.viewDidDisappear(1)", "presented.viewDidAppear(1)"}));
}

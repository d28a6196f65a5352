// What the host sees of the screen: send and close in every way a host may hold the
// screen, and the delegate.

#include "Orvalen/Support/ScreenFixture.hpp"

#include <string>
#include <vector>

namespace {
// A screen showing a photo with its sheet at rest in view, the tooltip closed.
struct ConfirmingScreen : ScreenFixture {
    // The order is show, close the tooltip, report a face, take a photo and settle, leaving the
    // photo with the sheet at rest at y 694.
    explicit ConfirmingScreen(Embedding embedding)
        : ScreenFixture(AVAuthorizationStatus::authorized, embedding) {
        show();
        closeTooltip();
        reportFace(true);
        takePhoto();
        settle();
    }
};
} // namespace

TEST(OrvalenVCHostInterface,
     SendDismissesTheNavigationControllerAndDeliversTheCapturedPhotoOnceInTheCompletion) {
    struct Case {
        const char* name;
        Embedding embedding;
        bool delivered;
    };
    // In every row but the last, the screen sits in a navigation controller.
    const std::vector<Case> table = {
        {"root of a presented navigation controller", Embedding::presentedNavigationRoot, true},
        {"pushed onto a presented navigation controller", Embedding::pushedOntoNavigation, true},
        // Nothing to dismiss: the completion still runs, so the photo is not lost.
        {"in a navigation controller that is the window's root", Embedding::navigationAsWindowRoot, true},
        {"presented without a navigation controller", Embedding::noNavigation, false},
    };

    for (const auto& row : table) {
        ConfirmingScreen confirming(row.embedding);
        auto photo = confirming.viewModel()->capturedImage();

        confirming.tap(*confirming.sendButton());
        // Read straight after the tap: delivery waits for the dismissal's completion, so the count
        // must be 0 here.
        const auto deliveredInsideTheTap = confirming.recorder->photos.size();
        // One transition's time and a main-loop pump let the dismissal finish and its completion
        // run.
        advanceClock(UIViewController::transitionDuration);
        pumpMainLoop();

        EXPECT_EQ(deliveredInsideTheTap, 0u) << row.name;
        if (row.delivered) {
            EXPECT_EQ(confirming.recorder->photos, std::vector<std::shared_ptr<UIImage>>{photo}) << row.name;
        } else {
            EXPECT_TRUE(confirming.recorder->photos.empty()) << row.name;
        }
        // Where the screen ends up depends on how it was held: a presented navigation controller
        // is gone, a window-root navigation controller stays, and a screen presented on its own
        // stays presented.
        switch (row.embedding) {
        case Embedding::presentedNavigationRoot:
        case Embedding::pushedOntoNavigation:
            EXPECT_EQ(confirming.host->presentedViewController(), nullptr) << row.name;
            EXPECT_EQ(confirming.window->subviews(), std::vector<UIViewRef>{confirming.host->view()})
                << row.name;
            break;
        case Embedding::navigationAsWindowRoot:
            EXPECT_EQ(confirming.window->rootViewController(), confirming.navigation) << row.name;
            break;
        case Embedding::noNavigation:
            EXPECT_EQ(confirming.host->presentedViewController(), confirming.screen) << row.name;
            break;
        }
        // A send changes nothing on the screen itself.
        EXPECT_EQ(confirming.sheet()->frame(), (CGRect{0, 694, 390, 150})) << row.name;
        EXPECT_EQ(confirming.viewModel()->capturedImage(), photo) << row.name;
    }
}

TEST(OrvalenVCHostInterface, SendWithoutADelegateOrWithTheDelegateGoneDismissesAndDeliversNothing) {
    // The first round sets no delegate. In the second, the delegate is set, and the test drops its
    // last reference to it after the tap, during the dismissal.
    for (bool releasedDuringTheDismissal : {false, true}) {
        ConfirmingScreen confirming(Embedding::presentedNavigationRoot);
        auto recorder = confirming.recorder;
        std::weak_ptr<PhotoRecorder> weakRecorder = recorder;
        confirming.screen->setDelegate(releasedDuringTheDismissal ? recorder : nullptr);
        // Dropping the fixture's reference leaves the local recorder as the test's only strong
        // reference.
        confirming.recorder.reset();

        confirming.tap(*confirming.sendButton());
        if (releasedDuringTheDismissal) {
            recorder.reset();
        }
        advanceClock(UIViewController::transitionDuration);
        pumpMainLoop();

        EXPECT_EQ(confirming.host->presentedViewController(), nullptr);
        if (releasedDuringTheDismissal) {
            // The recorder was freed before the completion ran, so nothing could be delivered to
            // it.
            EXPECT_TRUE(weakRecorder.expired());
        } else {
            EXPECT_TRUE(recorder->photos.empty());
        }
    }
}

TEST(OrvalenVCHostInterface, SendBeforeAnyPhotoDoesNothing) {
    ScreenFixture fixture;
    fixture.show();

    // Actions are sent directly, without the fixture's tap helper; with no photo taken, the
    // navigation controller stays presented and nothing is delivered.
    fixture.sendButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    advanceClock(UIViewController::transitionDuration);
    pumpMainLoop();

    EXPECT_EQ(fixture.host->presentedViewController(), fixture.navigation);
    EXPECT_TRUE(fixture.recorder->photos.empty());
}

TEST(OrvalenVCHostInterface, ClosePopsTheScreenWhereItCanAndNeverCallsTheDelegate) {
    struct Case {
        const char* name;
        Embedding embedding;
        bool confirming;
        bool popped;
    };
    // Close pops the screen only when it was pushed, whether live or confirming; otherwise it
    // stays where it is.
    const std::vector<Case> table = {
        {"pushed, live", Embedding::pushedOntoNavigation, false, true},
        {"pushed, confirming", Embedding::pushedOntoNavigation, true, true},
        {"root of its navigation controller", Embedding::presentedNavigationRoot, true, false},
        {"no navigation controller", Embedding::noNavigation, true, false},
    };

    for (const auto& row : table) {
        ScreenFixture fixture(AVAuthorizationStatus::authorized, row.embedding);
        fixture.show();
        fixture.closeTooltip();
        if (row.confirming) {
            fixture.takePhoto();
            ScreenFixture::settle();
        }

        fixture.tap(*fixture.backButton());
        advanceClock(UIViewController::transitionDuration);
        pumpMainLoop();

        // When popped, one controller remains and it is not the screen, the navigation bar is
        // visible again and the camera has stopped.
        if (row.popped) {
            EXPECT_EQ(fixture.navigation->viewControllers().size(), 1u) << row.name;
            EXPECT_NE(fixture.navigation->topViewController(), fixture.screen) << row.name;
            EXPECT_FALSE(fixture.navigation->navigationBar()->isHidden()) << row.name;
            EXPECT_FALSE(fixture.cameraManager()->isRunning()) << row.name;
        } else {
            // When not popped, the screen's view is still in the fixture's window.
            EXPECT_EQ(fixture.screen->view()->window(), fixture.window) << row.name;
        }
        // In no row does close deliver a photo.
        EXPECT_TRUE(fixture.recorder->photos.empty()) << row.name;
    }
}

// Appearing and disappearing: the navigation bar, the blur and the camera feed, in every
// state of the screen.

#include "Orvalen/Support/ScreenFixture.hpp"

#include <functional>
#include <string>
#include <vector>

// Each row brings the screen to a different state before the same push and pop: the permission
// panel with access undecided, the live camera once the tooltip is closed, or the confirmation
// step once a photo is taken and the main loop has settled.
TEST(OrvalenVCLifecycle, DisappearingAndAppearingAgainBlursAndClearsThePreviewAndStopsAndRestartsTheFeed) {
    struct Case {
        const char* name;
        AVAuthorizationStatus access;
        std::function<void(ScreenFixture&)> reachState;
    };
    const std::vector<Case> table = {
        {"permission", AVAuthorizationStatus::notDetermined, [](ScreenFixture&) {}},
        {"live", AVAuthorizationStatus::authorized, [](ScreenFixture& f) { f.closeTooltip(); }},
        {"confirming", AVAuthorizationStatus::authorized,
         [](ScreenFixture& f) {
             f.closeTooltip();
             f.takePhoto();
             ScreenFixture::settle();
         }},
    };
    struct Seen {
        bool barHidden, blurred, feedRunning;
        bool operator==(const Seen&) const = default;
    };

    for (const auto& row : table) {
        ScreenFixture fixture(row.access);
        fixture.show();
        row.reachState(fixture);
        // The lambda reads the bar, the blur and the feed at the moment it is called, so each
        // snapshot below shows what the push or pop has already done before the transition clock
        // runs.
        auto seen = [&] {
            return Seen{fixture.navigation->navigationBar()->isHidden(),
                        fixture.screen->cameraView()->isBlurred(), fixture.cameraManager()->isRunning()};
        };

        fixture.navigation->pushViewController(UIViewController::make(), true);
        const Seen covered = seen();
        advanceClock(UIViewController::transitionDuration);
        fixture.navigation->popViewControllerAnimated(true);
        const Seen back = seen();
        advanceClock(UIViewController::transitionDuration);

        // Every state must give the same pair: covered means the bar is shown, the preview blurred
        // and the feed stopped; back means the bar is hidden, the preview clear and the feed
        // running again.
        EXPECT_EQ(covered, (Seen{false, true, false})) << row.name;
        EXPECT_EQ(back, (Seen{true, false, true})) << row.name;
    }
}

// The host hides the bar itself before presenting, yet dismissing the screen still leaves the bar
// shown and the feed stopped.
TEST(OrvalenVCLifecycle, TheBarComesBackOnDisappearingEvenWhenTheHostHadHiddenIt) {
    ScreenFixture fixture;
    fixture.navigation = UINavigationController::makeWithRootViewController(fixture.screen);
    fixture.navigation->navigationBar()->setHidden(true);
    fixture.host->present(fixture.navigation, true);
    advanceClock(UIViewController::transitionDuration);

    fixture.host->dismiss(true);
    advanceClock(UIViewController::transitionDuration);

    EXPECT_FALSE(fixture.navigation->navigationBar()->isHidden());
    EXPECT_FALSE(fixture.cameraManager()->isRunning());
}

// With no navigation controller there is no bar to touch, but showing still starts the feed, and
// dismissing still stops it and blurs the preview.
TEST(OrvalenVCLifecycle, WithoutANavigationControllerTheScreenStillAppearsAndDisappears) {
    ScreenFixture fixture(AVAuthorizationStatus::authorized, Embedding::noNavigation);
    fixture.show();
    const bool runningWhileShown = fixture.cameraManager()->isRunning();

    fixture.host->dismiss(true);
    advanceClock(UIViewController::transitionDuration);

    EXPECT_TRUE(runningWhileShown);
    EXPECT_FALSE(fixture.cameraManager()->isRunning());
    EXPECT_TRUE(fixture.screen->cameraView()->isBlurred());
}

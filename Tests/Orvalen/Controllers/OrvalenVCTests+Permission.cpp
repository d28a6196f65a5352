// The permission flow: "Allow", the answer, the panel's way out, the camera build that
// follows, the settings alert on a refusal, and the one camera build per screen.

#include "Orvalen/Support/ScreenFixture.hpp"

#include "Orvalen/Helpers/Global.hpp"

#include <AVFoundation/AVCaptureVideoPreviewLayer.hpp>
#include <UIKit/Testing/UIAlertControllerTestApi.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {
// How long the panel takes to come in, and to go out.
constexpr double kPanelAnimation = 0.6;

// A screen shown without camera access, its panel in place.
struct PermissionScreen : ScreenFixture {
    // Access starts undecided, and the clock runs past the panel's entrance, so every test begins
    // with the panel fully in place and no prompt asked yet.
    PermissionScreen() : ScreenFixture(AVAuthorizationStatus::notDetermined) {
        show();
        advanceClock(kPanelAnimation);
    }
    // The user answers the open prompt; the screen hears it.
    void answer(bool granted) {
        prompt.answer(granted);
        // Pumping lets any work that the answer posts to the main loop run before the test looks
        // at the screen.
        pumpMainLoop();
    }
};

// Counts the views whose dynamic type is T or derives from it; an empty list gives 0.
template <class T> std::size_t countOf(const std::vector<UIViewRef>& views) {
    return std::size_t(std::count_if(views.begin(), views.end(), [](const UIViewRef& view) {
        return std::dynamic_pointer_cast<T>(view);
    }));
}
} // namespace

TEST(OrvalenVCPermission, GrantedAccessFadesThePanelOutThenBuildsTheCameraWithoutAnotherAppearance) {
    PermissionScreen screen;
    auto manager = screen.cameraManager();
    // Before any answer, the appearance has already started a session that runs with no inputs.
    const bool emptySessionRunning = manager->isRunning() && manager->captureSession()->inputs().empty();
    const auto& panel = screen.screen->requestAuthView();

    screen.tapAllow();
    const int asked = screen.prompt.asked();
    screen.answer(true);
    // Right after a granted answer, the root still holds only the fading panel; the camera views
    // arrive once the fade has ended.
    const auto duringTheFadeOut = screen.root()->subviews();
    advanceClock(kPanelAnimation);
    const auto afterTheFadeOut = screen.root()->subviews();
    screen.closeTooltip();
    // A report with no face must leave the shutter disabled.
    screen.reportFace(false);

    EXPECT_TRUE(emptySessionRunning);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(duringTheFadeOut, std::vector<UIViewRef>{panel});
    // The six controls, and the tooltip's dimming view and bubble.
    ASSERT_EQ(afterTheFadeOut.size(), 8u);
    EXPECT_EQ(afterTheFadeOut.front(), screen.screen->cameraView());
    EXPECT_NE(std::dynamic_pointer_cast<TooltipView>(afterTheFadeOut.back()), nullptr);
    EXPECT_EQ(panel->superview(), nullptr);
    // The session the appearance started now has the front camera and the frame output.
    EXPECT_EQ(screen.cameraManager(), manager);
    EXPECT_TRUE(manager->isRunning());
    EXPECT_EQ(manager->cameraPosition(), AVCaptureDevicePosition::front);
    EXPECT_EQ(manager->captureSession()->outputs().size(), 1u);
    EXPECT_FALSE(screen.shutter()->captureButton()->isEnabled());
}

// A refusal brings up the settings alert one transition later, with the panel still in place, the
// preview unblurred and the feed running; after the alert is dismissed, Allow asks a second time.
TEST(OrvalenVCPermission, ARefusalShowsTheSettingsAlertOverThePanelWhileTheScreenStaysAndAllowAsksAgain) {
    PermissionScreen screen;
    screen.tapAllow();

    screen.answer(false);
    advanceClock(UIViewController::transitionDuration);
    auto alert = screen.alert();
    const bool panelStayed = screen.screen->requestAuthView()->superview() == screen.root();
    const bool blurred = screen.screen->cameraView()->isBlurred();
    const bool feedRunning = screen.cameraManager()->isRunning();
    ASSERT_NE(alert, nullptr);
    // Picks the action at index 1; after it, the alert is gone and the root again holds only the
    // panel.
    UIAlertControllerTestApi::pickAction(*alert, 1);
    advanceClock(UIViewController::transitionDuration);
    pumpMainLoop();
    screen.tapAllow();

    EXPECT_EQ(alert->title(), Global::Strings::warning());
    EXPECT_TRUE(panelStayed);
    EXPECT_FALSE(blurred);
    EXPECT_TRUE(feedRunning);
    EXPECT_TRUE(screen.navigation->navigationBar()->isHidden());
    EXPECT_EQ(screen.alert(), nullptr);
    EXPECT_EQ(screen.root()->subviews(), std::vector<UIViewRef>{screen.screen->requestAuthView()});
    EXPECT_EQ(screen.prompt.asked(), 2);
}

// Either two granted answers arrive for one screen, or one arrives after the camera was already
// built at load; both ways must end with one camera view, one tooltip, eight root children, one
// output and one preview layer.
TEST(OrvalenVCPermission, TheCameraIsBuiltOnceWhateverGrantedAnswersFollow) {
    struct Case {
        const char* name;
        AVAuthorizationStatus atLoad;
        int allowTaps;
    };
    const std::vector<Case> table = {
        {"two taps on Allow, both granted", AVAuthorizationStatus::notDetermined, 2},
        {"a granted answer after the build at load", AVAuthorizationStatus::authorized, 1},
    };

    for (const auto& row : table) {
        ScreenFixture fixture(row.atLoad);
        fixture.show();
        advanceClock(kPanelAnimation);

        // All the taps come before any answer, so the granted answers reach the screen one after
        // another.
        for (int i = 0; i < row.allowTaps; ++i) {
            fixture.screen->didTapAllowButton();
        }
        for (int i = 0; i < row.allowTaps; ++i) {
            fixture.prompt.answer(true);
            pumpMainLoop();
        }
        advanceClock(kPanelAnimation);
        pumpMainLoop();

        auto children = fixture.root()->subviews();
        EXPECT_EQ(countOf<CameraUIView>(children), 1u) << row.name;
        EXPECT_EQ(countOf<TooltipView>(children), 1u) << row.name;
        EXPECT_EQ(children.size(), 8u) << row.name; // six controls, one dimming view, one bubble
        EXPECT_EQ(fixture.cameraManager()->captureSession()->outputs().size(), 1u) << row.name;
        auto layers = fixture.screen->cameraView()->layer()->sublayers();
        // Counts preview layers on the container's layer; a second build would add another.
        EXPECT_EQ(std::count_if(layers.begin(), layers.end(),
                                [](const auto& layer) {
                                    return std::dynamic_pointer_cast<AVCaptureVideoPreviewLayer>(layer) !=
                                           nullptr;
                                }),
                  1)
            << row.name;
    }
}

// Runs twice: once with the fixture's reference to the screen dropped before the answer, and once
// with it dropped after.
TEST(OrvalenVCPermission, AnAnswerFindsTheScreenOnlyIfItStillExistsButTheFadeOutKeepsItForTheBuild) {
    for (bool releasedBeforeTheAnswer : {true, false}) {
        ScreenFixture fixture(AVAuthorizationStatus::notDetermined);
        auto root = fixture.screen->view();
        auto panel = fixture.screen->requestAuthView();
        fixture.screen->didTapAllowButton();
        // The weak pointer watches the screen's lifetime without keeping it alive.
        std::weak_ptr<OrvalenVC> weakScreen = fixture.screen;

        if (releasedBeforeTheAnswer) {
            fixture.screen.reset();
        }
        fixture.prompt.answer(true);
        pumpMainLoop();
        // The fixture now holds no reference in either case, so anything still alive during the
        // fade is kept by the answer's work.
        fixture.screen.reset();
        const bool keptDuringTheFadeOut = !weakScreen.expired();
        advanceClock(kPanelAnimation);
        pumpMainLoop();

        EXPECT_TRUE(weakScreen.expired());
        if (releasedBeforeTheAnswer) {
            EXPECT_FALSE(keptDuringTheFadeOut);
            // Released first, the answer finds no screen: the panel stays and no camera is built.
            EXPECT_EQ(root->subviews(), std::vector<UIViewRef>{panel});
        } else {
            EXPECT_TRUE(keptDuringTheFadeOut);
            // Kept alive through the fade, the screen removes the panel and builds exactly one
            // camera view before being freed.
            EXPECT_EQ(panel->superview(), nullptr);
            EXPECT_EQ(countOf<CameraUIView>(root->subviews()), 1u);
        }
    }
}

// The whole road a user takes through the camera screen, from the permission panel to
// the photo in the host's hands, with the screen in a navigation controller that a host
// presents: the cameras, the detector's answers and the user's answer to the permission
// prompt are scripted, the main loop runs on the manual clock.

#include "Orvalen/Support/ScreenFixture.hpp"

#include <UIKit/Testing/UIAlertControllerTestApi.hpp>
#include <UIKit/Testing/UISelectionFeedbackGeneratorTestApi.hpp>
#include <UIKit/UIImageView.hpp>

#include <vector>

namespace {
// The panel's four views come in, and go out, over this long.
constexpr double kPanelAnimation = 0.6;

CGPoint centre(const UIView& view) {
    CGRect frame = view.frame();
    return {frame.midX(), frame.midY()};
}

bool panelShows(const RequestCameraPermissionView& panel) {
    for (const auto& view : panel.subviews()) {
        if (view->alpha() != 1) {
            return false;
        }
    }
    return panel.superview() != nullptr;
}
} // namespace

TEST(PhotoRoad, FromThePermissionPanelToThePhotoInTheHostsHands) {
    ScreenFixture road(AVAuthorizationStatus::notDetermined);
    auto& screen = *road.screen;
    const auto haptics = UISelectionFeedbackGeneratorTestApi::processSelectionChangedCount;
    const auto hapticsAtStart = haptics();

    // Not determined: the panel fades in.
    road.show();
    advanceClock(kPanelAnimation);
    EXPECT_TRUE(panelShows(*screen.requestAuthView()));
    EXPECT_EQ(screen.cameraView()->superview(), nullptr);

    // "Allow", granted: the panel goes, the camera is built, the tooltip comes.
    road.tapAllow();
    ASSERT_EQ(road.prompt.asked(), 1);
    road.prompt.answer(true);
    pumpMainLoop();
    advanceClock(kPanelAnimation);
    pumpMainLoop();
    EXPECT_EQ(screen.requestAuthView()->superview(), nullptr);
    EXPECT_EQ(screen.cameraView()->superview(), road.root());
    EXPECT_EQ(road.cameraManager()->cameraPosition(), AVCaptureDevicePosition::front);
    ASSERT_NE(road.tooltip(), nullptr);

    // "OK", then sixteen face answers: the shutter is enabled by the first report.
    road.closeTooltip();
    EXPECT_EQ(road.tooltip(), nullptr);
    road.deliverFrames(15, true);
    EXPECT_FALSE(road.shutter()->isButtonActive()); // still as built, not yet reported
    road.deliverFrame(true);
    EXPECT_TRUE(road.shutter()->isButtonActive());
    EXPECT_TRUE(road.shutter()->captureButton()->isEnabled());
    EXPECT_TRUE(screen.cameraView()->missingFace()->isHidden());
    road.window->layoutIfNeeded();
    EXPECT_EQ(road.sheet()->frame(), (CGRect{0, 844, 390, 0}));
    EXPECT_EQ(centre(*road.sendButton()), (CGPoint{292.5, 1044}));

    // The shutter: blur, haptic, and the next frame becomes the photo.
    road.tap(*road.shutter());
    EXPECT_TRUE(screen.cameraView()->isBlurred());
    EXPECT_EQ(haptics() - hapticsAtStart, 1u);
    road.deliverFrame(true);
    auto first = road.viewModel()->capturedImage();
    ASSERT_NE(first, nullptr);

    // The confirmation sheet in view: 150 high, the label 130 above the bottom, the
    // buttons' centres 55 above it, a quarter of the width left and right of the centre.
    ScreenFixture::settle();
    EXPECT_EQ(road.sheet()->frame(), (CGRect{0, 694, 390, 150}));
    EXPECT_EQ(road.label()->frame().minY(), 844 - 130);
    EXPECT_EQ(road.label()->alpha(), 1);
    EXPECT_EQ(centre(*road.retakeButton()), (CGPoint{195 - 97.5, 844 - 55}));
    EXPECT_EQ(centre(*road.sendButton()), (CGPoint{195 + 97.5, 844 - 55}));
    EXPECT_FALSE(road.cameraManager()->isRunning());
    EXPECT_TRUE(road.shutter()->isHidden());

    // Retake: live again.
    road.tap(*road.retakeButton());
    ScreenFixture::settle();
    EXPECT_TRUE(road.cameraManager()->isRunning());
    EXPECT_FALSE(road.shutter()->isHidden());
    EXPECT_EQ(road.sheet()->frame(), (CGRect{0, 844, 390, 0}));

    // A second photo; close cannot pop the navigation controller's root and calls nobody;
    // send hands the photo over once the navigation controller is gone.
    road.takePhoto();
    ScreenFixture::settle();
    auto second = road.viewModel()->capturedImage();
    road.tap(*road.backButton());
    advanceClock(UIViewController::transitionDuration);
    EXPECT_TRUE(road.recorder->photos.empty());
    road.tap(*road.sendButton());
    advanceClock(UIViewController::transitionDuration);
    pumpMainLoop();

    EXPECT_NE(second, first);
    EXPECT_EQ(road.recorder->photos, std::vector<std::shared_ptr<UIImage>>{second});
    EXPECT_EQ(road.host->presentedViewController(), nullptr);
    EXPECT_EQ(haptics() - hapticsAtStart, 2u);
}

TEST(PhotoRoad, ARefusalThenASecondAllowThatIsGrantedBuildsTheScreen) {
    ScreenFixture road(AVAuthorizationStatus::notDetermined);
    auto& screen = *road.screen;
    road.show();
    advanceClock(kPanelAnimation);

    // "Allow", denied: the settings alert over the panel.
    road.tapAllow();
    road.prompt.answer(false);
    pumpMainLoop();
    advanceClock(UIViewController::transitionDuration);
    auto alert = road.alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->view()->superview(), road.window);
    EXPECT_EQ(road.window->subviews().back(), alert->view());
    EXPECT_TRUE(panelShows(*screen.requestAuthView()));

    // "Cancel": the alert goes, the panel stays.
    road.tap(*UIAlertControllerTestApi::button(*alert, 1));
    advanceClock(UIViewController::transitionDuration);
    pumpMainLoop();
    EXPECT_EQ(road.alert(), nullptr);
    EXPECT_TRUE(panelShows(*screen.requestAuthView()));

    // A second "Allow", granted: the screen is built.
    road.tapAllow();
    road.prompt.answer(true);
    pumpMainLoop();
    advanceClock(kPanelAnimation);
    pumpMainLoop();

    EXPECT_EQ(road.prompt.asked(), 2);
    EXPECT_EQ(screen.requestAuthView()->superview(), nullptr);
    EXPECT_EQ(screen.cameraView()->superview(), road.root());
    EXPECT_TRUE(road.cameraManager()->isRunning());
    EXPECT_NE(road.tooltip(), nullptr);
    road.closeTooltip();
    road.reportFace(true);
    EXPECT_TRUE(road.shutter()->captureButton()->isEnabled());
}

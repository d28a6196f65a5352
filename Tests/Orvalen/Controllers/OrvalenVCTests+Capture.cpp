// The live screen's states: face reports, the capture, the photo shown for
// confirmation with its sheet, retake, and the camera switch.

#include "Orvalen/Support/ScreenFixture.hpp"

#include <UIKit/Testing/AnimationCenterTestApi.hpp>
#include <UIKit/Testing/UISelectionFeedbackGeneratorTestApi.hpp>
#include <UIKit/UIImageView.hpp>
#include <UIKit/UIViewAnimationOptions.hpp>

#include <future>
#include <optional>
#include <string>
#include <vector>

namespace {
// The count keeps growing across taps and tests, so callers take a reading before and compare the
// difference after.
std::size_t haptics() {
    return UISelectionFeedbackGeneratorTestApi::processSelectionChangedCount();
}

// The live screen with the tooltip closed, as a user meets it after "OK".
struct LiveScreen : ScreenFixture {
    // The tooltip is closed after the screen is shown, leaving the shutter free to respond to
    // taps.
    LiveScreen() {
        show();
        closeTooltip();
    }
    // The photo is the camera view's first subview; at(0) throws if the camera view has no
    // subviews.
    std::shared_ptr<UIImageView> photoView() const {
        return std::dynamic_pointer_cast<UIImageView>(screen->cameraView()->subviews().at(0));
    }
    // Shows the photo and lets the sheet come to rest.
    void takePhotoAndSettle() {
        takePhoto();
        settle();
    }
};

// The animation of `property` that `view` shows now, if any.
std::optional<AnimationCenterTestApi::RunningAnimation> shownAnimation(const UIView& view,
                                                                       detail::AnimatableProperty property) {
    // Returns the first running animation on the view for that property; an animation that has
    // already finished is no longer listed, so the result is nullopt.
    for (const auto& animation : AnimationCenterTestApi::runningAnimations(&view)) {
        if (animation.property == property) {
            return animation;
        }
    }
    return std::nullopt;
}
} // namespace

// Before any report the shutter is enabled and the panel hidden; a single no-face report disables
// the shutter and shows the panel, and after that a tap neither asks for a picture nor plays a
// haptic.
TEST(OrvalenVCCapture, FaceReportsGateTheShutterAndShowOrHideTheMissingFacePanel) {
    LiveScreen live;
    const auto& panel = live.screen->cameraView()->missingFace();
    const bool enabledBeforeAnyReport = live.shutter()->captureButton()->isEnabled();
    const bool panelHiddenBeforeAnyReport = panel->isHidden();

    live.reportFace(false);
    const bool enabledWithoutFace = live.shutter()->captureButton()->isEnabled();
    const bool panelHiddenWithoutFace = panel->isHidden();
    const auto haptic = haptics();
    live.tap(*live.shutter());
    // takePicture reads whether a picture has been asked for, not whether one was taken.
    const bool askedWhileDisabled = live.viewModel()->takePicture();
    const auto hapticsWhileDisabled = haptics() - haptic;
    live.deliverFrames(13, true); // 13 of the 19 most recent answers found a face

    EXPECT_TRUE(enabledBeforeAnyReport);
    EXPECT_TRUE(panelHiddenBeforeAnyReport);
    EXPECT_FALSE(enabledWithoutFace);
    EXPECT_FALSE(panelHiddenWithoutFace);
    EXPECT_FALSE(askedWhileDisabled);
    EXPECT_EQ(hapticsWhileDisabled, 0u);
    EXPECT_TRUE(live.shutter()->isButtonActive());
    EXPECT_TRUE(live.shutter()->captureButton()->isEnabled());
    EXPECT_TRUE(panel->isHidden());
}

// The tooltip stays open here, so the first tap must be ignored; once it is closed, a tap with no
// face report yet still asks for a picture, because the shutter starts enabled. Only that second
// tap plays a haptic, giving a difference of 1.
TEST(OrvalenVCCapture, TheTooltipHoldsTheShutterBackUntilOkThenTapsBeforeAnyReportTakeAPicture) {
    ScreenFixture fixture;
    fixture.show();
    advanceClock(1.0);
    const auto haptic = haptics();

    fixture.tap(*fixture.shutter());
    const bool askedUnderTheTooltip = fixture.viewModel()->takePicture();
    fixture.closeTooltip();
    fixture.tap(*fixture.shutter());

    EXPECT_FALSE(askedUnderTheTooltip);
    EXPECT_TRUE(fixture.viewModel()->takePicture());
    EXPECT_EQ(haptics() - haptic, 1u);
}

TEST(OrvalenVCCapture, ShutterBlursThePreviewAsksForAPictureAndPlaysAHapticOnEveryTap) {
    LiveScreen live;
    live.reportFace(true);
    const auto haptic = haptics();
    auto container = live.screen->cameraView();

    live.tap(*live.shutter());
    // Read straight after the first tap, while the blur animation is still running and so still
    // listed.
    auto blur = shownAnimation(*container->visualEffectView(), detail::AnimatableProperty::effect);
    // The second tap still asks and plays a haptic, so the count rises by 2.
    live.tap(*live.shutter());

    EXPECT_TRUE(container->isBlurred());
    ASSERT_TRUE(blur.has_value());
    EXPECT_EQ(blur->duration, 0.25);
    EXPECT_TRUE(live.viewModel()->takePicture());
    EXPECT_EQ(haptics() - haptic, 2u);
    // Nothing else changes until the photo arrives.
    for (const auto& view : std::vector<UIViewRef>{live.shutter(), live.flipButton(), live.backButton()}) {
        EXPECT_FALSE(view->isHidden());
    }
    EXPECT_TRUE(live.cameraManager()->isRunning());
    EXPECT_EQ(live.viewModel()->capturedImage(), nullptr);
}

TEST(OrvalenVCCapture, APhotoStopsTheFeedShowsThePhotoAndLiftsTheSheetAboveEverything) {
    ScreenFixture fixture;
    fixture.show(); // the tooltip's dimming view is still there
    advanceClock(1.0);
    const auto& root = fixture.root();

    // The photo arrives with the frame delivered after didTakeImage, even though the tooltip's
    // dimming view is still on screen.
    fixture.screen->didTakeImage();
    fixture.deliverFrame(true);

    auto photo = std::dynamic_pointer_cast<UIImageView>(fixture.screen->cameraView()->subviews().at(0));
    EXPECT_EQ(photo->image(), fixture.viewModel()->capturedImage());
    EXPECT_NE(photo->image(), nullptr);
    EXPECT_FALSE(photo->isHidden());
    EXPECT_FALSE(fixture.screen->cameraView()->isBlurred());
    EXPECT_FALSE(fixture.cameraManager()->isRunning());
    EXPECT_TRUE(fixture.shutter()->isHidden());
    EXPECT_TRUE(fixture.flipButton()->isHidden());
    EXPECT_FALSE(fixture.backButton()->isHidden());
    auto children = root->subviews();
    ASSERT_GE(children.size(), 4u);
    // The last four root subviews, in this order, are the top of the stack, so the sheet, its
    // buttons and the label sit above the dimming view.
    EXPECT_EQ(std::vector<UIViewRef>(children.end() - 4, children.end()),
              (std::vector<UIViewRef>{fixture.sheet(), fixture.retakeButton(), fixture.sendButton(),
                                      fixture.label()}));
}

TEST(OrvalenVCCapture, TheSheetComesInFirstAndGoesOutLastEachStepHalfASecond) {
    struct Step {
        const char* name;
        UIViewRef view;
        detail::AnimatableProperty property;
        double delay;
        detail::AnimatableValue to;
    };
    LiveScreen live;
    live.reportFace(true);
    // Keeps the view's x and expects a 60 by 60 frame centred on y; for example y 789 gives an
    // origin y of 759.
    auto frameWithCentreY = [](const UIView& view, CGFloat y) {
        CGRect frame = view.frame();
        return detail::AnimatableValue(CGRect{frame.origin.x, y - 30, 60, 60});
    };
    auto check = [&](const std::vector<Step>& steps, double start, const char* phase) {
        for (const auto& step : steps) {
            auto animation = shownAnimation(*step.view, step.property);
            ASSERT_TRUE(animation.has_value()) << phase << ": " << step.name;
            EXPECT_EQ(animation->start, start + step.delay) << phase << ": " << step.name;
            EXPECT_EQ(animation->duration, 0.5) << phase << ": " << step.name;
            EXPECT_EQ(animation->to, step.to) << phase << ": " << step.name;
        }
    };
    const double shownAt = 0 + TestClock::current()->now();

    live.takePhoto();
    live.window->layoutIfNeeded();
    // In: the sheet and label start at once, send 0.1 s later and retake 0.2 s later, each taking
    // 0.5 s. The sheet ends at y 694 with height 150, so its bottom is 844, the window's height.
    const std::vector<Step> in = {
        {"sheet", live.sheet(), detail::AnimatableProperty::frame, 0, CGRect{0, 694, 390, 150}},
        {"label", live.label(), detail::AnimatableProperty::alpha, 0, 1.0},
        {"send", live.sendButton(), detail::AnimatableProperty::frame, 0.1,
         frameWithCentreY(*live.sendButton(), 789)},
        {"retake", live.retakeButton(), detail::AnimatableProperty::frame, 0.2,
         frameWithCentreY(*live.retakeButton(), 789)},
    };
    check(in, shownAt, "in");
    // The in-animations finish before retake, so the out-animations start from the resting layout.
    LiveScreen::settle();
    const double retakenAt = TestClock::current()->now();
    live.tap(*live.retakeButton());
    live.window->layoutIfNeeded();
    // Out runs in reverse: retake first, then send, and the sheet and label last. The buttons'
    // centres move to 1044, which is 200 below the 844-high window, and the sheet collapses to
    // height 0 at y 844.
    const std::vector<Step> out = {
        {"retake", live.retakeButton(), detail::AnimatableProperty::frame, 0,
         frameWithCentreY(*live.retakeButton(), 1044)},
        {"send", live.sendButton(), detail::AnimatableProperty::frame, 0.1,
         frameWithCentreY(*live.sendButton(), 1044)},
        {"sheet", live.sheet(), detail::AnimatableProperty::frame, 0.2, CGRect{0, 844, 390, 0}},
        {"label", live.label(), detail::AnimatableProperty::alpha, 0.2, 0.0},
    };
    check(out, retakenAt, "out");
}

// Two photos arrive before the main loop runs, and the second must replace the first without
// leaving the sheet half-animated.
TEST(OrvalenVCCapture, TwoPhotosInARowLeaveTheSecondShownAndTheSheetInView) {
    LiveScreen live;
    live.reportFace(true);
    live.tap(*live.shutter());

    // Two frames reach the picture request before the main thread hands the first over.
    live.frontSource->step();
    live.videoQueue()->waitUntilIdle();
    live.frontSource->step();
    live.videoQueue()->waitUntilIdle();
    // Only now does the main thread hand the photos over.
    pumpMainLoop();
    LiveScreen::settle();

    auto second = live.viewModel()->capturedImage();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(live.photoView()->image(), second);
    EXPECT_EQ(live.script->requestCount(), 18u);
    EXPECT_EQ(live.sheet()->frame(), (CGRect{0, 694, 390, 150}));
    EXPECT_EQ(live.sendButton()->frame().midY(), 789);
    EXPECT_EQ(live.retakeButton()->frame().midY(), 789);
    EXPECT_EQ(live.label()->alpha(), 1);
}

TEST(OrvalenVCCapture, RetakeBringsTheLiveScreenBackAndTheNextCaptureReplacesThePhoto) {
    LiveScreen live;
    live.reportFace(true);
    live.takePhotoAndSettle();
    auto first = live.viewModel()->capturedImage();
    // The bar is shown on purpose, so the test can check that retake hides it again.
    live.navigation->navigationBar()->setHidden(false);

    live.tap(*live.retakeButton());
    // Read straight after the tap, before settling.
    const bool barHidden = live.navigation->navigationBar()->isHidden();
    LiveScreen::settle();
    // Retake keeps the old image until the next capture replaces it.
    const auto keptImage = live.viewModel()->capturedImage();
    const bool photoHidden = live.photoView()->isHidden();
    const bool running = live.cameraManager()->isRunning();
    const CGRect sheetAtRest = live.sheet()->frame();
    const CGFloat retakeCentre = live.retakeButton()->frame().midY();
    const CGFloat labelAlpha = live.label()->alpha();
    live.takePhotoAndSettle();

    EXPECT_TRUE(barHidden);
    EXPECT_EQ(keptImage, first);
    EXPECT_TRUE(photoHidden);
    EXPECT_TRUE(running);
    EXPECT_EQ(sheetAtRest, (CGRect{0, 844, 390, 0}));
    EXPECT_EQ(retakeCentre, 1044);
    EXPECT_EQ(labelAlpha, 0);
    auto second = live.viewModel()->capturedImage();
    EXPECT_NE(second, first);
    EXPECT_EQ(live.photoView()->image(), second);
    EXPECT_FALSE(live.photoView()->isHidden());
}

TEST(OrvalenVCCapture, AFaceReportAfterTheFeedStoppedStillSetsTheShutterAndShowsTheWarningOverThePhoto) {
    LiveScreen live;
    // While answers are held, the detector queues its results, so the 16 no-face frames produce no
    // report until releaseAll.
    live.script->setHoldsAnswers(true);
    live.deliverFrames(16, false); // held: no report yet, the shutter as built

    live.takePhoto();
    const bool stoppedWithPhoto = !live.cameraManager()->isRunning() && live.viewModel()->capturedImage();
    // The held no-face report is delivered only after the feed has stopped and the photo is shown.
    live.script->releaseAll();
    pumpMainLoop();

    EXPECT_TRUE(stoppedWithPhoto);
    EXPECT_FALSE(live.shutter()->captureButton()->isEnabled());
    EXPECT_FALSE(live.screen->cameraView()->missingFace()->isHidden());
    EXPECT_FALSE(live.photoView()->isHidden());
}

TEST(OrvalenVCCapture, FlipBlursFlipsTheContainerPlaysAHapticAndClearsTheBlurOnceTheCameraSwitched) {
    LiveScreen live;
    auto container = live.screen->cameraView();
    const auto haptic = haptics();

    live.tap(*live.flipButton());
    const bool blurredDuringSwitch = container->isBlurred();
    // The transitions are read before the switch finishes, while the flip is still running.
    auto transitions = AnimationCenterTestApi::runningTransitions();
    // Completing the switch moves the camera to the back and starts the unblur animation.
    live.finishCameraSwitch();

    EXPECT_TRUE(blurredDuringSwitch);
    ASSERT_EQ(transitions.size(), 1u);
    EXPECT_EQ(transitions[0].view.lock(), container);
    EXPECT_EQ(transitions[0].duration, 0.5);
    EXPECT_EQ(transitions[0].options, unsigned(UIViewAnimationOptionTransitionFlipFromLeft));
    EXPECT_EQ(haptics() - haptic, 1u);
    EXPECT_EQ(live.cameraManager()->cameraPosition(), AVCaptureDevicePosition::back);
    EXPECT_FALSE(container->isBlurred());
    auto unblur = shownAnimation(*container->visualEffectView(), detail::AnimatableProperty::effect);
    ASSERT_TRUE(unblur.has_value());
    EXPECT_EQ(unblur->duration, 0.25);
}

TEST(OrvalenVCCapture, ASwitchThatCompletesAfterTheScreenIsGoneLeavesThePreviewAlone) {
    LiveScreen live;
    auto container = live.screen->cameraView();
    auto manager = live.cameraManager();
    // Holds the switch back on its queue until the screen is gone.
    std::promise<void> gate;
    // The task blocks the session queue, so the switch queued by the tap waits behind it; share()
    // gives a copyable handle the lambda can keep by value.
    manager->sessionQueue()->async([opened = gate.get_future().share()] { opened.wait(); });
    live.tap(*live.flipButton());
    std::weak_ptr<OrvalenVC> weakScreen = live.screen;

    // The screen is dismissed and both references the test holds are dropped, so the weak pointer
    // expires before the switch can run.
    live.host->dismiss(false);
    pumpMainLoop();
    live.navigation.reset();
    live.screen.reset();
    const bool goneBeforeTheSwitch = weakScreen.expired();
    // Opening the gate lets the switch run; waiting for the queue and then pumping the main loop
    // runs anything the switch queued back to the main thread.
    gate.set_value();
    manager->sessionQueue()->waitUntilIdle();
    pumpMainLoop();

    EXPECT_TRUE(goneBeforeTheSwitch);
    EXPECT_EQ(manager->cameraPosition(), AVCaptureDevicePosition::back);
    // The camera did switch, but with no screen left to clear it, the container stays blurred.
    EXPECT_TRUE(container->isBlurred());
}

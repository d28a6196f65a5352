/*
 * Tests for the camera container view. Each test builds a `Preview` on a 390 x 844 window and
 * calls `addViews`. It then drives the blur, session-running, photo and missing-face calls and
 * checks the child order, frames, hidden flags and running blur animations. `advanceClock` moves
 * time by exact amounts, so fades end at known moments. The blur amount is read from the animation
 * center's presentation value while a fade runs. The last test feeds a synthetic camera frame
 * through `CameraManager` and compares rendered pixels with and without the blur.
 */
#include "Orvalen/Helpers/CameraManager.hpp"
#include "Orvalen/Support/HostFonts.hpp"
#include "Orvalen/Views/UIView/CameraUIView.hpp"
#include "Platform/UIKit/Support/PixelTesting.hpp"
#include "Support/TestClock.hpp"

#include <AVFoundation/AVCaptureDevice.hpp>
#include <AVFoundation/FrameSources/SyntheticFrameSource.hpp>
#include <UIKit/Rendering/Renderer.hpp>
#include <UIKit/Testing/AnimationCenterTestApi.hpp>
#include <UIKit/UIButton.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {
// The screen's camera build on a phone with a 47-point unsafe top: the container at
// the window's bounds, its children added.
struct Preview {
    // Scale 3 gives three pixels per point, which the pixel loops in the rendering test rely on
    // when they multiply point frames by 3.
    std::shared_ptr<UIWindow> window = UIWindow::make({390, 844}, 3);
    std::shared_ptr<CameraUIView> container;

    Preview() {
        registerHostFonts();
        window->setSafeAreaInsets({47, 0, 34, 0});
        // The container gets the window's bounds, so its children are sized to the full 390 x 844
        // when `addViews` runs.
        container = CameraUIView::make(window->bounds());
        window->addSubview(container);
    }
    // `addViews` must come before `layoutIfNeeded`; otherwise the panel's constraints are not
    // resolved and frames read as zero.
    void build() {
        container->addViews();
        window->layoutIfNeeded();
    }
    // The one image view among the container's own children.
    std::shared_ptr<UIImageView> capturedImageView() const {
        // Only direct children are searched, so the panel's own icon image view, which is a
        // grandchild, is never returned; null means `addViews` has not run.
        for (const auto& child : container->subviews()) {
            if (auto imageView = std::dynamic_pointer_cast<UIImageView>(child)) {
                return imageView;
            }
        }
        return nullptr;
    }
    std::shared_ptr<UIVisualEffectView> blurView() const { return container->visualEffectView(); }
    // The blur amount on screen, 0 to 1.
    double blurOnScreen() const {
        auto view = blurView();
        auto value = detail::AnimationCenter::shared().presentationValue(view.get(),
                                                                         detail::AnimatableProperty::effect);
        // With no fade running, the model is used: 1 when an effect is set, 0 when it is nil. A
        // blur view left without an effect therefore reads 0.
        return value ? std::get<double>(*value) : (view->effect() ? 1.0 : 0.0);
    }
    std::vector<AnimationCenterTestApi::RunningAnimation> blurAnimations() const {
        return AnimationCenterTestApi::runningAnimations(blurView().get());
    }
    void blurFully() {
        container->blurrPreview();
        // 0.25 s is the fade length that the blur-events table expects for a blur from clear, so
        // the blur has fully arrived when this returns.
        advanceClock(0.25);
    }
};

std::shared_ptr<UIImage> photo() {
    // Each call makes its own bitmap, so two photos can be told apart by pointer in the tests
    // below.
    auto bitmap = CGImage::make(30, 40);
    return UIImage::imageWithCGImage(bitmap);
}

// Button target that counts touch-up-inside deliveries.
struct Counter : NSObject {
    int count = 0;
    void hit() { ++count; }
};
} // namespace

TEST(CameraUIView, AddViewsStacksPhotoPanelAndHiddenBlurOverTheWholeContainer) {
    Preview preview;

    preview.build();

    auto container = preview.container;
    auto imageView = preview.capturedImageView();
    auto panel = container->missingFace();
    auto blur = preview.blurView();
    ASSERT_NE(imageView, nullptr);
    // Back to front: the photo, then the warning panel, then the blur on top.
    EXPECT_EQ(container->subviews(), (std::vector<std::shared_ptr<UIView>>{imageView, panel, blur}));
    EXPECT_FALSE(container->isBlurred());
    EXPECT_FALSE(container->isSessionRunning());
    EXPECT_TRUE(container->clipsToBounds());
    EXPECT_EQ(container->backgroundColor(), nullptr);

    // The blur view holds a light effect while it is hidden, so showing it alone would veil the
    // preview.
    auto effect = std::dynamic_pointer_cast<UIBlurEffect>(blur->effect());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->style(), UIBlurEffectStyle::light);
    EXPECT_TRUE(blur->isHidden());
    EXPECT_FALSE(blur->isUserInteractionEnabled());
    // The flexible width and height mask keeps the blur at the container's size when the container
    // is resized (see the resize test).
    EXPECT_EQ(blur->autoresizingMask(), UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    EXPECT_EQ(blur->frame(), container->bounds());

    EXPECT_FALSE(imageView->isHidden());
    EXPECT_EQ(imageView->image(), nullptr);
    EXPECT_EQ(imageView->frame(), container->bounds());
    EXPECT_EQ(imageView->contentMode(), UIViewContentMode::scaleAspectFill);
    // The 20-point radius only shows because the image view also clips to its bounds.
    EXPECT_EQ(imageView->layer()->cornerRadius(), 20);
    EXPECT_TRUE(imageView->clipsToBounds());

    // The panel hangs, with no size, from the safe-area top at the centre, and bobs.
    EXPECT_TRUE(panel->isHidden());
    EXPECT_FALSE(panel->isUserInteractionEnabled());
    // x 195 is half of the 390-point width, and y 47 is the safe-area top inset.
    EXPECT_EQ(panel->frame(), (CGRect{195, 47, 0, 0}));
    // The icon (child 1) sits 30 points below the panel's top; its one running animation is the
    // rise.
    EXPECT_EQ(panel->subviews().at(1)->frame().origin.y, 30);
    EXPECT_EQ(AnimationCenterTestApi::runningAnimations(panel->subviews().at(1).get()).size(), 1u);
}

TEST(CameraUIView, BlurEventsFollowTheBlurState) {
    using Event = std::function<void(CameraUIView&)>;
    // One row per event and starting state, read back both at once and after every fade has ended.
    struct Case {
        const char* name;
        bool startsBlurred;
        Event event;
        bool blurredAfter;
        std::optional<double> fade; // duration of the blur fade started, if any
        bool veiledAtEnd;           // once it has run: the blur view shown at full blur
        bool photoShownAfter;
    };
    const Event blur = [](CameraUIView& c) { c.blurrPreview(); };
    const Event unblur = [](CameraUIView& c) { c.unblurrPreview(); };
    const Event stopping = [](CameraUIView& c) { c.setIsSessionRunning(false); };
    const Event running = [](CameraUIView& c) { c.setIsSessionRunning(true); };
    const Event showPhoto = [](CameraUIView& c) { c.showImageView(photo()); };
    const Event hidePhoto = [](CameraUIView& c) { c.hideImageView(); };
    // Example, "unblur from blurred": `blurFully` runs, and then the unblur flips `isBlurred` to
    // false at once. It starts one 0.25 s fade, and after 1 s the blur view is hidden again.
    const std::vector<Case> cases = {
        {"blur from clear", false, blur, true, 0.25, true, true},
        {"blur from blurred", true, blur, true, std::nullopt, true, true},
        {"unblur from clear", false, unblur, false, std::nullopt, false, true},
        {"unblur from blurred", true, unblur, false, 0.25, false, true},
        {"not running from clear", false, stopping, true, 0.25, true, true},
        {"not running from blurred", true, stopping, true, std::nullopt, true, true},
        {"running from clear", false, running, false, std::nullopt, false, true},
        {"running from blurred", true, running, false, 0.25, false, true},
        {"photo from clear", false, showPhoto, false, std::nullopt, false, true},
        {"photo from blurred", true, showPhoto, false, 0.5, false, true},
        // The blur starts and is at once replaced by the clearing.
        {"no photo from clear", false, hidePhoto, false, 0.5, false, false},
        {"no photo from blurred", true, hidePhoto, false, 0.5, false, false},
    };
    for (const Case& c : cases) {
        // Each case installs the test clock anew before building its own `Preview`.
        TestClock::install();
        Preview preview;
        preview.build();
        if (c.startsBlurred) {
            preview.blurFully();
        }

        c.event(*preview.container);
        // Read straight after the event, to show that the flag changes at once rather than when
        // the fade ends.
        const bool blurredAtOnce = preview.container->isBlurred();
        // Captured before time moves, because finished animations are no longer listed.
        const auto fades = preview.blurAnimations();
        // 1 s outlasts the longest fade in the table (0.5 s), so every completion has run.
        advanceClock(1.0);

        EXPECT_EQ(blurredAtOnce, c.blurredAfter) << c.name;
        EXPECT_EQ(preview.container->isBlurred(), c.blurredAfter) << c.name;
        if (c.fade) {
            ASSERT_EQ(fades.size(), 1u) << c.name;
            EXPECT_EQ(fades[0].duration, *c.fade) << c.name;
            EXPECT_EQ(fades[0].options, 0u) << c.name;
        } else {
            EXPECT_TRUE(fades.empty()) << c.name;
        }
        // Hidden once a clearing has finished.
        EXPECT_EQ(preview.blurView()->isHidden(), !c.veiledAtEnd) << c.name;
        // Full blur is checked only for rows that end veiled; a hidden blur view's amount is not
        // meaningful.
        if (c.veiledAtEnd) {
            EXPECT_EQ(preview.blurOnScreen(), 1) << c.name;
        }
        EXPECT_EQ(preview.capturedImageView()->isHidden(), !c.photoShownAfter) << c.name;
    }
}

TEST(CameraUIView, BlurBringsTheBlurViewAboveLaterChildrenAtTheContainersSize) {
    Preview preview;
    preview.build();
    auto button = UIButton::make();
    button->setFrame({20, 57, 30, 30});
    preview.container->addSubview(button);
    // A wrong frame is set on purpose, so the test can see that `blurrPreview` resets it.
    preview.blurView()->setFrame({0, 0, 10, 10});

    preview.container->blurrPreview();

    EXPECT_EQ(preview.container->subviews().back(), preview.blurView());
    EXPECT_EQ(preview.blurView()->frame(), preview.container->bounds());
    EXPECT_FALSE(preview.blurView()->isHidden());
    // The fade starts from no blur, so the presented amount is 0 right after the call.
    EXPECT_EQ(preview.blurOnScreen(), 0);
}

TEST(CameraUIView, RepeatedBlurOrUnblurDoesNothingAtAll) {
    Preview preview;
    preview.build();
    preview.container->unblurrPreview();
    // Captured before `blurFully`, which starts animations of its own.
    const bool clearUnblurAnimated = !preview.blurAnimations().empty();
    preview.blurFully();
    auto button = UIButton::make();
    preview.container->addSubview(button);
    preview.blurView()->setFrame({0, 0, 10, 10});

    // A second blur while blurred must not restack the blur view above the later button, resize it
    // or start a fade.
    preview.container->blurrPreview();

    EXPECT_FALSE(clearUnblurAnimated);
    EXPECT_EQ(preview.container->subviews().back(), button);
    EXPECT_EQ(preview.blurView()->frame(), (CGRect{0, 0, 10, 10}));
    EXPECT_TRUE(preview.blurAnimations().empty());
}

TEST(CameraUIView, UnblurCutShortLeavesTheBlurViewShownWithoutEffectUntilTheNextBlur) {
    Preview preview;
    preview.build();
    preview.blurFully();
    preview.container->unblurrPreview();
    // Cuts the clearing short so its end runs without reaching zero blur; the 0.25 s advance lets
    // the clearing's completion run.
    AnimationCenterTestApi::finishUnfinished(preview.blurAnimations().at(0).id);
    advanceClock(0.25);
    const bool hiddenAfterCut = preview.blurView()->isHidden();
    const auto effectAfterCut = preview.blurView()->effect();

    preview.container->blurrPreview();
    // Halfway through the 0.25 s fade: 0.125 / 0.25 gives a blur of 0.5, starting from no effect.
    advanceClock(0.125);

    EXPECT_FALSE(hiddenAfterCut);
    EXPECT_EQ(effectAfterCut, nullptr);
    EXPECT_TRUE(preview.container->isBlurred());
    EXPECT_FALSE(preview.blurView()->isHidden());
    EXPECT_NEAR(preview.blurOnScreen(), 0.5, 1e-9);
}

// As designed: the clearing's completion does not look at the blur state, so a blur
// that starts while a clearing runs is hidden when that clearing ends.
TEST(CameraUIView, BlurDuringAClearingDoesNotCancelThatClearingsCompletion) {
    Preview preview;
    preview.build();
    preview.blurFully();
    preview.container->unblurrPreview();
    // 0.1 s into the 0.25 s clearing, so some blur is still shown.
    advanceClock(0.1);

    preview.container->blurrPreview();
    const double blurWhenRestarted = preview.blurOnScreen();
    // 0.1 + 0.15 = 0.25 s, which is when the clearing ends; its completion hides the blur view
    // although `isBlurred` is true.
    advanceClock(0.15);

    EXPECT_LT(blurWhenRestarted, 1);
    EXPECT_GT(blurWhenRestarted, 0);
    EXPECT_TRUE(preview.container->isBlurred());
    EXPECT_TRUE(preview.blurView()->isHidden());
}

TEST(CameraUIView, ShowMissingFaceSetsThePanelsHiddenFlagToTheFaceAnswer) {
    Preview preview;
    preview.build();
    auto panel = preview.container->missingFace();
    std::vector<bool> hidden;

    // `false` means no face, so the panel is shown; `true` hides it.
    for (bool hasFace : {false, true, false}) {
        preview.container->showMissingFace(hasFace);
        hidden.push_back(panel->isHidden());
    }
    // Showing a photo hides the panel whatever the last face answer was (the fourth value).
    preview.container->showImageView(photo());
    hidden.push_back(panel->isHidden());
    preview.container->showMissingFace(false);
    hidden.push_back(panel->isHidden());

    EXPECT_EQ(hidden, (std::vector<bool>{false, true, false, true, false}));
    // Over the photo.
    auto children = preview.container->subviews();
    // The photo's index must be lower, that is, further back.
    EXPECT_LT(std::find(children.begin(), children.end(), preview.capturedImageView()),
              std::find(children.begin(), children.end(), panel));
}

TEST(CameraUIView, HiddenPhotoKeepsItsImageUntilTheNextOne) {
    Preview preview;
    preview.build();
    auto first = photo();
    auto second = photo();

    preview.container->showImageView(first);
    // Hiding must not drop the image; only the next `showImageView` replaces it.
    preview.container->hideImageView();
    const auto keptWhileHidden = preview.capturedImageView()->image();
    preview.container->showImageView(second);

    EXPECT_EQ(keptWhileHidden, first);
    EXPECT_EQ(preview.capturedImageView()->image(), second);
    EXPECT_FALSE(preview.capturedImageView()->isHidden());
}

TEST(CameraUIView, AfterAResizeOnlyThePhotoKeepsItsFirstFrame) {
    Preview preview;
    preview.build();

    // Only the container is resized: 390 x 844 becomes 300 x 600.
    preview.container->setFrame({0, 0, 300, 600});
    preview.window->layoutIfNeeded();
    const CGRect blurFollowed = preview.blurView()->frame();
    // A stray frame, to check that `blurFully` puts the blur back at the container's bounds.
    preview.blurView()->setFrame({5, 5, 10, 10});
    preview.blurFully();

    // The photo has no autoresizing, so it keeps the size it got in `addViews`.
    EXPECT_EQ(preview.capturedImageView()->frame(), (CGRect{0, 0, 390, 844}));
    EXPECT_EQ(blurFollowed, (CGRect{0, 0, 300, 600}));
    EXPECT_EQ(preview.blurView()->frame(), (CGRect{0, 0, 300, 600}));
    // The panel re-centres at 300 / 2 = 150.
    EXPECT_EQ(preview.container->missingFace()->frame().origin.x, 150);
}

TEST(CameraUIView, ContainerWithoutItsChildrenAcceptsEveryCall) {
    registerHostFonts();
    // No frame and no `addViews`, so the blur and panel views exist but are never added.
    auto placeholder = CameraUIView::make();

    placeholder->setIsSessionRunning(false);
    placeholder->showMissingFace(false);
    placeholder->showImageView(photo());
    placeholder->hideImageView();
    placeholder->blurrPreview();
    placeholder->setIsSessionRunning(true);
    advanceClock(1.0);

    // None of the calls adds children, and `blurrPreview` leaves `isBlurred` false while the views
    // are unattached.
    EXPECT_TRUE(placeholder->subviews().empty());
    EXPECT_EQ(placeholder->visualEffectView()->superview(), nullptr);
    EXPECT_EQ(placeholder->missingFace()->superview(), nullptr);
    EXPECT_FALSE(placeholder->isBlurred());
    EXPECT_EQ(placeholder->frame(), CGRectZero);
}

TEST(CameraUIView, ControlsUnderTheBlurKeepTakingTaps) {
    Preview preview;
    preview.build();
    auto back = UIButton::make();
    // A 30-point square whose centre (35, 72) is the tap point below, and which is added after the
    // blur view.
    back->setFrame({20, 57, 30, 30});
    auto counter = std::make_shared<Counter>();
    back->addTarget(counter, &Counter::hit, UIControlEventTouchUpInside);
    preview.container->addSubview(back);
    preview.blurFully();

    // The blur view is on top but takes no touches, so the hit test passes through it to the
    // button.
    auto hit = preview.window->tap({35, 72});

    EXPECT_EQ(preview.container->subviews().back(), preview.blurView());
    EXPECT_EQ(hit, back);
    EXPECT_EQ(counter->count, 1);
}

TEST(CameraUIView, ClearingHoldsTheContainerUntilItsCompletionHasRun) {
    registerHostFonts();
    // Built without a window, so only the test's pointer and the pending animation hold the
    // container.
    auto container = CameraUIView::make({0, 0, 100, 100});
    container->addViews();
    container->blurrPreview();
    advanceClock(0.25);
    container->unblurrPreview();
    std::weak_ptr<CameraUIView> weak = container;

    // After the last outside owner is dropped, the running clearing keeps the container alive
    // until its completion runs 0.25 s later.
    container.reset();
    const bool aliveWhileClearing = !weak.expired();
    advanceClock(0.25);

    EXPECT_TRUE(aliveWhileClearing);
    EXPECT_TRUE(weak.expired());
}

TEST(CameraUIView, RendersAFacelessCameraFrameWithTheWarningClearAndBlurred) {
    // Sets up one front camera whose frames come from a 720 x 1280 synthetic source showing a
    // picture with no face.
    AVCaptureDevice::resetToDefaults();
    auto source = SyntheticFrameSource::make(720, 1280);
    cv::Mat picture = cv::imread(std::string(ORVALEN_TEST_DATA_DIR) + "/nofaces/blossom.jpg");
    ASSERT_FALSE(picture.empty());
    source->setImage(picture);
    AVCaptureDevice::setDevices({AVCaptureDevice::makeCamera(AVCaptureDevicePosition::front, source)});
    auto manager = CameraManager::make({});
    Preview preview;
    // Set up before `build`, so the manager's preview layer sits under the children; the
    // first-sublayer check below depends on this.
    manager->setupCameraView(preview.container);
    preview.build();
    // Pushes one frame from the source into the capture pipeline.
    source->step();
    preview.container->showMissingFace(false);
    advanceClock(1.0); // the icon has risen into place

    auto clear = Renderer::render(*preview.window);
    preview.container->blurrPreview();
    advanceClock(0.25);
    auto blurred = Renderer::render(*preview.window);
    std::string error;
    ASSERT_TRUE(clear->writePNG(snapshotPath("preview-missing-face.png"), &error)) << error;
    ASSERT_TRUE(blurred->writePNG(snapshotPath("preview-missing-face-blurred.png"), &error)) << error;
    // Stops the camera and waits for the sample-buffer queue to drain before the devices are
    // reset.
    manager->stopCamera();
    manager->dataOutput()->sampleBufferCallbackQueue()->waitUntilIdle();
    AVCaptureDevice::resetToDefaults();

    EXPECT_EQ(preview.container->layer()->sublayers().front(), manager->previewLayer());
    // The white icon, sharp in the clear picture, is veiled and spread out under the blur.
    auto icon = preview.container->missingFace()->subviews().at(1);
    // Converts the icon's frame to window points; times 3 it gives the pixel rectangle. A 60 x 60
    // point icon covers 180 x 180 = 32,400 pixels.
    const CGRect iconFrame = icon->convertRectToView(icon->bounds(), nullptr);
    auto whitePixels = [&](const CGImage& image) {
        int count = 0;
        for (auto y = std::size_t(3 * iconFrame.minY()); y < std::size_t(3 * iconFrame.maxY()); ++y) {
            for (auto x = std::size_t(3 * iconFrame.minX()); x < std::size_t(3 * iconFrame.maxX()); ++x) {
                // A tolerance of 3 per channel counts only near-pure white pixels.
                count += pixelNear(image, x, y, rgba(255, 255, 255), 3) ? 1 : 0;
            }
        }
        return count;
    };
    EXPECT_GT(whitePixels(*clear), 1000);
    EXPECT_EQ(whitePixels(*blurred), 0);
    // Little detail survives: neighbouring pixels differ less than in the clear picture.
    auto roughness = [](const CGImage& image) {
        long sum = 0;
        for (std::size_t px = 0; px + 3 < image.width(); px += 3) {
            sum += std::abs(int(image.pixel(px, 1500).g) - int(image.pixel(px + 3, 1500).g));
        }
        return sum;
    };
    EXPECT_LT(roughness(*blurred) * 4, roughness(*clear));
}

#pragma once

#include "Orvalen/Support/HostFonts.hpp"
#include "Orvalen/Support/OrvalenVCTestApi.hpp"

#include "Orvalen/Controllers/OrvalenVC.hpp"
#include "Orvalen/Views/Tooltips/TooltipView.hpp"
#include "Support/TestClock.hpp"

#include <AVFoundation/AVFoundation.hpp>
#include <AVFoundation/FrameSources/SyntheticFrameSource.hpp>
#include <FaceDetection/Testing/ScriptedFaceDetector.hpp>
#include <UIKit/UIAlertController.hpp>
#include <UIKit/UINavigationController.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

// The camera screen as a host shows it, on a phone-sized window, with everything
// outside it scripted: two synthetic cameras the test steps by hand, the face
// detector's answers, the user's answer to the camera-permission prompt and when it
// comes, and the main loop's manual clock.

// Where the host puts the screen.
enum class Embedding {
    presentedNavigationRoot, // the root of a navigation controller the host presents
    pushedOntoNavigation,    // pushed onto a presented navigation controller's first screen
    navigationAsWindowRoot,  // the root of a navigation controller that is the window's root
    noNavigation,            // presented by the host itself, in no navigation controller
};

// The system's camera-permission prompt, answered when the test says so.
class AccessPromptScript {
public:
    // Becomes the process's prompt.
    void install() {
        AVCaptureDevice::setAccessPrompt(
            [state = state_](const AVMediaType&, AVCaptureDevice::AccessAnswer answer) {
                state->pending.push_back(std::move(answer));
                ++state->asked;
            });
    }
    // How many times the prompt was shown.
    int asked() const { return state_->asked; }
    std::size_t pending() const { return state_->pending.size(); }
    // The user answers the oldest open prompt; the screen hears it on a later main-loop
    // turn.
    void answer(bool granted) {
        ASSERT_FALSE(state_->pending.empty()) << "no prompt is open";
        auto answer = std::move(state_->pending.front());
        state_->pending.pop_front();
        answer(granted);
    }

private:
    struct State {
        std::deque<AVCaptureDevice::AccessAnswer> pending;
        int asked = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The host's delegate: keeps every photo it is given.
class PhotoRecorder final : public OrvalenVCDelegate {
public:
    void didConfirmImage(const std::shared_ptr<UIImage>& image) override { photos.push_back(image); }
    std::vector<std::shared_ptr<UIImage>> photos;
};

struct ScreenOptions {
    AVAuthorizationStatus access;
    Embedding embedding;
    CGFloat scale;
    // What both cameras show; the synthetic pattern when empty.
    cv::Mat cameraPicture;
};

class ScreenFixture {
public:
    using Answer = ScriptedFaceDetector::Answer;

    // The camera access at load, where the host puts the screen, the window's scale and
    // what the cameras show.
    explicit ScreenFixture(AVAuthorizationStatus access = AVAuthorizationStatus::authorized,
                           Embedding embedding = Embedding::presentedNavigationRoot, CGFloat scale = 1,
                           cv::Mat cameraPicture = {})
        : options_{access, embedding, scale, std::move(cameraPicture)} {
        AVCaptureDevice::resetToDefaults();
        prompt.install();
        for (auto* source : {&frontSource, &backSource}) {
            *source = SyntheticFrameSource::make(48, 64);
            if (!options_.cameraPicture.empty()) {
                (*source)->setImage(options_.cameraPicture);
            }
        }
        AVCaptureDevice::setDevices({AVCaptureDevice::makeCamera(AVCaptureDevicePosition::front, frontSource),
                                     AVCaptureDevice::makeCamera(AVCaptureDevicePosition::back, backSource)});
        AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, options_.access);
        window->setSafeAreaInsets({47, 0, 34, 0});
        window->setRootViewController(host);
        pumpMainLoop();
        screen->setDelegate(recorder);
    }

    ~ScreenFixture() {
        if (auto viewModel = screen ? OrvalenVCTestApi::viewModelIfMade(*screen) : nullptr) {
            viewModel->stopCameraFeed();
            viewModel->cameraManager()->sessionQueue()->waitUntilIdle();
            if (auto queue = videoQueue()) {
                queue->waitUntilIdle();
            }
        }
        pumpMainLoop();
        AVCaptureDevice::resetToDefaults();
    }

    // Shows the screen as the embedding says and lets every transition end; the
    // tooltip's posted display runs too.
    void show() {
        switch (options_.embedding) {
        case Embedding::presentedNavigationRoot:
            navigation = UINavigationController::makeWithRootViewController(screen);
            host->present(navigation, true);
            break;
        case Embedding::pushedOntoNavigation:
            navigation = UINavigationController::makeWithRootViewController(UIViewController::make());
            host->present(navigation, true);
            advanceClock(UIViewController::transitionDuration);
            navigation->pushViewController(screen, true);
            break;
        case Embedding::navigationAsWindowRoot:
            navigation = UINavigationController::makeWithRootViewController(screen);
            window->setRootViewController(navigation);
            break;
        case Embedding::noNavigation:
            host->present(screen, true);
            break;
        }
        advanceClock(UIViewController::transitionDuration);
        pumpMainLoop();
    }

    // The controls the screen keeps to itself.
    std::shared_ptr<UIButton> backButton() const { return OrvalenVCTestApi::backButton(*screen); }
    std::shared_ptr<UIButton> flipButton() const { return OrvalenVCTestApi::cameraFlipButton(*screen); }
    std::shared_ptr<CircularUIButton> retakeButton() const {
        return OrvalenVCTestApi::reCaputreButton(*screen);
    }
    std::shared_ptr<CircularUIButton> sendButton() const {
        return OrvalenVCTestApi::sendImageButton(*screen);
    }
    std::shared_ptr<CameraCaptureButtonView> shutter() const {
        return OrvalenVCTestApi::cameraCaptureButtonView(*screen);
    }
    std::shared_ptr<UIView> sheet() const { return OrvalenVCTestApi::buttonsBottomView(*screen); }
    std::shared_ptr<CHeaderUILabel> label() const {
        return OrvalenVCTestApi::imageConfirmationLabel(*screen);
    }
    std::shared_ptr<OrvalenViewModel> viewModel() const { return OrvalenVCTestApi::viewModel(*screen); }
    std::shared_ptr<CameraManager> cameraManager() const { return viewModel()->cameraManager(); }
    const std::shared_ptr<UIView>& root() const { return screen->view(); }

    // The bubble over the shutter, when it shows.
    std::shared_ptr<TooltipView> tooltip() const {
        for (const auto& view : root()->subviews()) {
            if (auto bubble = std::dynamic_pointer_cast<TooltipView>(view)) {
                return bubble;
            }
        }
        return nullptr;
    }
    // The alert the screen presents, if any.
    std::shared_ptr<UIAlertController> alert() const {
        return std::dynamic_pointer_cast<UIAlertController>(screen->presentedViewController());
    }

    // A tap at the centre of `view` as it lies on screen.
    void tap(const UIView& view) {
        window->layoutIfNeeded();
        CGRect frame = view.convertRectToView(view.bounds(), nullptr);
        window->tap({frame.midX(), frame.midY()});
    }
    void tapAllow() { tap(*screen->requestAuthView()->subviews().at(3)); }
    // Lets the bubble fade in, taps its "OK" and lets it close.
    void closeTooltip() {
        advanceClock(1.0);
        auto bubble = tooltip();
        ASSERT_NE(bubble, nullptr) << "no tooltip shows";
        for (const auto& view : bubble->contentView()->subviews()) {
            if (auto ok = std::dynamic_pointer_cast<UIButton>(view)) {
                tap(*ok);
            }
        }
        advanceClock(0.5);
        pumpMainLoop();
    }

    // One frame from the camera in use (none while the feed is stopped), answered by the
    // detector with `face`, handled to the end on the main thread.
    void deliverFrame(bool face) {
        script->setAnswer(face ? Answer::found({{10, 12, 20, 24}}) : Answer::none());
        frontSource->step();
        backSource->step();
        if (auto queue = videoQueue()) {
            queue->waitUntilIdle();
        }
        pumpMainLoop();
    }
    void deliverFrames(int count, bool face) {
        for (int i = 0; i < count; ++i) {
            deliverFrame(face);
        }
    }
    // The first report: sixteen answers, all with `face`.
    void reportFace(bool face) { deliverFrames(16, face); }
    // Taps the shutter and lets the next frame become the photo; the sheet's animation
    // is left at its start.
    void takePhoto() {
        tap(*shutter());
        deliverFrame(true);
    }
    // Runs the sheet's animations (and the blur's) to their end.
    static void settle() {
        advanceClock(0.7);
        pumpMainLoop();
    }
    // Runs a camera switch on the capture session queue; its completion waits on the
    // main loop.
    void finishCameraSwitch() {
        cameraManager()->sessionQueue()->waitUntilIdle();
        pumpMainLoop();
    }

    std::shared_ptr<DispatchQueue> videoQueue() const {
        auto viewModel = OrvalenVCTestApi::viewModelIfMade(*screen);
        return viewModel ? viewModel->cameraManager()->dataOutput()->sampleBufferCallbackQueue() : nullptr;
    }

private:
    // Before anything reads a font: the theme looks its fonts up once per process.
    static bool registerFontsFirst() {
        registerHostFonts();
        return true;
    }

    const bool fontsRegistered_ = registerFontsFirst();
    ScreenOptions options_;

public:
    std::shared_ptr<ScriptedFaceDetector> script = ScriptedFaceDetector::install();
    std::shared_ptr<SyntheticFrameSource> frontSource, backSource;
    AccessPromptScript prompt;
    std::shared_ptr<UIWindow> window = UIWindow::make({390, 844}, options_.scale);
    std::shared_ptr<UIViewController> host = UIViewController::make();
    std::shared_ptr<OrvalenVC> screen = OrvalenVC::make();
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<PhotoRecorder> recorder = std::make_shared<PhotoRecorder>();
};

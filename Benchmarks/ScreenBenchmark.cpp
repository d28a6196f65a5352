// The camera screen's main-thread cost per displayed frame on a 390 x 844 point phone at
// scale 3, the screen presented in a navigation controller as a host shows it:
//
// - a face report alone: the screen's handling of one smoothed answer (the shutter's
//   state and colour animation, the missing-face panel);
// - a live frame: a detector answer handled on the main thread (smoothing and the report
//   to the screen), then layout and a full render of the window with the camera
//   preview, the shutter, the close and flip buttons and the missing-face panel. The
//   camera's own work (turning its picture into pixel buffers, on the frame thread) is
//   left out;
// - a frame of the confirmation sheet's animation: the clock moves by 1/60 s, then
//   layout and a full render while the sheet, the label and the round buttons slide in
//   over the photo (and out again on retake, with its blur).
//
// The detector is scripted (it answers at once, without a network), the clock is the
// manual clock, and everything runs on one thread.

#include "Orvalen/Controllers/OrvalenVC.hpp"
#include "Orvalen/Views/Tooltips/TooltipView.hpp"

#include <AVFoundation/AVFoundation.hpp>
#include <AVFoundation/FrameSources/SyntheticFrameSource.hpp>
#include <Dispatch/RunLoop.hpp>
#include <Dispatch/Testing/RunLoopTestApi.hpp>
#include <FaceDetection/Testing/ScriptedFaceDetector.hpp>
#include <UIKit/Rendering/Renderer.hpp>
#include <UIKit/UIFont.hpp>
#include <UIKit/UINavigationController.hpp>
#include <UIKit/UIWindow.hpp>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {
constexpr double kFrame = 1.0 / 60;

// The screen shown live on a phone, the tooltip closed, the camera showing a moving
// 1080 x 1920 picture, sixteen answers without a face given so that the missing-face
// panel shows.
struct LiveScreen {
    std::shared_ptr<ScriptedFaceDetector> script = ScriptedFaceDetector::install();
    std::shared_ptr<SyntheticFrameSource> source = SyntheticFrameSource::make(1080, 1920);
    std::shared_ptr<UIWindow> window = UIWindow::make({390, 844}, 3);
    std::shared_ptr<UIViewController> host;
    std::shared_ptr<OrvalenVC> screen;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<CGImage> frameBuffer = CGImage::make(1170, 2532);

    LiveScreen() {
        RunLoopTestApi::installManualClock();
        static const bool fonts = [] {
            const std::string dir = JOSEFIN_SANS_DIR;
            return UIFont::registerFontFile(dir + "/400Regular/JosefinSans_400Regular.ttf") &&
                   UIFont::registerFontFile(dir + "/600SemiBold/JosefinSans_600SemiBold.ttf");
        }();
        (void)fonts;
        AVCaptureDevice::resetToDefaults();
        AVCaptureDevice::setDevices({AVCaptureDevice::makeCamera(AVCaptureDevicePosition::front, source)});
        AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatus::authorized);
        window->setSafeAreaInsets({47, 0, 34, 0});
        host = UIViewController::make();
        window->setRootViewController(host);
        screen = OrvalenVC::make();
        navigation = UINavigationController::makeWithRootViewController(screen);
        host->present(navigation, true);
        RunLoopTestApi::advance(UIViewController::transitionDuration + 1.0);
        closeTooltip();
        for (int i = 0; i < 16; ++i) {
            deliverFrame();
        }
        RunLoopTestApi::advance(1.0);
        Renderer::renderInto(*window, *frameBuffer);
    }
    ~LiveScreen() {
        auto queue = videoQueue();
        host->dismiss(false);
        RunLoop::main().runUntilIdle();
        queue->waitUntilIdle();
        RunLoop::main().runUntilIdle();
        AVCaptureDevice::resetToDefaults();
    }

    // The camera's frame queue, found as a host could: the preview layer's session's
    // data output.
    std::shared_ptr<DispatchQueue> videoQueue() const {
        auto preview = std::dynamic_pointer_cast<AVCaptureVideoPreviewLayer>(
            screen->cameraView()->layer()->sublayers().front());
        for (const auto& output : preview->session()->outputs()) {
            if (auto data = std::dynamic_pointer_cast<AVCaptureVideoDataOutput>(output)) {
                return data->sampleBufferCallbackQueue();
            }
        }
        return nullptr;
    }
    // One camera frame through the session to the detector, whose answer waits on the
    // main loop.
    void deliverFrame() {
        source->step();
        videoQueue()->waitUntilIdle();
        RunLoop::main().runUntilIdle();
    }
    void tapCentreOf(const UIView& view) {
        window->layoutIfNeeded();
        CGRect frame = view.convertRectToView(view.bounds(), nullptr);
        window->tap({frame.midX(), frame.midY()});
    }
    void closeTooltip() {
        for (const auto& view : screen->view()->subviews()) {
            if (auto bubble = std::dynamic_pointer_cast<TooltipView>(view)) {
                for (const auto& part : bubble->contentView()->subviews()) {
                    if (std::dynamic_pointer_cast<UIButton>(part)) {
                        tapCentreOf(*part);
                    }
                }
            }
        }
        RunLoopTestApi::advance(0.5);
        RunLoop::main().runUntilIdle();
    }
    void render() { Renderer::renderInto(*window, *frameBuffer); }
    // The retake button: the first round button on the root view.
    std::shared_ptr<UIView> retakeButton() const {
        for (const auto& view : screen->view()->subviews()) {
            if (std::dynamic_pointer_cast<CircularUIButton>(view)) {
                return view;
            }
        }
        return nullptr;
    }
};

void BM_LiveFaceReport(benchmark::State& state) {
    LiveScreen live;
    bool hasFace = false;
    for (auto _ : state) {
        live.screen->realTimeFaceDetection(hasFace, CGRectZero);
        hasFace = !hasFace;
    }
}
BENCHMARK(BM_LiveFaceReport)->Unit(benchmark::kMicrosecond);

void BM_LiveFrame(benchmark::State& state) {
    LiveScreen live;
    for (auto _ : state) {
        state.PauseTiming();
        live.source->step(); // the camera's work, on its own thread in a real host
        live.videoQueue()->waitUntilIdle();
        state.ResumeTiming();
        RunLoopTestApi::advance(1.0 / 30);
        live.render();
        benchmark::DoNotOptimize(live.frameBuffer->data());
    }
}
BENCHMARK(BM_LiveFrame)->Unit(benchmark::kMillisecond);

// Frames of one of the sheet's two animations, over and over: with `out` 0 the slide-in
// after a photo (while the blur of the capture clears), with `out` 1 the slide-out on
// retake (with the preview's blur and unblur). The other animation runs between, untimed
// and unrendered.
void BM_ConfirmationSheetFrame(benchmark::State& state) {
    const bool out = state.range(0) != 0;
    LiveScreen live;
    live.screen->didTakeImage();
    live.deliverFrame(); // the photo: the sheet starts sliding in
    // As after a tap on the shutter: the preview starts to blur, the photo comes with the
    // next frame and the blur clears while the sheet comes in.
    auto slideIn = [&] {
        live.screen->didTakeImage();
        RunLoopTestApi::advance(1.0 / 30);
        live.screen->updateImageView();
    };
    auto slideOut = [&] { live.tapCentreOf(*live.retakeButton()); };
    if (out) {
        RunLoopTestApi::advance(0.7);
        slideOut();
    }
    double elapsed = 0;
    for (auto _ : state) {
        if (elapsed >= 0.7) {
            state.PauseTiming();
            out ? slideIn() : slideOut();
            RunLoopTestApi::advance(0.7);
            out ? slideOut() : slideIn();
            elapsed = 0;
            state.ResumeTiming();
        }
        RunLoopTestApi::advance(kFrame);
        elapsed += kFrame;
        live.render();
        benchmark::DoNotOptimize(live.frameBuffer->data());
    }
}
BENCHMARK(BM_ConfirmationSheetFrame)->ArgName("out")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();

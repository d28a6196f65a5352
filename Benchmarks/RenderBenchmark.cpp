// Rendering a full phone screen: a 390 x 844 point window at scale 3 with about 30
// layers (preview picture, shutter, face box, controls, a rounded sheet with a shadow,
// a half-transparent veil), composited into a reused frame buffer. And the camera
// screen's preview container over a camera picture, with and without its full-screen
// blur at full effect.
#include "Orvalen/Helpers/CameraManager.hpp"
#include "Orvalen/Views/UIButton/CameraCaptureButtonView.hpp"
#include "Orvalen/Views/UIView/CameraUIView.hpp"
#include "Orvalen/Views/UIView/FaceView.hpp"

#include <AVFoundation/AVCaptureDevice.hpp>
#include <AVFoundation/FrameSources/SyntheticFrameSource.hpp>
#include <Dispatch/Testing/RunLoopTestApi.hpp>
#include <UIKit/Rendering/Renderer.hpp>
#include <UIKit/UIWindow.hpp>
#include <benchmark/benchmark.h>

#include <memory>

namespace {
std::shared_ptr<UIView> add(const std::shared_ptr<UIView>& parent, const CGRect& frame,
                            const std::shared_ptr<UIColor>& color) {
    auto view = UIView::make(frame);
    view->setBackgroundColor(color);
    parent->addSubview(view);
    return view;
}

std::shared_ptr<UIWindow> makeScreen() {
    auto window = UIWindow::make({390, 844}, 3);
    window->setBackgroundColor(UIColor::whiteColor());
    auto container = add(window, {0, 0, 390, 844}, nullptr);
    container->setClipsToBounds(true);
    // The camera picture: a 1080 x 1920 bitmap laid in by aspect fill.
    auto picture = CGImage::make(1080, 1920);
    {
        CGContext c(*picture);
        c.setFillColor(0.3, 0.4, 0.5, 1);
        c.fillRect({0, 0, 1080, 1920});
        c.setFillColor(0.8, 0.6, 0.5, 1);
        c.addEllipseInRect({340, 600, 400, 520});
        c.fillPath();
    }
    auto preview = CALayer::make();
    preview->setFrame(container->bounds());
    preview->setContents(picture);
    preview->setContentsGravity(CALayerContentsGravity::resizeAspectFill);
    container->layer()->addSublayer(preview);

    auto face = FaceView::make({0, 0, 390, 844});
    face->setBoundingBox({110, 250, 170, 220});
    container->addSubview(face);
    auto panel = add(container, {45, 60, 300, 110}, nullptr);
    for (int i = 0; i < 3; ++i) {
        auto line = add(panel, {50.0 + i * 10, 70.0 + i * 12, 200.0 - i * 20, 8}, UIColor::whiteColor());
        line->layer()->setCornerRadius(4);
    }
    auto icon = add(panel, {120, 0, 60, 60}, UIColor::colorWithWhite(1, 0.9f));
    icon->layer()->setCornerRadius(30);
    auto veil = add(container, {0, 0, 390, 844}, UIColor::colorWithWhite(1, 0.35f));
    auto back = add(container, {20, 57, 30, 30}, UIColor::colorWithWhite(0, 0.3f));
    back->layer()->setCornerRadius(15);
    auto flip = add(container, {330, 719, 40, 40}, UIColor::colorWithWhite(0, 0.3f));
    flip->layer()->setCornerRadius(20);

    auto shutter = CameraCaptureButtonView::make();
    shutter->setFrame({160, 704, 70, 70});
    window->addSubview(shutter);

    auto sheet = add(window, {0, 694, 390, 150}, UIColor::whiteColor());
    sheet->layer()->setCornerRadius(20);
    sheet->layer()->setMaskedCorners(kCALayerMinXMinYCorner | kCALayerMaxXMinYCorner);
    sheet->layer()->setShadowColor(UIColor::grayColor()->CGColor());
    sheet->layer()->setShadowOpacity(0.5);
    auto title = add(sheet, {20, 20, 350, 30}, UIColor::colorWithWhite(0.9f));
    for (int i = 0; i < 2; ++i) {
        auto button =
            add(sheet, {97.5 - 30 + i * 195.0, 65, 60, 60}, UIColor::colorWithRGBA(0.1f, 0.5f, 0.9f));
        button->layer()->setCornerRadius(30);
        button->layer()->setBorderWidth(2);
        button->layer()->setBorderColor(CGColor::white());
    }
    auto dim = add(window, {0, 0, 390, 844}, UIColor::blackColor());
    dim->setAlpha(0.2);
    auto bubble = add(window, {35, 500, 320, 181}, nullptr);
    auto body = add(bubble, {0, 0, 308, 169}, UIColor::colorWithRGBA(0.2f, 0.3f, 0.6f));
    body->layer()->setCornerRadius(15);
    auto ok = add(body, {130, 139, 60, 20}, UIColor::colorWithRGBA(0.9f, 0.4f, 0.1f));
    ok->layer()->setCornerRadius(4);
    for (int i = 0; i < 4; ++i) {
        add(body, {10, 12.0 + i * 28, 288.0 - i * 40, 20}, UIColor::colorWithWhite(1, 0.85f));
    }
    add(bubble, {150, 166, 20, 15}, UIColor::colorWithRGBA(0.2f, 0.3f, 0.6f));
    add(bubble, {305, 80, 15, 20}, UIColor::colorWithRGBA(0.2f, 0.3f, 0.6f));
    auto missingFace = add(container, {95, 180, 200, 30}, UIColor::colorWithWhite(1, 0.9f));
    missingFace->layer()->setCornerRadius(6);
    add(back, {7, 14, 16, 2}, UIColor::whiteColor());
    return window;
}

int layerCount(const CALayer& layer) {
    int n = 1;
    for (const auto& s : layer.sublayerList()) {
        n += layerCount(*s);
    }
    return n;
}

void BM_RenderFullScreenAtScale3(benchmark::State& state) {
    auto window = makeScreen();
    auto frame = CGImage::make(1170, 2532);
    Renderer::renderInto(*window, *frame);
    for (auto _ : state) {
        Renderer::renderInto(*window, *frame);
        benchmark::DoNotOptimize(frame->data());
    }
    state.counters["layers"] = layerCount(*window->layer());
}
BENCHMARK(BM_RenderFullScreenAtScale3)->Unit(benchmark::kMillisecond);

// The preview as the camera screen builds it: the container at the window's bounds with
// the session's preview layer showing a 1080 x 1920 camera picture, the missing-face
// panel shown, the close and flip buttons, and the shutter on the root view. With
// `blur` 1 the preview is blurred at full effect, the blur view over the whole container;
// with `blur` 2 the blur is faint, as in the first frames of a fade (0.05 s into 0.25 s).
void BM_RenderPreviewScreen(benchmark::State& state) {
    auto source = SyntheticFrameSource::make(1080, 1920);
    AVCaptureDevice::setDevices({AVCaptureDevice::makeCamera(AVCaptureDevicePosition::front, source)});
    auto manager = CameraManager::make({});
    auto window = UIWindow::make({390, 844}, 3);
    window->setSafeAreaInsets({47, 0, 34, 0});
    window->setBackgroundColor(UIColor::whiteColor());
    auto container = CameraUIView::make(window->bounds());
    window->addSubview(container);
    manager->setupCameraView(container);
    container->addViews();
    for (CGRect frame : {CGRect{20, 57, 30, 30}, CGRect{330, 719, 40, 40}}) {
        auto button = UIButton::make();
        button->setFrame(frame);
        button->setBackgroundColor(UIColor::colorWithWhite(0, 0.3f));
        container->addSubview(button);
    }
    auto shutter = CameraCaptureButtonView::make();
    shutter->setFrame({160, 704, 70, 70});
    window->addSubview(shutter);
    source->step();
    container->showMissingFace(false);
    if (state.range(0) == 1) {
        // No fade: the blur is at full effect at once.
        container->blurrPreview(0);
    } else if (state.range(0) == 2) {
        RunLoopTestApi::installManualClock();
        container->blurrPreview(0.25);
        RunLoopTestApi::advance(0.05);
    }

    auto frame = CGImage::make(1170, 2532);
    Renderer::renderInto(*window, *frame);
    for (auto _ : state) {
        Renderer::renderInto(*window, *frame);
        benchmark::DoNotOptimize(frame->data());
    }
    state.counters["layers"] = layerCount(*window->layer());
    manager->stopCamera();
    manager->dataOutput()->sampleBufferCallbackQueue()->waitUntilIdle();
    AVCaptureDevice::resetToDefaults();
}
BENCHMARK(BM_RenderPreviewScreen)->ArgName("blur")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();

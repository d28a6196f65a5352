// Example host: runs the component's camera pipeline (camera session, face detection,
// smoothing, still image) on the bundled default clip, or a file, or a V4L2 camera, and
// reports what a screen would be told. It plays the screen's part: it sets up the
// preview container, shows the shutter enabled only while a face is in view, takes a
// picture at the first face, switches camera halfway, and writes PNG screenshots of the
// preview with the shutter.
//
//   OrvalenHostApp [--seconds N] [--camera /dev/videoN] [--source PATH] [--out DIR]

#include "HostOptions.hpp"
#include "Orvalen/Helpers/RequestsHelper.hpp"
#include "Orvalen/ViewModels/OrvalenViewModel.hpp"
#include "Orvalen/Views/UIButton/CameraCaptureButtonView.hpp"

#include <AVFoundation/AVFoundation.hpp>
#include <Dispatch/Dispatch.hpp>
#include <FaceDetection/Registry/FaceDetectorRegistry.hpp>
#include <Foundation/Bundle.hpp>
#include <UIKit/NSLayoutConstraint.hpp>
#include <UIKit/Rendering/Renderer.hpp>
#include <UIKit/UIApplication.hpp>
#include <UIKit/UIFont.hpp>
#include <UIKit/UIView.hpp>
#include <UIKit/UIWindow.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {
const char* const kDefaultClip = ORVALEN_SOURCE_DIR "/Examples/HostApp/Resources/default_clip.avi";

// A desktop has no settings app: the host says what it would open instead.
class PrintingURLOpener : public UIApplication::URLOpener {
public:
    bool canOpenURL(const NSURL& url) override {
        return url.absoluteString() == UIApplicationOpenSettingsURLString();
    }
    bool openURL(const NSURL& url, const UIApplicationOpenURLOptions&) override {
        std::printf("Would open %s: the application's page in the system settings.\n",
                    url.absoluteString().c_str());
        return true;
    }
};

std::string positionName(AVCaptureDevicePosition position) {
    switch (position) {
    case AVCaptureDevicePosition::front:
        return "front (2)";
    case AVCaptureDevicePosition::back:
        return "back (1)";
    case AVCaptureDevicePosition::unspecified:
        return "none (0)";
    }
    return "other (" + std::to_string(int(position)) + ")";
}

// Plays the screen's part towards the view model: follows the smoothed face reports
// with the shutter, and keeps the still image when it arrives.
class ConsoleScreen final : public OrvalenViewModelDelegate {
public:
    void realTimeFaceDetection(bool hasFace, CGRect faceFrame) override {
        ++reports;
        if (shutter) {
            shutter->setIsButtonActive(hasFace);
        }
        if (!lastDecision || *lastDecision != hasFace) {
            if (hasFace) {
                std::printf("[%5.1f s] face in view at (%.0f, %.0f) %.0fx%.0f: shutter enabled\n", elapsed(),
                            faceFrame.origin.x, faceFrame.origin.y, faceFrame.size.width,
                            faceFrame.size.height);
            } else {
                std::printf("[%5.1f s] missing a human face: shutter disabled\n", elapsed());
            }
            lastDecision = hasFace;
        }
        if (hasFace && !pictureRequested) {
            if (auto model = viewModel.lock()) {
                // What a tap on the enabled shutter does.
                pictureRequested = true;
                model->setTakePicture(true);
                std::printf("[%5.1f s] taking a picture\n", elapsed());
            }
        }
    }

    void updateImageView() override {
        auto model = viewModel.lock();
        auto image = model ? model->capturedImage() : nullptr;
        if (!image || !image->ciImage()) {
            return;
        }
        ++stills;
        const auto buffer = image->ciImage()->pixelBuffer();
        std::printf("[%5.1f s] still image %zux%zu (scale %.0f) wrapping the frame's own pixel buffer\n",
                    elapsed(), buffer->width(), buffer->height(), image->scale());
        auto bitmap = CGImage::make(buffer->width(), buffer->height());
        if (bitmap) {
            cairo_surface_flush(bitmap->surface());
            image->ciImage()->renderBGRA(cairo_image_surface_get_data(bitmap->surface()),
                                         std::size_t(cairo_image_surface_get_stride(bitmap->surface())),
                                         buffer->width(), buffer->height());
            cairo_surface_mark_dirty(bitmap->surface());
            std::string error;
            if (bitmap->writePNG(stillPath, &error)) {
                std::printf("          written to %s\n", stillPath.c_str());
            } else {
                std::printf("          could not be written: %s\n", error.c_str());
            }
        }
    }

    double elapsed() const { return RunLoop::main().now() - start; }

    std::weak_ptr<DefaultOrvalenViewModel> viewModel;
    std::shared_ptr<CameraCaptureButtonView> shutter;
    std::optional<bool> lastDecision;
    bool pictureRequested = false;
    std::uint64_t reports = 0;
    std::uint64_t stills = 0;
    std::string stillPath;
    double start = 0;
};

void registerHostFonts() {
    for (const char* font : {"JosefinSans_400Regular", "JosefinSans_600SemiBold"}) {
        if (auto path = Bundle::mainBundle()->pathForResource(font, "ttf", "fonts")) {
            UIFont::registerFontFile(*path);
        }
    }
}
} // namespace

int main(int argc, char** argv) {
    const auto parsed = HostOptions::parse(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.outcome == HostOptions::Outcome::help) {
        HostOptions::printUsage(stdout);
        return 0;
    }
    if (parsed.outcome == HostOptions::Outcome::invalid) {
        std::fprintf(stderr, "%s\n", parsed.problem.c_str());
        HostOptions::printUsage(stderr);
        return HostOptions::invalidExitStatus;
    }
    const HostOptions& options = parsed.options;
    RunLoop& loop = RunLoop::main();
    loop.setClock(std::make_shared<SteadyClock>());
    UIApplication::shared().setURLOpener(std::make_shared<PrintingURLOpener>());
    registerHostFonts();

    std::error_code error;
    std::filesystem::create_directories(options.out, error);
    if (error) {
        std::fprintf(stderr, "Cannot create the output folder %s: %s.\n", options.out.c_str(),
                     error.message().c_str());
        return 1;
    }

    std::vector<std::string> said;
    auto source = options.openSource(kDefaultClip, said);
    for (const auto& line : said) {
        std::printf("%s\n", line.c_str());
    }
    source->startRealTime();
    // One picture for both cameras: the manager mirrors the front camera, so the back
    // camera shows the same clip the other way round.
    AVCaptureDevice::setDevices({AVCaptureDevice::makeCamera(AVCaptureDevicePosition::front, source),
                                 AVCaptureDevice::makeCamera(AVCaptureDevicePosition::back, source)});
    AVCaptureDevice::setAccessPrompt(AVCaptureDevice::immediatePrompt(true));

    auto screen = std::make_shared<ConsoleScreen>();
    screen->start = loop.now();
    screen->stillPath = (std::filesystem::path(options.out) / "still.png").string();
    auto viewModel = DefaultOrvalenViewModel::make(screen);
    screen->viewModel = viewModel;

    // A phone-sized window: the preview container fills it, the shutter sits at the
    // bottom centre.
    auto window = UIWindow::make({390, 844}, 2);
    auto container = UIView::make(window->bounds());
    window->addSubview(container);
    auto shutter = CameraCaptureButtonView::make();
    shutter->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(shutter);
    NSLayoutConstraint::activateConstraints({
        shutter->centerXAnchor().constraintEqualToAnchor(window->centerXAnchor()),
        shutter->bottomAnchor().constraintEqualToAnchor(window->bottomAnchor(), -40),
        shutter->widthAnchor().constraintEqualToConstant(70),
        shutter->heightAnchor().constraintEqualToConstant(70),
    });
    screen->shutter = shutter;

    std::uint64_t lastFrames = 0;
    double lastReport = screen->start;
    int screenshot = 0;
    std::function<void()> report = [&] {
        auto manager = viewModel->cameraManager();
        const double now = loop.now();
        const std::uint64_t frames = manager->previewLayer()->receivedFrameCount();
        const double span = now - lastReport;
        std::printf("[%5.1f s] %5.1f frames per second, %llu dropped so far, camera %s, %llu face reports\n",
                    screen->elapsed(), span > 0 ? double(frames - lastFrames) / span : 0.0,
                    static_cast<unsigned long long>(manager->dataOutput()->droppedFrameCount()),
                    positionName(manager->cameraPosition()).c_str(),
                    static_cast<unsigned long long>(screen->reports));
        lastFrames = frames;
        lastReport = now;
        if (++screenshot % 3 == 0) {
            const auto path =
                (std::filesystem::path(options.out) / ("screen-" + std::to_string(screenshot / 3) + ".png"))
                    .string();
            std::string why;
            if (Renderer::snapshot(*window, path, &why)) {
                std::printf("          screenshot %s\n", path.c_str());
            } else {
                std::printf("          screenshot failed: %s\n", why.c_str());
            }
        }
        std::fflush(stdout);
        if (now - screen->start + 1.0 < options.seconds) {
            loop.schedule(1.0, report);
        }
    };

    const std::function<void()> switchCamera = [&] {
        std::printf("Switching camera (now %s)...\n",
                    positionName(viewModel->cameraManager()->cameraPosition()).c_str());
        viewModel->flipCamera([&] {
            std::printf("Camera switched: now %s.\n",
                        positionName(viewModel->cameraManager()->cameraPosition()).c_str());
        });
    };

    const std::function<void()> finish = [&] {
        auto manager = viewModel->cameraManager();
        viewModel->stopCameraFeed();
        std::printf(
            "Done after %.1f s: %llu frames shown, %llu dropped, %llu face reports, %llu still image(s); "
            "session %s.\n",
            screen->elapsed(), static_cast<unsigned long long>(manager->previewLayer()->receivedFrameCount()),
            static_cast<unsigned long long>(manager->dataOutput()->droppedFrameCount()),
            static_cast<unsigned long long>(screen->reports), static_cast<unsigned long long>(screen->stills),
            manager->isRunning() ? "still running" : "stopped");
        loop.stop();
    };

    RequestsHelper::requestCameraPermission([&](CameraAuthorizationStatus status) {
        if (status != CameraAuthorizationStatus::granted) {
            std::printf("Camera access refused.\n");
            loop.stop();
            return;
        }
        viewModel->cameraManager()->setupCameraView(container);
        auto manager = viewModel->cameraManager();
        std::printf("Camera access granted. Session %s on the %s camera, %.0f frames per second; running for "
                    "%.0f s.\n",
                    manager->isRunning() ? "running" : "NOT running",
                    positionName(manager->cameraPosition()).c_str(), source->frameRate(), options.seconds);
        // Timed from here: a run shorter than start-up still stops after it has started.
        loop.schedule(1.0, report);
        loop.schedule(options.seconds / 2, switchCamera);
        loop.schedule(options.seconds, finish);
    });

    loop.run();

    source->stopRealTime();
    viewModel->cameraManager()->sessionQueue()->waitUntilIdle();
    AVCaptureDevice::setDevices({});
    // End the detector's workers now, before the process's static destruction.
    FaceDetectorRegistry::shared().reset();
    return 0;
}

// Console host: drives the camera session of the component on the bundled default clip
// (or a file, or a V4L2 camera) and reports what it sees, until the screen exists.
//
//   OrvalenHostApp [--seconds N] [--camera /dev/videoN] [--source PATH]

#include "Orvalen/Helpers/CameraManager.hpp"

#include <AVFoundation/AVFoundation.hpp>
#include <AVFoundation/FrameSources/FileFrameSource.hpp>
#include <AVFoundation/FrameSources/SyntheticFrameSource.hpp>
#include <AVFoundation/FrameSources/WebcamFrameSource.hpp>
#include <Dispatch/Dispatch.hpp>
#include <UIKit/UIView.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {
const char* const kDefaultClip = ORVALEN_SOURCE_DIR "/Examples/HostApp/Resources/default_clip.avi";

struct Options {
    double seconds = 10.0;
    std::string camera;
    std::string source;
};

void printUsage(std::FILE* to) {
    std::fprintf(to, "usage: OrvalenHostApp [--seconds N] [--camera /dev/videoN] [--source PATH]\n"
                     "  --seconds N      run for N seconds (default 10), switching camera halfway\n"
                     "  --camera DEVICE  show a V4L2 camera (falls back to the default clip)\n"
                     "  --source PATH    show an image, a folder of images or a video file\n");
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout);
            std::exit(0);
        } else if (arg == "--seconds" && hasValue) {
            char* end = nullptr;
            options.seconds = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(options.seconds > 0) || options.seconds > 24 * 3600) {
                std::fprintf(stderr, "--seconds needs a positive number of seconds, not \"%s\".\n", argv[i]);
                return false;
            }
        } else if (arg == "--camera" && hasValue) {
            options.camera = argv[++i];
        } else if (arg == "--source" && hasValue) {
            options.source = argv[++i];
        } else {
            std::fprintf(stderr, "Unknown or incomplete option \"%s\".\n", arg.c_str());
            return false;
        }
    }
    return true;
}

// What the cameras show: the asked camera or file when it can be read, else the
// default clip, else a drawn pattern, saying so at each fallback.
std::shared_ptr<FrameSource> chooseSource(const Options& options) {
    if (!options.camera.empty()) {
        auto webcam = WebcamFrameSource::make(options.camera);
        if (webcam->isOpen()) {
            std::printf("Showing the camera %s.\n", options.camera.c_str());
            return webcam;
        }
        std::printf("No usable camera device at %s; falling back to the default clip.\n",
                    options.camera.c_str());
    } else if (!options.source.empty()) {
        auto file = FileFrameSource::make(options.source);
        if (file->isReadable()) {
            std::printf("Showing %s.\n", options.source.c_str());
            return file;
        }
        std::printf("Cannot show %s; falling back to the default clip.\n", options.source.c_str());
    }
    std::error_code error;
    if (std::filesystem::exists(kDefaultClip, error)) {
        auto clip = FileFrameSource::make(kDefaultClip);
        if (clip->isReadable()) {
            std::printf("Showing the default clip %s.\n", kDefaultClip);
            return clip;
        }
    }
    std::printf("The default clip %s is missing or unreadable; showing a synthetic moving pattern instead.\n",
                kDefaultClip);
    return SyntheticFrameSource::make(640, 480, 30.0, "moving pattern");
}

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

// Stands where the screen's view model will: counts the frames the manager hands over.
class FrameCounter final : public CameraManagerDelegate {
public:
    void outputBufferImage(const CMSampleBufferRef& sampleBuffer) override {
        frames.fetch_add(1);
        if (auto picture = CMSampleBufferGetImageBuffer(sampleBuffer)) {
            width.store(int(picture->width()));
            height.store(int(picture->height()));
        }
    }
    std::atomic<std::uint64_t> frames{0};
    std::atomic<int> width{0}, height{0};
};
} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        printUsage(stderr);
        return 2;
    }
    RunLoop& loop = RunLoop::main();
    loop.setClock(std::make_shared<SteadyClock>());

    auto source = chooseSource(options);
    source->startRealTime();
    // One picture for both cameras: the manager mirrors the front camera, so the back
    // camera shows the same clip the other way round.
    AVCaptureDevice::setDevices({AVCaptureDevice::makeCamera(AVCaptureDevicePosition::front, source),
                                 AVCaptureDevice::makeCamera(AVCaptureDevicePosition::back, source)});
    AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatus::authorized);

    auto counter = std::make_shared<FrameCounter>();
    auto manager = CameraManager::make(counter);
    auto container = UIView::make({0, 0, 390, 844});
    manager->setupCameraView(container);
    std::printf("Camera session %s on the %s camera, %.0f frames per second; running for %.0f s.\n",
                manager->isRunning() ? "running" : "NOT running",
                positionName(manager->cameraPosition()).c_str(), source->frameRate(), options.seconds);

    const double start = loop.now();
    std::uint64_t lastFrames = 0, lastDropped = 0;
    double lastReport = start;
    std::function<void()> report = [&] {
        const double now = loop.now();
        const std::uint64_t frames = counter->frames.load();
        const std::uint64_t dropped = manager->dataOutput()->droppedFrameCount();
        const double span = now - lastReport;
        std::printf(
            "[%5.1f s] %3llu frames delivered (%5.1f per second), %llu dropped, camera %s, frame %dx%d, "
            "preview has %llu pictures\n",
            now - start, static_cast<unsigned long long>(frames - lastFrames),
            span > 0 ? double(frames - lastFrames) / span : 0.0,
            static_cast<unsigned long long>(dropped - lastDropped),
            positionName(manager->cameraPosition()).c_str(), counter->width.load(), counter->height.load(),
            static_cast<unsigned long long>(manager->previewLayer()->receivedFrameCount()));
        std::fflush(stdout);
        lastFrames = frames;
        lastDropped = dropped;
        lastReport = now;
        if (now - start + 1.0 < options.seconds) {
            loop.schedule(1.0, report);
        }
    };
    loop.schedule(1.0, report);

    loop.schedule(options.seconds / 2, [&] {
        std::printf("Switching camera (now %s)...\n", positionName(manager->cameraPosition()).c_str());
        manager->toggleCamera([&] {
            std::printf("Camera switched: now %s.\n", positionName(manager->cameraPosition()).c_str());
        });
    });

    loop.schedule(options.seconds, [&] {
        manager->stopCamera();
        std::printf("Done: %llu frames delivered, %llu dropped in %.1f s; session %s.\n",
                    static_cast<unsigned long long>(counter->frames.load()),
                    static_cast<unsigned long long>(manager->dataOutput()->droppedFrameCount()),
                    loop.now() - start, manager->isRunning() ? "still running" : "stopped");
        loop.stop();
    });

    loop.run();

    source->stopRealTime();
    manager->sessionQueue()->waitUntilIdle();
    AVCaptureDevice::setDevices({});
    return 0;
}

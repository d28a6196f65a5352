// Example host: embeds the camera screen the way a phone app does. Its own screen has a
// button that presents the camera screen; the accepted photo comes back to it.
//
// Headless (the default), a scripted user takes the whole road through the screen on
// the bundled default clip with the real face detector, tapping through the window,
// and writes a screenshot of every state and the photo. With `--window` a person uses
// it in a desktop window.
//
//   OrvalenHostApp [--source PATH | --camera /dev/videoN] [--permission P] [--answer A]
//                  [--seconds N] [--out DIR] [--window [--stats]]

#include "HeadlessRoad.hpp"
#include "HostApplication.hpp"
#include "HostOptions.hpp"
#include "WindowHost.hpp"

#include <AVFoundation/AVFoundation.hpp>
#include <Dispatch/Dispatch.hpp>
#include <FaceDetection/Registry/FaceDetectorRegistry.hpp>
#include <Foundation/Bundle.hpp>
#include <UIKit/UIApplication.hpp>
#include <UIKit/UIFont.hpp>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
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
        std::printf("Would open \"%s\", the application's page in the system settings.\n",
                    url.absoluteString().c_str());
        std::fflush(stdout);
        return true;
    }
};

void registerHostFonts() {
    for (const char* font : {"JosefinSans_400Regular", "JosefinSans_600SemiBold"}) {
        if (auto path = Bundle::mainBundle()->pathForResource(font, "ttf", "fonts")) {
            UIFont::registerFontFile(*path);
        }
    }
}

void print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

double processSeconds() {
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    return double(cpu.tv_sec) + double(cpu.tv_nsec) * 1e-9;
}
} // namespace

int main(int argc, char** argv) {
    const auto wallStart = std::chrono::steady_clock::now();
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

    // The window first: without a display there is nothing to do.
    std::unique_ptr<WindowHost> desktop;
    if (options.window) {
        std::string why;
        desktop = WindowHost::open("Orvalen host", {390, 844}, &why);
        if (!desktop) {
            std::fprintf(stderr, "--window needs a display: %s\n", why.c_str());
            return HostOptions::invalidExitStatus;
        }
    }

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
        print(line);
    }
    source->startRealTime();
    // One picture for both cameras: the front camera is mirrored, so the back camera
    // shows the same picture the other way round.
    AVCaptureDevice::setDevices({AVCaptureDevice::makeCamera(AVCaptureDevicePosition::front, source),
                                 AVCaptureDevice::makeCamera(AVCaptureDevicePosition::back, source)});
    AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, options.permission);

    int status = 0;
    {
        HostApplication application({390, 844}, desktop ? desktop->scale() : 2, options.out, print);
        if (desktop) {
            desktop->run(application, options.seconds, options.stats);
        } else {
            HeadlessRoad road(application, options.permission == AVAuthorizationStatus::notDetermined,
                              options.allowCamera, options.stepLimit());
            road.start([&] { loop.stop(); });
            loop.run();
            status = road.outcome() == HeadlessRoad::Outcome::photoReceived ? 0 : 1;
        }
        // Whatever is still shown goes, so that the screen stops its camera feed.
        application.host()->dismiss(false);
        loop.runUntilIdle();
        application.writer()->waitUntilIdle();
        loop.runUntilIdle();
    }
    source->stopRealTime();
    AVCaptureDevice::setDevices({});
    // End the detector's workers now, before the process's static destruction.
    FaceDetectorRegistry::shared().reset();
    if (!desktop) {
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        std::printf("Figures: %.1f s wall time, %.1f s CPU time (all threads).\n", wall, processSeconds());
    }
    return status;
}

#pragma once

#include <AVFoundation/AVCaptureDevice.hpp>
#include <AVFoundation/FrameSources/FrameSource.hpp>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the example host was asked to do on its command line, and the camera picture
// that follows from it.
//
// Nothing here ends the process or throws: a bad option comes back as one sentence for
// the host to print before its usage (and exit with `invalidExitStatus`); a camera or
// file that cannot be shown falls back to the default clip, then to a drawn pattern.
struct HostOptions {
    // Headless: the longest any one step of the road may wait (`stepLimit`). In a
    // window: how long the host runs; until the window closes when not given.
    std::optional<double> seconds;
    std::string camera;
    std::string source;
    std::string out = "out";
    // The camera permission when the host starts.
    AVAuthorizationStatus permission = AVAuthorizationStatus::notDetermined;
    // How the headless road answers the system's camera prompt.
    bool allowCamera = true;
    bool window = false;
    // In a window: a line of figures every few seconds (frames drawn, main thread busy).
    bool stats = false;

    // The longest run the host accepts, in seconds.
    static constexpr double longestRun = 24 * 3600;
    // The headless road's wait for one step when `--seconds` is not given.
    static constexpr double defaultStepLimit = 20;
    static constexpr int invalidExitStatus = 2;

    double stepLimit() const { return seconds.value_or(defaultStepLimit); }

    enum class Outcome { run, help, invalid };
    struct Parsed;
    // `arguments` are the command line's words after the program's name.
    static Parsed parse(const std::vector<std::string>& arguments);
    static void printUsage(std::FILE* to);

    // What the cameras show: the asked camera or file when it can be read, else
    // `defaultClip`, else a drawn pattern. Each choice and fallback is added to `said`
    // as one line for the host to print; the sources report their own problems on
    // stderr. Never null. Main thread.
    std::shared_ptr<FrameSource> openSource(const std::string& defaultClip,
                                            std::vector<std::string>& said) const;
};

struct HostOptions::Parsed {
    Outcome outcome = Outcome::run;
    HostOptions options;
    std::string problem; // for `invalid`: one line, without its newline
};

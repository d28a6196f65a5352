#pragma once

#include <AVFoundation/FrameSources/FrameSource.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// What the example host was asked to do on its command line, and the camera picture
// that follows from it.
//
// Nothing here ends the process or throws: a bad option comes back as one sentence for
// the host to print before its usage (and exit with `invalidExitStatus`); a camera or
// file that cannot be shown falls back to the default clip, then to a drawn pattern.
struct HostOptions {
    double seconds = 24.0; // the default clip once through
    std::string camera;
    std::string source;
    std::string out = "out";

    // The longest run the host accepts, in seconds.
    static constexpr double longestRun = 24 * 3600;
    static constexpr int invalidExitStatus = 2;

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

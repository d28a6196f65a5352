/*
 * Turns command-line words into HostOptions in one pass and picks the frame source those options
 * lead to. parse reads the options in order, taking the next word as an option's value when there
 * is one, and a later copy of an option overrides an earlier one. Parsing stops at the first help
 * flag or the first bad word, so nothing after either is read. openSource tries the named camera
 * or file, then the default clip, then a synthetic pattern, and notes each choice in said.
 */
#include "HostOptions.hpp"

#include <AVFoundation/FrameSources/FileFrameSource.hpp>
#include <AVFoundation/FrameSources/SyntheticFrameSource.hpp>
#include <AVFoundation/FrameSources/WebcamFrameSource.hpp>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

HostOptions::Parsed HostOptions::parse(const std::vector<std::string>& arguments) {
    Parsed parsed;
    HostOptions& options = parsed.options;
    // Marks the result invalid and returns a copy of what was parsed so far, along with the
    // problem.
    auto refuse = [&](std::string problem) {
        parsed.outcome = Outcome::invalid;
        parsed.problem = std::move(problem);
        return parsed;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // An option that needs a value but is the last word fails hasValue and reaches the
        // unknown-or-incomplete refusal, so "--out" alone is refused.
        const bool hasValue = i + 1 < arguments.size();
        if (arg == "--help" || arg == "-h") {
            parsed.outcome = Outcome::help;
            return parsed;
        } else if (arg == "--seconds" && hasValue) {
            const std::string& value = arguments[++i];
            char* end = nullptr;
            // errno is cleared so that a stale ERANGE from an earlier call cannot refuse a valid
            // value.
            errno = 0;
            const double seconds = std::strtod(value.c_str(), &end);
            // This refuses an empty word, trailing text such as "5s", overflow, zero, negatives,
            // NaN (which fails seconds > 0) and anything over 86400 s, such as "1e6".
            if (value.empty() || *end != '\0' || errno == ERANGE || !(seconds > 0) || seconds > longestRun) {
                return refuse("--seconds needs a positive number of seconds (at most " +
                              std::to_string(int(longestRun)) + "), not \"" + value + "\".");
            }
            options.seconds = seconds;
        } else if (arg == "--permission" && hasValue) {
            const std::string& value = arguments[++i];
            if (value == "ask") {
                options.permission = AVAuthorizationStatus::notDetermined;
            } else if (value == "granted") {
                options.permission = AVAuthorizationStatus::authorized;
            } else if (value == "denied") {
                options.permission = AVAuthorizationStatus::denied;
            } else if (value == "restricted") {
                options.permission = AVAuthorizationStatus::restricted;
            } else {
                return refuse("--permission takes ask, granted, denied or restricted, not \"" + value +
                              "\".");
            }
        } else if (arg == "--answer" && hasValue) {
            const std::string& value = arguments[++i];
            if (value != "allow" && value != "deny") {
                return refuse("--answer takes allow or deny, not \"" + value + "\".");
            }
            // Only "allow" or "deny" get this far, so allowCamera is false exactly for "deny".
            options.allowCamera = value == "allow";
        } else if (arg == "--window") {
            options.window = true;
        } else if (arg == "--stats") {
            options.stats = true;
        } else if (arg == "--camera" && hasValue) {
            options.camera = arguments[++i];
        } else if (arg == "--source" && hasValue) {
            options.source = arguments[++i];
        } else if (arg == "--out" && hasValue) {
            options.out = arguments[++i];
        } else {
            return refuse("Unknown or incomplete option \"" + arg + "\".");
        }
    }
    return parsed;
}

void HostOptions::printUsage(std::FILE* to) {
    std::fprintf(
        to,
        "usage: OrvalenHostApp [--source PATH | --camera /dev/videoN] [--permission "
        "ask|granted|denied|restricted]\n"
        "                      [--answer allow|deny] [--seconds N] [--out DIR] [--window [--stats]]\n"
        "  --source PATH     show an image, a folder of images or a video file (default: the bundled clip)\n"
        "  --camera DEVICE   show a V4L2 camera (falls back to the default clip)\n"
        "  --permission P    the camera permission at start (default ask)\n"
        "  --answer A        how the headless road answers the camera prompt (default allow)\n"
        "  --seconds N       headless: the longest wait for one step (default 20);\n"
        "                    window: quit after N seconds (default: when the window closes)\n"
        "  --out DIR         where photos and screenshots go (default ./out)\n"
        "  --window          a desktop window instead of the headless road (needs a display)\n"
        "  --stats           in the window, a line of figures every 5 seconds\n");
}

std::shared_ptr<FrameSource> HostOptions::openSource(const std::string& defaultClip,
                                                     std::vector<std::string>& said) const {
    // A named camera comes first: when both camera and source are given, source is never tried,
    // even if the camera cannot be opened.
    if (!camera.empty()) {
        auto webcam = WebcamFrameSource::make(camera);
        if (webcam->isOpen()) {
            said.push_back("Showing the camera " + camera + ".");
            return webcam;
        }
        said.push_back("No usable camera device at " + camera + "; falling back to the default clip.");
    } else if (!source.empty()) {
        auto file = FileFrameSource::make(source);
        if (file->isReadable()) {
            said.push_back("Showing " + source + ".");
            return file;
        }
        said.push_back("Cannot show " + source + "; falling back to the default clip.");
    }
    std::error_code error;
    // The error_code overload turns a failed check into false instead of throwing, so the clip is
    // then treated as missing.
    if (std::filesystem::exists(defaultClip, error)) {
        auto clip = FileFrameSource::make(defaultClip);
        if (clip->isReadable()) {
            said.push_back("Showing the default clip " + defaultClip + ".");
            return clip;
        }
    }
    said.push_back("The default clip " + defaultClip +
                   " is missing or unreadable; showing a synthetic moving pattern instead.");
    // The last resort is a 640x480 pattern at 30 frames a second, so openSource always has a
    // source to return.
    return SyntheticFrameSource::make(640, 480, 30.0, "moving pattern");
}

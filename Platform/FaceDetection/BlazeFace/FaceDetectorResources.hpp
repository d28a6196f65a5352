#pragma once

#include <FaceDetection/FaceDetectorOptions.hpp>

#include <filesystem>

// Where the detector finds its files: the two BlazeFace networks and the eye and smile
// cascades, all in one directory (the component's resource bundle, folder
// "FaceDetection").
//
// The directory is, in this order:
// 1. the one a host set with `setDirectory` (used as given, even when files are missing,
//    so that errors name it);
// 2. the build tree's bundle folder, compiled in, when it exists (tests, benchmarks and
//    the example host run from the build tree);
// 3. next to the executable, for an installed layout: `<exe dir>/Orvalen.bundle/
//    FaceDetection` or `<exe dir>/../lib/Orvalen.bundle/FaceDetection`, the first that
//    exists.
// A detector reads the directory once, when it is made; detectors made earlier keep
// theirs (FaceDetectorRegistry::reset makes new ones).
class FaceDetectorResources {
public:
    // An empty path clears the host's choice. Thread-safe.
    static void setDirectory(std::filesystem::path directory);
    static std::filesystem::path directory();

    static const char* modelFileName(FaceDetectorPerformanceMode mode);
    static int modelInputSize(FaceDetectorPerformanceMode mode);
    static constexpr const char* eyeCascadeFileName = "haarcascade_eye.xml";
    static constexpr const char* smileCascadeFileName = "haarcascade_smile.xml";
};

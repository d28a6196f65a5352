/*
 * Finds the directory holding the detector's resource files, and maps each performance mode to a
 * model file name and input size. A path set by the host is kept in a mutex-guarded global that
 * the setter writes and the getter reads. When no host path is set, the getter tries the
 * compiled-in build-tree folder, then two folders found relative to the running executable.
 */
#include <FaceDetection/BlazeFace/FaceDetectorResources.hpp>

#include <mutex>
#include <system_error>

#ifndef ORVALEN_FACE_DETECTION_BUNDLE_DIR
// With no compiled-in path the build-tree candidate is empty, which isDirectory rejects, so the
// lookup goes on to the executable's folders.
#define ORVALEN_FACE_DETECTION_BUNDLE_DIR ""
#endif

namespace {
std::mutex mutex;
std::filesystem::path hostDirectory;

bool isDirectory(const std::filesystem::path& path) {
    // Errors from is_directory land in ec and count as "not a directory" rather than throwing.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}
} // namespace

void FaceDetectorResources::setDirectory(std::filesystem::path directory) {
    std::lock_guard lock(mutex);
    hostDirectory = std::move(directory);
}

std::filesystem::path FaceDetectorResources::directory() {
    {
        std::lock_guard lock(mutex);
        // Only the host path is read under the lock; the filesystem probes below run without
        // holding it.
        if (!hostDirectory.empty()) {
            return hostDirectory;
        }
    }
    const std::filesystem::path buildTree(ORVALEN_FACE_DETECTION_BUNDLE_DIR);
    if (isDirectory(buildTree)) {
        return buildTree;
    }
    std::error_code ec;
    // Where /proc/self/exe cannot be read, ec is set and both candidates beside the executable are
    // skipped.
    auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        auto dir = executable.parent_path();
        for (const auto& candidate : {dir / "Orvalen.bundle" / "FaceDetection",
                                      dir.parent_path() / "lib" / "Orvalen.bundle" / "FaceDetection"}) {
            if (isDirectory(candidate)) {
                return candidate;
            }
        }
    }
    // Nothing found: the build tree's path, so that the error names a place.
    return buildTree;
}

const char* FaceDetectorResources::modelFileName(FaceDetectorPerformanceMode mode) {
    return mode == FaceDetectorPerformanceMode::fast ? "face_detection_front_128x128_barracuda.onnx"
                                                     : "face_detection_back_256x256_barracuda.onnx";
}

// Every mode other than fast gets 256, matching the model that modelFileName picks for it.
int FaceDetectorResources::modelInputSize(FaceDetectorPerformanceMode mode) {
    return mode == FaceDetectorPerformanceMode::fast ? 128 : 256;
}

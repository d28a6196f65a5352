#pragma once

#include <FaceDetection/Face.hpp>
#include <FaceDetection/FaceDetectionError.hpp>
#include <FaceDetection/FaceDetectorOptions.hpp>
#include <FaceDetection/VisionImage.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Called once per request on the main thread: either an error, or a list of faces
// (possibly empty). A scripted detector can also answer with neither.
using FaceDetectionCallback = std::function<void(const std::optional<std::vector<Face>>& faces,
                                                 const std::optional<FaceDetectionError>& error)>;

// Finds faces in camera frames.
class FaceDetector {
public:
    virtual ~FaceDetector() = default;

    // The detector for these options: made on first use, then the same one for equal
    // option values (a lookup; no network is loaded again). Thread-safe. Which kind of
    // detector is made is up to FaceDetectorRegistry (BlazeFace unless a test
    // installed a scripted one).
    static std::shared_ptr<FaceDetector> faceDetector(const FaceDetectorOptions& options);

    // Returns at once; the detection runs on the detector's own threads, never on the
    // caller's. The completion runs exactly once, on the main thread, a later turn of
    // the main run loop. The image's orientation is read during this call. A detector's
    // answers run in the order of its requests, as a single serial queue would answer
    // them, also when several worker threads share the work.
    virtual void process(std::shared_ptr<VisionImage> image, FaceDetectionCallback completion) = 0;

    // The option values this detector was made for.
    const FaceDetectorOptions& options() const { return options_; }

protected:
    explicit FaceDetector(FaceDetectorOptions options) : options_(options) {}

private:
    FaceDetectorOptions options_;
};

#pragma once

// Public interface of the face detector. (Interface agreed first; the implementation
// lives in FaceDetector.cpp and friends.)
//
// Coordinates: a face's `frame` is in pixels of the *upright* image, that is the
// frame's pixel buffer turned and mirrored by the image's orientation before
// detection; origin top-left, y down.

#include <CoreGraphics/CGGeometry.hpp>
#include <CoreMedia/CMSampleBuffer.hpp>
#include <UIKit/UIImageOrientation.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class FaceDetectorPerformanceMode { fast, accurate };
enum class FaceDetectorClassificationMode { none, all };

// Options of a detector. Equal values give the same detector.
class FaceDetectorOptions {
public:
    FaceDetectorOptions() = default;

    FaceDetectorPerformanceMode performanceMode() const { return performanceMode_; }
    void setPerformanceMode(FaceDetectorPerformanceMode mode) { performanceMode_ = mode; }
    FaceDetectorClassificationMode classificationMode() const { return classificationMode_; }
    void setClassificationMode(FaceDetectorClassificationMode mode) { classificationMode_ = mode; }
    // Smallest face to report, as a fraction of the upright image's shorter side.
    double minFaceSize() const { return minFaceSize_; }
    void setMinFaceSize(double fraction) { minFaceSize_ = fraction; }

    friend bool operator==(const FaceDetectorOptions&, const FaceDetectorOptions&) = default;

private:
    FaceDetectorPerformanceMode performanceMode_ = FaceDetectorPerformanceMode::fast;
    FaceDetectorClassificationMode classificationMode_ = FaceDetectorClassificationMode::none;
    double minFaceSize_ = 0.1;
};

// One frame to analyse: a camera sample and how to turn it upright.
class VisionImage {
public:
    static std::shared_ptr<VisionImage> make(CMSampleBufferRef sampleBuffer) {
        return std::shared_ptr<VisionImage>(new VisionImage(std::move(sampleBuffer)));
    }
    const CMSampleBufferRef& sampleBuffer() const { return sampleBuffer_; }
    UIImageOrientation orientation() const { return orientation_; }
    void setOrientation(UIImageOrientation orientation) { orientation_ = orientation; }

private:
    explicit VisionImage(CMSampleBufferRef sampleBuffer) : sampleBuffer_(std::move(sampleBuffer)) {}
    CMSampleBufferRef sampleBuffer_;
    UIImageOrientation orientation_ = UIImageOrientation::up;
};

// A face found in an image.
struct Face {
    CGRect frame;        // upright image pixels
    double confidence = 0; // detector score, 0..1
    // Present only with classification mode `all`; probabilities 0..1.
    std::optional<double> smilingProbability;
    std::optional<double> leftEyeOpenProbability;
    std::optional<double> rightEyeOpenProbability;
};

struct FaceDetectionError {
    std::string message;
};

// Called once per request on the main thread: either an error, or a list of faces
// (possibly empty; a scripted detector can also answer with no list at all).
using FaceDetectionCallback =
    std::function<void(const std::optional<std::vector<Face>>& faces, const std::optional<FaceDetectionError>& error)>;

class FaceDetector {
public:
    virtual ~FaceDetector() = default;

    // The detector for these options: made on first use, then the same one for equal
    // options. Cheap after the first call.
    static std::shared_ptr<FaceDetector> faceDetector(const FaceDetectorOptions& options);

    // Returns at once; the detection runs on the detector's own threads and the
    // completion runs once, on the main thread.
    virtual void process(std::shared_ptr<VisionImage> image, FaceDetectionCallback completion) = 0;

    const FaceDetectorOptions& options() const { return options_; }

protected:
    explicit FaceDetector(FaceDetectorOptions options) : options_(options) {}

private:
    FaceDetectorOptions options_;
};

#pragma once

enum class FaceDetectorPerformanceMode { fast, accurate };
enum class FaceDetectorClassificationMode { none, all };

// Options of a detector: a plain value. Equal values give the same detector (see
// `FaceDetector::faceDetector`).
//
// Performance mode: `fast` runs the short-range BlazeFace network (128 x 128 input,
// made for faces that fill much of the picture, as in front-camera selfies), `accurate`
// the full-range one (256 x 256 input, finds smaller and more tilted faces, about five
// times the cost). Classification mode `all` adds smile and open-eye estimates to each
// face.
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

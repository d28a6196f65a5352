#pragma once

#include <CoreGraphics/CGGeometry.hpp>

#include <memory>
#include <optional>

namespace detail {
class FaceEstimates;
}

// A face found in an image.
//
// `frame` is in pixels of the *upright* image: the frame's pixel buffer turned and
// mirrored by the image's orientation, origin at its top-left, y down. For a 640 x 480
// buffer with orientation `right` the upright image is 480 x 640.
//
// With classification mode `all` a face carries smile and open-eye estimates. They are
// worked out the first time one of them is read, from a small grey copy of the face that
// the detector kept, so a face whose estimates nobody reads costs nothing more. Reading
// is safe from any thread and at any time, also after the detector is gone; the first
// read of a face takes a few milliseconds, every later one (of this face or of any copy
// of it: copies share the estimates) nothing.
class Face {
public:
    CGRect frame;
    // Detector score, 0..1; faces of one answer come best first.
    double confidence = 0;

    // Cheap estimates, 0..1, present only with classification mode `all` (and only when
    // they could be worked out). Left and right are the subject's own (a subject's left
    // eye is on the right of an unmirrored photo).
    std::optional<double> smilingProbability() const;
    std::optional<double> leftEyeOpenProbability() const;
    std::optional<double> rightEyeOpenProbability() const;

    // For detectors: where the estimates come from; none means no estimates.
    void setEstimates(std::shared_ptr<const detail::FaceEstimates> estimates) {
        estimates_ = std::move(estimates);
    }

private:
    std::shared_ptr<const detail::FaceEstimates> estimates_;
};

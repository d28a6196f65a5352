#pragma once

#include <CoreGraphics/CGGeometry.hpp>

#include <optional>

// A face found in an image.
//
// `frame` is in pixels of the *upright* image: the frame's pixel buffer turned and
// mirrored by the image's orientation, origin at its top-left, y down. For a 640 x 480
// buffer with orientation `right` the upright image is 480 x 640.
struct Face {
    CGRect frame;
    // Detector score, 0..1; faces of one answer come best first.
    double confidence = 0;
    // Present only with classification mode `all`: cheap estimates, 0..1. Left and
    // right are the subject's own (a subject's left eye is on the right of an
    // unmirrored photo).
    std::optional<double> smilingProbability;
    std::optional<double> leftEyeOpenProbability;
    std::optional<double> rightEyeOpenProbability;
};

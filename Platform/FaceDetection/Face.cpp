/*
 * Each estimate getter forwards to the shared FaceEstimates and returns none when no estimates
 * were set or they could not be worked out.
 */
#include <FaceDetection/Face.hpp>

#include <FaceDetection/Classification/FaceEstimates.hpp>

std::optional<double> Face::smilingProbability() const {
    // values() is called twice, but only the first call computes; the second returns the stored
    // result.
    if (!estimates_ || !estimates_->values()) {
        return std::nullopt;
    }
    return estimates_->values()->smiling;
}

std::optional<double> Face::leftEyeOpenProbability() const {
    if (!estimates_ || !estimates_->values()) {
        return std::nullopt;
    }
    return estimates_->values()->leftEyeOpen;
}

std::optional<double> Face::rightEyeOpenProbability() const {
    if (!estimates_ || !estimates_->values()) {
        return std::nullopt;
    }
    return estimates_->values()->rightEyeOpen;
}

#pragma once

#include <CoreMedia/CMSampleBuffer.hpp>
#include <UIKit/UIImageOrientation.hpp>

#include <memory>

// One frame to analyse: a camera sample and how to turn it upright. Making one cannot
// fail and copies no pixels; the sample is kept until the detector has answered.
//
// The orientation says how the sample's stored pixels are turned and mirrored to show
// the picture upright (see UIImageOrientation). The detector applies it before looking
// for faces, and reports faces in the upright picture's pixels. A value outside the
// eight orientations counts as `up`.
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

#pragma once

#include <CoreMedia/CMTime.hpp>
#include <CoreMedia/CVPixelBuffer.hpp>

#include <cstdint>
#include <memory>

// One media sample as the camera delivers it: an optional image buffer and its
// presentation time. Reference counted and immutable; passed along unchanged.
class CMSampleBuffer {
public:
    static std::shared_ptr<CMSampleBuffer> make(CVImageBufferRef imageBuffer, CMTime presentationTime = {},
                                                std::uint64_t sequenceNumber = 0) {
        return std::shared_ptr<CMSampleBuffer>(
            new CMSampleBuffer(std::move(imageBuffer), presentationTime, sequenceNumber));
    }

    const CVImageBufferRef& imageBuffer() const { return imageBuffer_; }
    CMTime presentationTime() const { return presentationTime_; }
    // Position of the frame in its source's stream (for logs and tests).
    std::uint64_t sequenceNumber() const { return sequenceNumber_; }

private:
    CMSampleBuffer(CVImageBufferRef imageBuffer, CMTime time, std::uint64_t sequence)
        : imageBuffer_(std::move(imageBuffer)), presentationTime_(time), sequenceNumber_(sequence) {}

    CVImageBufferRef imageBuffer_;
    CMTime presentationTime_;
    std::uint64_t sequenceNumber_;
};

using CMSampleBufferRef = std::shared_ptr<CMSampleBuffer>;

// The frame's image buffer, or none when the sample carries no image.
inline CVImageBufferRef CMSampleBufferGetImageBuffer(const CMSampleBufferRef& sampleBuffer) {
    return sampleBuffer ? sampleBuffer->imageBuffer() : nullptr;
}

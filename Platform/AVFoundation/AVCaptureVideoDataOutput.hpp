#pragma once

#include <AVFoundation/AVCaptureOutput.hpp>
#include <CoreMedia/CMSampleBuffer.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class DispatchQueue;

// Receives the frames of a video data output, on the output's callback queue.
class AVCaptureVideoDataOutputSampleBufferDelegate {
public:
    virtual ~AVCaptureVideoDataOutputSampleBufferDelegate() = default;
    virtual void captureOutput(const std::shared_ptr<AVCaptureOutput>& output,
                               const CMSampleBufferRef& sampleBuffer,
                               const std::shared_ptr<AVCaptureConnection>& connection) = 0;
};

// An output that hands every video frame to a delegate.
//
// Frames go to the delegate one at a time on the callback queue; the next callback
// starts after the previous one returned. By default late frames are discarded, as on
// the platform: a frame that arrives while the delegate is still busy with the
// previous one is dropped, so a slow delegate never builds a backlog. Pixel buffers
// are bi-planar 4:2:0 video range ('420v') unless another format is set.
class AVCaptureVideoDataOutput final : public AVCaptureOutput {
public:
    using Delegate = AVCaptureVideoDataOutputSampleBufferDelegate;

    static std::shared_ptr<AVCaptureVideoDataOutput> make() {
        return std::shared_ptr<AVCaptureVideoDataOutput>(new AVCaptureVideoDataOutput());
    }

    // Holds the queue strongly and the delegate weakly: a delegate that goes away
    // simply stops receiving frames. Passing no queue clears both.
    void setSampleBufferDelegate(std::weak_ptr<Delegate> delegate, std::shared_ptr<DispatchQueue> queue);
    std::shared_ptr<Delegate> sampleBufferDelegate() const;
    std::shared_ptr<DispatchQueue> sampleBufferCallbackQueue() const;

    bool alwaysDiscardsLateVideoFrames() const { return discardsLateFrames_.load(); }
    void setAlwaysDiscardsLateVideoFrames(bool discards) { discardsLateFrames_.store(discards); }

    // '420v' (default), '420f' or 'BGRA'.
    OSType pixelFormatType() const { return pixelFormat_.load(); }
    void setPixelFormatType(OSType format);

    // Hands one frame to the delegate through `connection`, asynchronously on the
    // callback queue. Returns false when the frame was dropped (delegate busy, or no
    // callback queue). The session calls this for every frame; tests may call it to
    // push a frame through a connection of their own.
    bool deliver(const CMSampleBufferRef& sampleBuffer,
                 const std::shared_ptr<AVCaptureConnection>& connection);
    // Whether a frame is on its way to (or inside) the delegate.
    bool isDelegateBusy() const { return busy_.load(std::memory_order_acquire); }

    // Frames handed to a delegate, and frames dropped as late, since creation.
    std::uint64_t deliveredFrameCount() const { return delivered_.load(); }
    std::uint64_t droppedFrameCount() const { return dropped_.load(); }
    // Counts a frame the session dropped before it reached `deliver`.
    void countDroppedFrame(detail::PassKey<AVCaptureSession>) { dropped_.fetch_add(1); }

    std::string logName() const override { return "AVCaptureVideoDataOutput"; }

private:
    AVCaptureVideoDataOutput() = default;

    mutable std::mutex delegateMutex_;
    std::weak_ptr<Delegate> delegate_;
    std::shared_ptr<DispatchQueue> queue_;
    std::atomic<bool> discardsLateFrames_{true};
    std::atomic<OSType> pixelFormat_{kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange};
    std::atomic<bool> busy_{false};
    std::atomic<std::uint64_t> delivered_{0};
    std::atomic<std::uint64_t> dropped_{0};
};

/*
 * Hands sample buffers to a weakly held delegate on a strongly held dispatch queue, both guarded
 * by delegateMutex_. When late frames are discarded, an atomic busy flag allows at most one frame
 * queued or inside the delegate at a time: deliver sets it by compare-and-swap and the queued
 * block clears it after the delegate returns. Counters record frames handed over and frames
 * dropped.
 */
#include <AVFoundation/AVCaptureVideoDataOutput.hpp>

#include <Dispatch/DispatchQueue.hpp>

#include <cstdio>

void AVCaptureVideoDataOutput::setSampleBufferDelegate(std::weak_ptr<Delegate> delegate,
                                                       std::shared_ptr<DispatchQueue> queue) {
    std::shared_ptr<DispatchQueue> old;
    {
        std::lock_guard lock(delegateMutex_);
        // The old queue is moved into a local so its release happens after the lock is dropped.
        old = std::move(queue_);
        queue_ = std::move(queue);
        // Without a queue the delegate is cleared too, so a delegate is never kept with no queue
        // to call it on.
        delegate_ = queue_ ? std::move(delegate) : std::weak_ptr<Delegate>();
    }
    // A replaced queue may be released here; its waiting blocks still run.
}

std::shared_ptr<AVCaptureVideoDataOutput::Delegate> AVCaptureVideoDataOutput::sampleBufferDelegate() const {
    std::lock_guard lock(delegateMutex_);
    return delegate_.lock();
}

std::shared_ptr<DispatchQueue> AVCaptureVideoDataOutput::sampleBufferCallbackQueue() const {
    std::lock_guard lock(delegateMutex_);
    return queue_;
}

void AVCaptureVideoDataOutput::setPixelFormatType(OSType format) {
    // Only '420v', '420f' and 'BGRA' are accepted.
    if (format != kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange &&
        format != kCVPixelFormatType_420YpCbCr8BiPlanarFullRange && format != kCVPixelFormatType_32BGRA) {
        std::fprintf(stderr,
                     "AVCaptureVideoDataOutput: unsupported pixel format; the format is left unchanged.\n");
        return;
    }
    pixelFormat_.store(format);
}

bool AVCaptureVideoDataOutput::deliver(const CMSampleBufferRef& sampleBuffer,
                                       const std::shared_ptr<AVCaptureConnection>& connection) {
    auto queue = sampleBufferCallbackQueue();
    if (!queue) {
        return false;
    }
    // Read once and captured, so the block clears busy_ only if this call set it, even when the
    // setting changes while the frame is queued.
    const bool discardsLate = alwaysDiscardsLateVideoFrames();
    if (discardsLate) {
        bool idle = false;
        // Only one caller wins the false-to-true swap; every frame arriving before the block
        // clears busy_ is dropped and counted.
        if (!busy_.compare_exchange_strong(idle, true, std::memory_order_acq_rel)) {
            dropped_.fetch_add(1);
            return false;
        }
    }
    auto self = sharedAs<AVCaptureVideoDataOutput>();
    queue->async([self, sampleBuffer, connection, discardsLate] {
        // The delegate is looked up when the frame is handed over, not when it arrived.
        if (auto delegate = self->sampleBufferDelegate()) {
            delegate->captureOutput(self, sampleBuffer, connection);
            self->delivered_.fetch_add(1);
        }
        // busy_ is cleared even when no delegate was found, so a vanished delegate does not leave
        // the output stuck dropping frames.
        if (discardsLate) {
            self->busy_.store(false, std::memory_order_release);
        }
    });
    return true;
}

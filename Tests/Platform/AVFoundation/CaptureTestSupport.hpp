#pragma once

// Shared by the capture tests: a clean camera catalogue per test, a delegate that
// records what it receives and can be held busy, a frame collector and pixel readers.

#include <AVFoundation/AVFoundation.hpp>
#include <AVFoundation/FrameSources/SyntheticFrameSource.hpp>
#include <AVFoundation/Testing/AVCaptureConnectionTestApi.hpp>
#include <AVFoundation/Testing/AVCaptureDeviceTestApi.hpp>
#include <AVFoundation/Testing/AVCaptureSessionTestApi.hpp>
#include <Dispatch/Dispatch.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

// Every capture test starts on a machine without cameras, permission not determined.
class CaptureTest : public testing::Test {
protected:
    void SetUp() override { AVCaptureDevice::resetToDefaults(); }
    void TearDown() override { AVCaptureDevice::resetToDefaults(); }
};

// Keeps every frame it receives. `hold()` makes the next callbacks wait inside the
// delegate until `release()`, so a test can keep the delegate busy.
class RecordingSampleDelegate final : public AVCaptureVideoDataOutputSampleBufferDelegate {
public:
    void captureOutput(const std::shared_ptr<AVCaptureOutput>&, const CMSampleBufferRef& sampleBuffer,
                       const std::shared_ptr<AVCaptureConnection>& connection) override {
        std::unique_lock lock(mutex_);
        samples_.push_back(sampleBuffer);
        connections_.push_back(connection);
        queues_.push_back(DispatchQueue::currentLabel());
        ++inside_;
        maximumInside_ = std::max(maximumInside_, inside_);
        changed_.notify_all();
        changed_.wait(lock, [&] { return !held_; });
        --inside_;
    }

    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        changed_.notify_all();
    }
    // Waits (a condition wait, not a sleep) until a callback is running.
    bool waitUntilInside() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return inside_ > 0; });
    }

    // Waits (a condition wait) until `count` frames have arrived.
    bool waitForSamples(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return samples_.size() >= count; });
    }

    std::vector<CMSampleBufferRef> samples() const {
        std::lock_guard lock(mutex_);
        return samples_;
    }
    std::vector<std::shared_ptr<AVCaptureConnection>> connections() const {
        std::lock_guard lock(mutex_);
        return connections_;
    }
    std::vector<std::string> queues() const {
        std::lock_guard lock(mutex_);
        return queues_;
    }
    int maximumInside() const {
        std::lock_guard lock(mutex_);
        return maximumInside_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<CMSampleBufferRef> samples_;
    std::vector<std::shared_ptr<AVCaptureConnection>> connections_;
    std::vector<std::string> queues_;
    bool held_ = false;
    int inside_ = 0;
    int maximumInside_ = 0;
};

// A running session with `source` as its front camera and one output whose delegate
// records every frame on "videoQueue".
struct RecordingSession {
    explicit RecordingSession(const std::shared_ptr<FrameSource>& source) {
        output->setSampleBufferDelegate(delegate, videoQueue);
        session->addInput(
            AVCaptureDeviceInput::make(AVCaptureDevice::makeCamera(AVCaptureDevicePosition::front, source)));
        session->addOutput(output);
        session->startRunning();
    }

    const std::shared_ptr<AVCaptureSession> session = AVCaptureSession::make();
    const std::shared_ptr<AVCaptureVideoDataOutput> output = AVCaptureVideoDataOutput::make();
    const std::shared_ptr<RecordingSampleDelegate> delegate = std::make_shared<RecordingSampleDelegate>();
    const std::shared_ptr<DispatchQueue> videoQueue = DispatchQueue::make("videoQueue");
};

// The frames `source` hands to a sink over `count` steps on this thread.
inline std::vector<SourceFrame> collectFrames(FrameSource& source, int count) {
    std::vector<SourceFrame> frames;
    auto sink = source.addSink([&](const SourceFrame& frame) { frames.push_back(frame); });
    for (int i = 0; i < count; ++i) {
        source.step();
    }
    source.removeSink(sink);
    return frames;
}

inline int lumaAt(const CVPixelBufferRef& buffer, int x, int y) {
    return buffer->baseAddressOfPlane(0)[std::size_t(y) * buffer->bytesPerRowOfPlane(0) + std::size_t(x)];
}

// Cb and Cr of the 2x2 block holding pixel (x, y).
inline std::pair<int, int> chromaAt(const CVPixelBufferRef& buffer, int x, int y) {
    const auto* row = buffer->baseAddressOfPlane(1) + std::size_t(y / 2) * buffer->bytesPerRowOfPlane(1);
    return {row[(x / 2) * 2], row[(x / 2) * 2 + 1]};
}

// A picture whose pixels are numbered row by row, each number a distinct grey, so a
// delivered buffer tells where every source pixel went.
inline cv::Mat numberedPicture(int width, int height) {
    cv::Mat picture(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int grey = 30 + 25 * (y * width + x);
            picture.at<cv::Vec3b>(y, x) = cv::Vec3b(grey, grey, grey);
        }
    }
    return picture;
}

// The numbers of `numberedPicture` read back from a '420v' buffer, row by row.
inline std::vector<std::vector<int>> pixelNumbers(const CVPixelBufferRef& buffer) {
    std::vector<std::vector<int>> rows;
    for (int y = 0; y < int(buffer->height()); ++y) {
        std::vector<int> row;
        for (int x = 0; x < int(buffer->width()); ++x) {
            // Video range: luma = 16 + 219/255 of the grey.
            const double grey = (lumaAt(buffer, x, y) - 16) * 255.0 / 219.0;
            row.push_back(int(std::lround((grey - 30) / 25)));
        }
        rows.push_back(row);
    }
    return rows;
}

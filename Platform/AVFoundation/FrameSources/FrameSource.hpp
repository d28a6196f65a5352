#pragma once

#include <AVFoundation/AVCaptureVideoOrientation.hpp>

#include <opencv2/core.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// One picture as a source produces it, before any connection turns or mirrors it.
struct SourceFrame {
    cv::Mat image;           // 8-bit BGR; empty for a frame that carries no picture
    std::uint64_t index = 0; // position in the source's stream, from 0
    double time = 0;         // seconds on the process clock when it was produced
};

// What a camera device shows: a stream of pictures handed to every sink (the capture
// sessions that currently use the camera).
//
// A source is driven one of two ways:
// - by hand: each `step()` produces one frame on the calling thread and hands it to
//   the sinks before returning. Tests do this, so frames come deterministically.
// - in real time: after `startRealTime()` a thread of the source steps it at
//   `frameRate()`, measured on the main run loop's clock (the steady clock in the host
//   application), while at least one sink is attached.
//
// A source that cannot be read (missing file, corrupt image, a camera that vanished)
// says so once on stderr and then simply produces no frames; it never throws into the
// session. Pictures are upright when the device is held in `nativeOrientation()`
// (portrait for files and desktop webcams).
class FrameSource : public std::enable_shared_from_this<FrameSource> {
public:
    using Sink = std::function<void(const SourceFrame&)>;
    using SinkId = std::uint64_t;

    virtual ~FrameSource();
    FrameSource(const FrameSource&) = delete;
    FrameSource& operator=(const FrameSource&) = delete;

    const std::string& name() const { return name_; }
    double frameRate() const { return frameRate_; }
    AVCaptureVideoOrientation nativeOrientation() const {
        return AVCaptureVideoOrientation(orientation_.load());
    }
    void setNativeOrientation(AVCaptureVideoOrientation orientation) { orientation_.store(int(orientation)); }

    // Thread-safe. A sink may still receive a frame that was on its way when it was
    // removed.
    SinkId addSink(Sink sink);
    void removeSink(SinkId id);
    std::size_t sinkCount() const;

    // Produces one frame and hands it to the sinks, on the calling thread. Returns
    // false when the source had nothing to produce.
    bool step();
    // Frames produced so far.
    std::uint64_t producedFrameCount() const { return produced_.load(); }

    void startRealTime();
    // Stops and joins the pacing thread; frames already being handed out finish.
    void stopRealTime();
    bool isRealTime() const;

    // The last problem reported, "" when none.
    std::string lastProblem() const;

protected:
    FrameSource(std::string name, double frameRate);

    // The next picture: an image, an empty image for a frame without a picture, or
    // none when the source cannot produce a frame now. Called by one thread at a time.
    virtual std::optional<cv::Mat> readImage() = 0;
    // Writes "Camera source <name>: <message>" to stderr, unless it is the same
    // message as the last one (so a broken source does not flood the log).
    void reportProblem(const std::string& message);

private:
    struct Shared;

    std::string name_;
    double frameRate_;
    std::atomic<int> orientation_{int(AVCaptureVideoOrientation::portrait)};
    std::atomic<std::uint64_t> produced_{0};
    std::mutex readMutex_;
    std::shared_ptr<Shared> shared_;
    std::thread pacer_;
};

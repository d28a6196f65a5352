#include <AVFoundation/FrameSources/FrameSource.hpp>

#include <Dispatch/RunLoop.hpp>
#include <Support/CopyOnWriteList.hpp>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>

namespace {
// Sessions expect 8-bit BGR; generators and decoders may give grey or BGRA pictures.
cv::Mat asBGR(cv::Mat image) {
    if (image.empty()) {
        return image;
    }
    if (image.depth() != CV_8U) {
        cv::Mat converted;
        image.convertTo(converted, CV_8U);
        image = converted;
    }
    if (image.channels() == 1) {
        cv::Mat bgr;
        cv::cvtColor(image, bgr, cv::COLOR_GRAY2BGR);
        return bgr;
    }
    if (image.channels() == 4) {
        cv::Mat bgr;
        cv::cvtColor(image, bgr, cv::COLOR_BGRA2BGR);
        return bgr;
    }
    return image;
}
} // namespace

// State shared with the pacing thread, which must not keep the source itself alive.
struct FrameSource::Shared {
    mutable std::mutex mutex;
    std::condition_variable changed;
    detail::CopyOnWriteList<std::pair<SinkId, Sink>> sinks;
    SinkId nextSink = 1;
    bool stop = false;
    bool pacing = false;
    std::string lastProblem;
};

FrameSource::FrameSource(std::string name, double frameRate)
    : name_(std::move(name)), frameRate_(frameRate > 0 ? frameRate : 30.0),
      shared_(std::make_shared<Shared>()) {}

FrameSource::~FrameSource() {
    stopRealTime();
}

FrameSource::SinkId FrameSource::addSink(Sink sink) {
    SinkId id;
    {
        // Added under the pacing thread's mutex, so its wait for a first sink cannot
        // miss the change.
        std::lock_guard lock(shared_->mutex);
        id = shared_->nextSink++;
        shared_->sinks.append({id, std::move(sink)});
    }
    shared_->changed.notify_all();
    return id;
}

void FrameSource::removeSink(SinkId id) {
    shared_->sinks.removeIf([id](const auto& entry) { return entry.first == id; });
}

std::size_t FrameSource::sinkCount() const {
    return shared_->sinks.size();
}

bool FrameSource::step() {
    SourceFrame frame;
    {
        std::lock_guard lock(readMutex_);
        try {
            std::optional<cv::Mat> image = readImage();
            if (!image) {
                return false;
            }
            frame.image = asBGR(std::move(*image));
        } catch (const std::exception& error) {
            reportProblem(std::string("reading a frame failed: ") + error.what());
            return false;
        }
        frame.index = produced_.fetch_add(1);
    }
    frame.time = RunLoop::main().now();
    for (const auto& entry : shared_->sinks.snapshot()) {
        entry.second(frame);
    }
    return true;
}

void FrameSource::startRealTime() {
    std::lock_guard lock(shared_->mutex);
    if (shared_->pacing) {
        return;
    }
    shared_->pacing = true;
    shared_->stop = false;
    auto shared = shared_;
    std::weak_ptr<FrameSource> weakSource = weak_from_this();
    const double period = 1.0 / frameRate_;
    pacer_ = std::thread([shared, weakSource, period] {
        double due = RunLoop::main().now();
        for (;;) {
            {
                std::unique_lock lock(shared->mutex);
                shared->changed.wait(lock, [&] { return shared->stop || !shared->sinks.empty(); });
                if (shared->stop) {
                    return;
                }
            }
            {
                // Only while stepping does the thread hold the source. If that was the
                // last reference, the source is destroyed here and `stop` is set.
                auto source = weakSource.lock();
                if (!source) {
                    return;
                }
                source->step();
            }
            const double now = RunLoop::main().now();
            due += period;
            if (due < now - period) {
                due = now; // fell behind (slow decoder, stopped clock): do not race to catch up
            }
            // Never more than one period: a clock that stands still (a manual clock)
            // slows the source down to its frame rate instead of stopping it.
            const double wait = std::clamp(due - now, 0.0, period);
            std::unique_lock lock(shared->mutex);
            shared->changed.wait_for(lock, std::chrono::duration<double>(wait), [&] { return shared->stop; });
            if (shared->stop) {
                return;
            }
        }
    });
}

void FrameSource::stopRealTime() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
        shared_->pacing = false;
    }
    shared_->changed.notify_all();
    if (!pacer_.joinable()) {
        return;
    }
    if (pacer_.get_id() == std::this_thread::get_id()) {
        pacer_.detach(); // destroyed from inside its own step; the thread ends by itself
    } else {
        pacer_.join();
    }
}

bool FrameSource::isRealTime() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->pacing;
}

std::string FrameSource::lastProblem() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->lastProblem;
}

void FrameSource::reportProblem(const std::string& message) {
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->lastProblem == message) {
            return;
        }
        shared_->lastProblem = message;
    }
    std::fprintf(stderr, "Camera source %s: %s\n", name_.c_str(), message.c_str());
}

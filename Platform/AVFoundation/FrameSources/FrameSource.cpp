#include <AVFoundation/FrameSources/FrameSource.hpp>

#include <Dispatch/RunLoop.hpp>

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
    std::shared_ptr<const std::vector<std::pair<SinkId, Sink>>> sinks;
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
        std::lock_guard lock(shared_->mutex);
        id = shared_->nextSink++;
        auto next = shared_->sinks ? std::make_shared<std::vector<std::pair<SinkId, Sink>>>(*shared_->sinks)
                                   : std::make_shared<std::vector<std::pair<SinkId, Sink>>>();
        next->emplace_back(id, std::move(sink));
        shared_->sinks = std::move(next);
    }
    shared_->changed.notify_all();
    return id;
}

void FrameSource::removeSink(SinkId id) {
    std::shared_ptr<const std::vector<std::pair<SinkId, Sink>>> old;
    {
        std::lock_guard lock(shared_->mutex);
        if (!shared_->sinks) {
            return;
        }
        old = shared_->sinks;
        auto next = std::make_shared<std::vector<std::pair<SinkId, Sink>>>();
        for (const auto& entry : *old) {
            if (entry.first != id) {
                next->push_back(entry);
            }
        }
        shared_->sinks = std::move(next);
    }
    // The removed sink's captures are released here, outside the lock.
}

std::size_t FrameSource::sinkCount() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->sinks ? shared_->sinks->size() : 0;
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
    std::shared_ptr<const std::vector<std::pair<SinkId, Sink>>> sinks;
    {
        std::lock_guard lock(shared_->mutex);
        sinks = shared_->sinks;
    }
    if (sinks) {
        for (const auto& entry : *sinks) {
            entry.second(frame);
        }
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
                shared->changed.wait(
                    lock, [&] { return shared->stop || (shared->sinks && !shared->sinks->empty()); });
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

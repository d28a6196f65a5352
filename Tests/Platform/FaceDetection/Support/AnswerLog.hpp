#pragma once

// Records detector answers for tests: one slot per request, filled by the completion.

#include <Dispatch/RunLoop.hpp>
#include <FaceDetection/FaceDetector.hpp>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

struct RecordedAnswer {
    std::optional<std::vector<Face>> faces;
    std::optional<FaceDetectionError> error;
    bool onMainThread = false;
    int calls = 0;
};

class AnswerLog {
public:
    // A completion that fills a new slot. It holds only the slot, so it may outlive the log.
    FaceDetectionCallback record() {
        auto slot = std::make_shared<RecordedAnswer>();
        slots_.push_back(slot);
        return [slot](const std::optional<std::vector<Face>>& faces,
                      const std::optional<FaceDetectionError>& error) {
            slot->faces = faces;
            slot->error = error;
            slot->onMainThread = RunLoop::isMainThread();
            ++slot->calls;
        };
    }

    const RecordedAnswer& operator[](std::size_t i) const { return *slots_.at(i); }
    std::size_t size() const { return slots_.size(); }
    std::size_t answered() const {
        return std::size_t(
            std::count_if(slots_.begin(), slots_.end(), [](const auto& s) { return s->calls > 0; }));
    }
    // Runs the main loop until every request so far has an answer (a condition wait).
    bool waitForAll(double timeout = 60) {
        return RunLoop::main().runUntil([&] { return answered() == slots_.size(); }, timeout);
    }

private:
    std::vector<std::shared_ptr<RecordedAnswer>> slots_;
};

#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

// A record of the calls made on a capture session and on its connections, in the
// order they happened, with the queue each came from. Tests turn recording on and
// compare the sequence ("setVideoOrientation(1)", "beginConfiguration", ...).
//
// Recording is off by default: a frame path that only checks `isRecording()` costs
// one atomic load and allocates nothing. Thread-safe.
class AVCaptureCallLog {
public:
    struct Entry {
        std::string object; // "session", "connection", "output", "previewLayer"
        std::string call;   // e.g. "setVideoMirrored(true)"
        std::string queue;  // label of the queue the call came from ("" for none)
    };

    void setRecording(bool recording) { recording_.store(recording, std::memory_order_relaxed); }
    bool isRecording() const { return recording_.load(std::memory_order_relaxed); }

    // Appends an entry when recording.
    void record(const char* object, std::string call);

    std::vector<Entry> entries() const;
    // The calls alone, optionally only those of one object kind.
    std::vector<std::string> calls(const std::string& object = "") const;
    // How many times `call` was recorded.
    std::size_t count(const std::string& call) const;
    void clear();

private:
    std::atomic<bool> recording_{false};
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

#pragma once

#include <AVFoundation/Diagnostics/CaptureCallReporter.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A record of the calls made on a capture session and on its connections, in the
// order they happened, with the queue each came from. Tests get a session's log from
// `AVCaptureSessionTestApi::callLog`, turn recording on and compare the sequence
// ("setVideoOrientation(1)", "beginConfiguration", ...).
//
// Recording is off until `setRecording(true)`. Thread-safe.
class CaptureCallLog final : public detail::CaptureCallReporter::Observer {
public:
    struct Entry {
        std::string object; // "session" or "connection"
        std::string call;   // e.g. "setVideoMirrored(true)"
        std::string queue;  // label of the queue the call came from ("" for none)
    };

    // The log that observes `reporter`, made and attached on first use, so every
    // caller gets the same log. Call from one thread at a time (the test's).
    static std::shared_ptr<CaptureCallLog> of(detail::CaptureCallReporter& reporter);

    void setRecording(bool recording) { recording_.store(recording, std::memory_order_relaxed); }
    bool isRecording() const { return recording_.load(std::memory_order_relaxed); }

    std::vector<Entry> entries() const;
    // The calls alone, optionally only those of one object kind.
    std::vector<std::string> calls(const std::string& object = "") const;
    // How many times `call` was recorded.
    std::size_t count(const std::string& call) const;
    void clear();

    // Appends an entry when recording.
    void captureCallMade(const char* object, const std::string& call) override;

private:
    std::atomic<bool> recording_{false};
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

/*
 * Implements the call log: `record` drops calls while recording is off and otherwise appends under
 * the mutex, and every reader copies or scans the entries under the same lock.
 */
#include <AVFoundation/AVCaptureCallLog.hpp>

#include <Dispatch/DispatchQueue.hpp>

#include <algorithm>

void AVCaptureCallLog::record(const char* object, std::string call) {
    if (!isRecording()) {
        return;
    }
    // Built before the lock is taken, so the queue-label lookup runs outside it.
    Entry entry{object, std::move(call), DispatchQueue::currentLabel()};
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
}

std::vector<AVCaptureCallLog::Entry> AVCaptureCallLog::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<std::string> AVCaptureCallLog::calls(const std::string& object) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& entry : entries_) {
        // An empty `object` matches every entry.
        if (object.empty() || entry.object == object) {
            out.push_back(entry.call);
        }
    }
    return out;
}

std::size_t AVCaptureCallLog::count(const std::string& call) const {
    std::lock_guard lock(mutex_);
    // Compares whole call texts, arguments included.
    return std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.call == call; });
}

void AVCaptureCallLog::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

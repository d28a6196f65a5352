/*
 * Keeps the ordered calls reported to one reporter, each with the label of its queue. Tests read
 * them back whole, as call strings filtered by object, or as a count of one call. recording_ is
 * read without the lock; entries_ is touched only under mutex_.
 */
#include <AVFoundation/Testing/CaptureCallLog.hpp>

#include <Dispatch/DispatchQueue.hpp>

#include <algorithm>

std::shared_ptr<CaptureCallLog> CaptureCallLog::of(detail::CaptureCallReporter& reporter) {
    // A reporter whose observer is of another kind has it replaced by a new log.
    if (auto log = std::dynamic_pointer_cast<CaptureCallLog>(reporter.observer())) {
        return log;
    }
    auto log = std::make_shared<CaptureCallLog>();
    reporter.setObserver(log);
    return log;
}

void CaptureCallLog::captureCallMade(const char* object, const std::string& call) {
    if (!isRecording()) {
        return;
    }
    // The entry is built before locking, so the queue lookup runs outside the lock.
    Entry entry{object, call, DispatchQueue::currentLabel()};
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
}

std::vector<CaptureCallLog::Entry> CaptureCallLog::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<std::string> CaptureCallLog::calls(const std::string& object) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& entry : entries_) {
        // An empty object name matches every entry.
        if (object.empty() || entry.object == object) {
            out.push_back(entry.call);
        }
    }
    return out;
}

std::size_t CaptureCallLog::count(const std::string& call) const {
    std::lock_guard lock(mutex_);
    return std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.call == call; });
}

void CaptureCallLog::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

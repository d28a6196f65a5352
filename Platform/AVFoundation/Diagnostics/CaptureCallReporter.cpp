/*
 * Passes capture calls to one replaceable observer. `report` checks the atomic flag first, then
 * copies the observer under the mutex and calls it unlocked; `setObserver` changes the flag and
 * the pointer together under the mutex.
 */
#include <AVFoundation/Diagnostics/CaptureCallReporter.hpp>

#include <utility>

namespace detail {

void CaptureCallReporter::report(const char* object, const std::string& call) const {
    if (!isObserved()) {
        return;
    }
    // Called outside the lock: an observer may take locks of its own.
    if (auto listener = observer()) {
        listener->captureCallMade(object, call);
    }
}

std::shared_ptr<CaptureCallReporter::Observer> CaptureCallReporter::observer() const {
    std::lock_guard lock(mutex_);
    return observer_;
}

void CaptureCallReporter::setObserver(std::shared_ptr<Observer> observer) {
    // Declared before the lock, so the replaced observer is released only after the lock is,
    // outside the mutex.
    std::shared_ptr<Observer> old;
    std::lock_guard lock(mutex_);
    observed_.store(observer != nullptr, std::memory_order_release);
    old = std::exchange(observer_, std::move(observer));
}

} // namespace detail

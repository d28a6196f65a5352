#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace detail {

// Where a capture session, and the connections it made, tell of the calls made on them
// ("beginConfiguration", "setVideoMirrored(true)", ...), so that the order in which the
// component configures the capture side can be checked. A session and its connections
// share one reporter.
//
// Nobody listens in the product: then `isObserved()` is one atomic load, and callers
// check it before they build a call's text, so a frame path allocates nothing.
// Thread-safe; the observer is called on the thread that made the call.
class CaptureCallReporter {
public:
    class Observer {
    public:
        virtual ~Observer() = default;
        // `object` is "session" or "connection"; `call` as above.
        virtual void captureCallMade(const char* object, const std::string& call) = 0;
    };

    bool isObserved() const { return observed_.load(std::memory_order_acquire); }
    // Hands the call to the observer, if there is one.
    void report(const char* object, const std::string& call) const;

    std::shared_ptr<Observer> observer() const;
    // Replaces the observer; none stops the reports.
    void setObserver(std::shared_ptr<Observer> observer);

private:
    std::atomic<bool> observed_{false};
    mutable std::mutex mutex_;
    std::shared_ptr<Observer> observer_;
};

} // namespace detail

#pragma once

#include <atomic>
#include <memory>

// The one source of time for the whole process. Nothing else reads the wall clock:
// run-loop timers, animations and delays all ask the clock installed in the main run
// loop. The host application uses the steady clock; tests use a manual clock.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since an arbitrary, fixed origin. Never goes backwards.
    virtual double now() const = 0;
    // True for a clock that only moves when told to (tests).
    virtual bool isManual() const { return false; }
};

class SteadyClock final : public Clock {
public:
    double now() const override;
};

// A clock that stands still until `advance` moves it. The main run loop's
// `advance(seconds)` is the usual way to move it, because that also fires the timers
// that fall due on the way.
class ManualClock final : public Clock {
public:
    double now() const override { return now_.load(std::memory_order_acquire); }
    bool isManual() const override { return true; }
    void advance(double seconds);
    void set(double seconds) { now_.store(seconds, std::memory_order_release); }

private:
    std::atomic<double> now_{0.0};
};

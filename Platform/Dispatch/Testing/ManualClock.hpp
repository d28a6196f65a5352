#pragma once

#include <Dispatch/Clock.hpp>

#include <atomic>

// A clock that stands still until a test moves it, so that durations, delays and timers
// are exact and no test sleeps. `RunLoopTestApi::advance` is the usual way to move the
// main loop's clock, because it also fires the timers that fall due on the way; the
// members here move time alone. Thread-safe: other threads may read the time while the
// main thread moves it.
class ManualClock final : public Clock {
public:
    double now() const override { return now_.load(std::memory_order_acquire); }
    // Moves time forward by `seconds`; a step that is not positive does nothing.
    void advance(double seconds);
    // Puts time at `seconds`. Callers never move it backwards.
    void set(double seconds) { now_.store(seconds, std::memory_order_release); }

private:
    std::atomic<double> now_{0.0};
};

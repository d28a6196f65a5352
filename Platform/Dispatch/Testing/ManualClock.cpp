/*
 * Moves the stored time forward; a zero or negative step is ignored.
 */
#include <Dispatch/Testing/ManualClock.hpp>

void ManualClock::advance(double seconds) {
    if (seconds > 0) {
        now_.store(now_.load(std::memory_order_acquire) + seconds, std::memory_order_release);
    }
}

#include <Dispatch/Clock.hpp>

#include <chrono>

double SteadyClock::now() const {
    using namespace std::chrono;
    static const auto origin = steady_clock::now();
    return duration<double>(steady_clock::now() - origin).count();
}

void ManualClock::advance(double seconds) {
    if (seconds > 0) {
        now_.store(now_.load(std::memory_order_acquire) + seconds, std::memory_order_release);
    }
}

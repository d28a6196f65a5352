/*
 * Reports the seconds elapsed since the first call, measured on steady_clock.
 */
#include <Dispatch/Clock.hpp>

#include <chrono>

// The origin is fixed on the first call, so that call returns 0 and every later call measures from
// it; the function-local static is initialised once even when threads race.
double SteadyClock::now() const {
    using namespace std::chrono;
    static const auto origin = steady_clock::now();
    return duration<double>(steady_clock::now() - origin).count();
}

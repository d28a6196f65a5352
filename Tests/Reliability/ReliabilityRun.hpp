#pragma once

// Shared by the reliability runs: their sizes, read from the environment so that CI
// runs a short version and a person the long one, the process's resident memory, and
// the figures each run prints.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace reliability {

// The size named `variable` in the environment (a positive whole number), else `fallback`.
inline long size(const char* variable, long fallback) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') {
        return fallback;
    }
    char* end = nullptr;
    const long parsed = std::strtol(value, &end, 10);
    return *end == '\0' && parsed > 0 ? parsed : fallback;
}

// Resident memory of this process in KiB, from /proc (0 where there is none).
inline long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) {
        return 0;
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The sanitizers keep freed memory in quarantine and shadow it, so resident memory says
// nothing about leaks there (they find leaks themselves).
constexpr bool residentMemoryMeansSomething() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

// Growth of resident memory that still counts as flat: allocator caches, OpenCV's and
// the detector's first-use buffers settle within this.
constexpr long flatMemoryKiB = 48 * 1024;

// Real time, for the figures only: no run decides anything by it.
class Stopwatch {
public:
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// One line of figures, on stdout, where ctest --verbose and the log keep it.
template <class... Args> void figures(const char* run, const char* format, Args... args) {
    std::printf("[ figures  ] %s: ", run);
    std::printf(format, args...);
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace reliability

#pragma once

// Counts the program's allocations, for benchmarks that show a path allocates nothing
// or leaves nothing behind. Include it in exactly one file of a benchmark program: it
// replaces the global operator new and delete.

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <new>

namespace allocation_counter {
inline std::atomic<std::int64_t> allocations{0};
inline std::atomic<std::int64_t> frees{0};

inline std::int64_t live() {
    return allocations.load() - frees.load();
}

inline double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}
} // namespace allocation_counter

// The replacements stay out of line: inlined, GCC would take memory from malloc()
// released by operator delete (or the reverse) for a mismatch.
__attribute__((noinline)) void* operator new(std::size_t size) {
    allocation_counter::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept {
    if (p) {
        allocation_counter::frees.fetch_add(1, std::memory_order_relaxed);
    }
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
    if (p) {
        allocation_counter::frees.fetch_add(1, std::memory_order_relaxed);
    }
    std::free(p);
}

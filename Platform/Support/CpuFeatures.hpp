#pragma once

// What the processor offers beyond the x86-64 baseline the project is compiled for, so
// that a few hot loops can take a faster path (compiled for it with a target attribute)
// and fall back where it is missing. Checked once per process; thread-safe.

namespace detail {

// AVX2: 256-bit integer vectors.
inline bool processorHasAvx2() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

} // namespace detail

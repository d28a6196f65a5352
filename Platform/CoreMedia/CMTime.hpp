#pragma once

#include <cstdint>

// A point in media time: value / timescale seconds.
struct CMTime {
    std::int64_t value = 0;
    std::int32_t timescale = 1;
    double seconds() const { return timescale ? double(value) / timescale : 0.0; }
    static CMTime make(std::int64_t value, std::int32_t timescale) { return {value, timescale}; }
};

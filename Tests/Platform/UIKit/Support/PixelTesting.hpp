#pragma once

#include <CoreGraphics/CGImage.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

// Pixel checks for rendered bitmaps: exact for solid fills, a tolerance per channel for
// anti-aliased edges.
inline CGImage::Pixel rgba(int r, int g, int b, int a = 255) {
    return {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), std::uint8_t(a)};
}

inline std::string describe(const CGImage::Pixel& p) {
    std::ostringstream s;
    s << "rgba(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
    return s.str();
}

inline testing::AssertionResult pixelNear(const CGImage& image, std::size_t x, std::size_t y,
                                          const CGImage::Pixel& expected, int tolerance = 0) {
    CGImage::Pixel p = image.pixel(x, y);
    auto off = [&](std::uint8_t a, std::uint8_t b) { return std::abs(int(a) - int(b)) > tolerance; };
    // Colour means nothing where a pixel is fully transparent.
    bool colourMatters = expected.a != 0;
    if (off(p.a, expected.a) ||
        (colourMatters && (off(p.r, expected.r) || off(p.g, expected.g) || off(p.b, expected.b)))) {
        return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << describe(p)
                                           << ", expected " << describe(expected) << " within " << tolerance;
    }
    return testing::AssertionSuccess();
}

// Where tests leave the pictures they render, for a person to look at: the suite's own
// folder in the build tree (<build>/Tests/<suite folder>/screenshots), so that what a
// person looks at is what this build's run wrote.
inline std::string snapshotPath(const std::string& name) {
    std::filesystem::path dir = ORVALEN_SNAPSHOT_DIR;
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

#pragma once

#include <CoreGraphics/CGGeometry.hpp>

#include <atomic>

// The display the process draws for. Its scale (pixels per point) is what image
// contexts with scale 0 use and what new windows start with; a phone's is 3. The host
// application may change it before it builds windows.
class UIScreen {
public:
    static UIScreen& mainScreen() {
        static UIScreen screen;
        return screen;
    }

    CGFloat scale() const { return scale_.load(); }
    void setScale(CGFloat scale) { scale_.store(scale > 0 ? scale : 1.0); }

private:
    UIScreen() = default;
    std::atomic<CGFloat> scale_{3.0};
};

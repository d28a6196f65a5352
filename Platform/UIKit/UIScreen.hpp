#pragma once

#include <CoreGraphics/CGGeometry.hpp>

#include <atomic>
#include <mutex>

// The display the process draws for. Its scale (pixels per point) is what image
// contexts with scale 0 use and what new windows start with; a phone's is 3. Its size in
// points (390 x 844 unless the host says otherwise) is what a view controller's root
// view starts with. The host application may change both before it builds windows.
// Readable and settable from any thread.
class UIScreen {
public:
    static UIScreen& mainScreen() {
        static UIScreen screen;
        return screen;
    }

    CGFloat scale() const { return scale_.load(); }
    void setScale(CGFloat scale) { scale_.store(scale > 0 ? scale : 1.0); }

    // The screen in points, at the origin.
    CGRect bounds() const {
        std::lock_guard lock(mutex_);
        return {0, 0, size_.width, size_.height};
    }
    // Negative lengths count as zero.
    void setSize(const CGSize& size) {
        std::lock_guard lock(mutex_);
        size_ = {size.width > 0 ? size.width : 0, size.height > 0 ? size.height : 0};
    }

private:
    UIScreen() = default;
    std::atomic<CGFloat> scale_{3.0};
    mutable std::mutex mutex_;
    CGSize size_{390, 844};
};

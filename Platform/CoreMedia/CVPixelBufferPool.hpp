#pragma once

#include <CoreMedia/CVPixelBuffer.hpp>

#include <cstddef>
#include <memory>

// A pool of equal pixel buffers (one size, one format), so that a camera producing a
// frame every 33 ms does not allocate a fresh image each time.
//
// A buffer handed out is an ordinary CVPixelBufferRef. When its last reference goes,
// on whatever thread, it returns to the pool (or is freed when the pool already keeps
// `maximumRetained` idle buffers, or when the pool is gone). A buffer is never handed
// out again while anybody still holds it, so identity of a delivered frame is safe.
// Thread-safe.
class CVPixelBufferPool {
public:
    static std::shared_ptr<CVPixelBufferPool>
    make(std::size_t width, std::size_t height,
         OSType format = kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, std::size_t maximumRetained = 6);
    ~CVPixelBufferPool();
    CVPixelBufferPool(const CVPixelBufferPool&) = delete;
    CVPixelBufferPool& operator=(const CVPixelBufferPool&) = delete;

    // A buffer of the pool's size and format. Its pixels are whatever the previous user
    // left: the caller overwrites them.
    CVPixelBufferRef createPixelBuffer();

    std::size_t width() const { return width_; }
    std::size_t height() const { return height_; }
    OSType pixelFormat() const { return format_; }
    // Buffers allocated over the pool's life (recycled ones are not counted again).
    std::size_t allocationCount() const;
    // Buffers waiting in the pool for reuse.
    std::size_t idleCount() const;

    struct State;

private:
    CVPixelBufferPool(std::size_t width, std::size_t height, OSType format, std::size_t maximumRetained);

    std::size_t width_, height_;
    OSType format_;
    std::shared_ptr<State> state_;
};

using CVPixelBufferPoolRef = std::shared_ptr<CVPixelBufferPool>;

#pragma once

#include <Support/PassKey.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CVPixelBufferPool;

using OSType = std::uint32_t;

// Pixel formats. Cameras deliver bi-planar 4:2:0 (a full-size luma plane followed by a
// half-size interleaved CbCr plane), the platform's default for video data outputs; the
// luma plane is a grey image for free, which is what face detection wants.
constexpr OSType kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange = 0x34323076; // '420v'
constexpr OSType kCVPixelFormatType_420YpCbCr8BiPlanarFullRange = 0x34323066;  // '420f'
constexpr OSType kCVPixelFormatType_32BGRA = 0x42475241;                       // 'BGRA'

// A reference-counted image buffer. Identity matters: the still image of a frame keeps
// the very buffer the camera delivered, so references are shared, never copied.
//
// Bi-planar formats have two planes: plane 0 is luma (width x height, one byte per
// pixel), plane 1 is interleaved Cb/Cr (ceil(width/2) x ceil(height/2) pairs). BGRA has
// one plane of four bytes per pixel. Rows may be padded: use bytesPerRow.
class CVPixelBuffer {
public:
    // Width and height must be positive; odd sizes are allowed.
    static std::shared_ptr<CVPixelBuffer>
    make(std::size_t width, std::size_t height,
         OSType format = kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange);

    std::size_t width() const { return width_; }
    std::size_t height() const { return height_; }
    OSType pixelFormat() const { return format_; }
    bool isPlanar() const { return planes_.size() > 1; }
    std::size_t planeCount() const { return planes_.size(); }

    std::uint8_t* baseAddressOfPlane(std::size_t plane) { return storage_.data() + planes_.at(plane).offset; }
    const std::uint8_t* baseAddressOfPlane(std::size_t plane) const {
        return storage_.data() + planes_.at(plane).offset;
    }
    std::size_t bytesPerRowOfPlane(std::size_t plane) const { return planes_.at(plane).bytesPerRow; }
    std::size_t widthOfPlane(std::size_t plane) const { return planes_.at(plane).width; }
    std::size_t heightOfPlane(std::size_t plane) const { return planes_.at(plane).height; }

    // Plane 0.
    std::uint8_t* baseAddress() { return baseAddressOfPlane(0); }
    const std::uint8_t* baseAddress() const { return baseAddressOfPlane(0); }
    std::size_t bytesPerRow() const { return bytesPerRowOfPlane(0); }
    std::size_t dataSize() const { return storage_.size(); }

    // Whether luma uses the full 0-255 range (420f) rather than 16-235 (420v).
    bool isFullRange() const { return format_ == kCVPixelFormatType_420YpCbCr8BiPlanarFullRange; }

    // A new buffer owned by the caller, which decides how it is released: the pool
    // hands its buffers out with a deleter that brings them back. Fails as `make` does.
    static std::unique_ptr<CVPixelBuffer> allocate(detail::PassKey<CVPixelBufferPool>, std::size_t width,
                                                   std::size_t height, OSType format);

private:
    static std::unique_ptr<CVPixelBuffer> allocateBuffer(std::size_t width, std::size_t height,
                                                         OSType format);

    struct Plane {
        std::size_t offset, bytesPerRow, width, height;
    };
    CVPixelBuffer() = default;

    std::size_t width_ = 0, height_ = 0;
    OSType format_ = 0;
    std::vector<Plane> planes_;
    std::vector<std::uint8_t> storage_;
};

using CVPixelBufferRef = std::shared_ptr<CVPixelBuffer>;
using CVImageBufferRef = CVPixelBufferRef;

#pragma once

#include <CoreGraphics/CGGeometry.hpp>
#include <CoreMedia/CVPixelBuffer.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>

// An image recipe on top of a pixel buffer. Making one copies and renders nothing: it
// keeps a reference to the buffer, and pixels are only converted when someone draws
// the image (`renderBGRA`).
class CIImage {
public:
    // Wraps the buffer; none for a null buffer.
    static std::shared_ptr<CIImage> imageWithCVImageBuffer(CVImageBufferRef buffer);

    const CVImageBufferRef& pixelBuffer() const { return pixelBuffer_; }
    // The image's rectangle in pixels: origin zero, the buffer's size.
    CGRect extent() const;

    // Converts the whole image into premultiplied BGRA rows (Cairo's ARGB32 layout on
    // little-endian machines): `width() * 4` bytes per pixel row, `stride` apart.
    // Returns false when the destination is too small.
    bool renderBGRA(std::uint8_t* destination, std::size_t stride, std::size_t width,
                    std::size_t height) const;

private:
    explicit CIImage(CVImageBufferRef buffer) : pixelBuffer_(std::move(buffer)) {}
    CVImageBufferRef pixelBuffer_;
};

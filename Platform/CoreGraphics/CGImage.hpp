#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A bitmap: a Cairo ARGB32 image surface (premultiplied alpha, native-endian 32-bit
// pixels), width and height in pixels. Treated as immutable once made: whoever draws
// into the surface does so before handing the image out.
class CGImage {
public:
    // An unpremultiplied RGBA pixel as a person would read it off a PNG.
    struct Pixel {
        std::uint8_t r = 0, g = 0, b = 0, a = 0;
        friend bool operator==(const Pixel&, const Pixel&) = default;
    };

    // A transparent image. Width and height must be positive; none otherwise.
    static std::shared_ptr<CGImage> make(std::size_t width, std::size_t height);
    // Wraps an ARGB32 image surface, taking a reference of its own. None for any other
    // kind of surface or a surface in an error state.
    static std::shared_ptr<CGImage> fromSurface(cairo_surface_t* surface);

    ~CGImage();
    CGImage(const CGImage&) = delete;
    CGImage& operator=(const CGImage&) = delete;

    std::size_t width() const { return width_; }
    std::size_t height() const { return height_; }
    std::size_t bytesPerRow() const;
    // Premultiplied pixels, Cairo's layout.
    const std::uint8_t* data() const;
    cairo_surface_t* surface() const { return surface_; }

    // The pixel at (x, y), unpremultiplied; transparent black outside the image.
    Pixel pixel(std::size_t x, std::size_t y) const;

    // Writes a PNG file. On failure returns false and, when `error` is given, a sentence
    // saying why.
    bool writePNG(const std::string& path, std::string* error = nullptr) const;

private:
    explicit CGImage(cairo_surface_t* surface);
    cairo_surface_t* surface_;
    std::size_t width_, height_;
};

using CGImageRef = std::shared_ptr<CGImage>;

#pragma once

#include <CoreGraphics/CGImage.hpp>
#include <UIKit/UIImage.hpp>

#include <cairo.h>

#include <cstdint>
#include <memory>

// Bitmaps with known pixels for image tests.

// A transparent bitmap with the rectangle (x, y, w, h) in pixels painted in `colour`
// (unpremultiplied RGBA, 0-255).
inline std::shared_ptr<CGImage> bitmapWithRect(std::size_t width, std::size_t height, int x, int y, int w,
                                               int h, const CGImage::Pixel& colour) {
    auto image = CGImage::make(width, height);
    cairo_t* cr = cairo_create(image->surface());
    cairo_set_source_rgba(cr, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, colour.a / 255.0);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image->surface());
    return image;
}

inline std::shared_ptr<CGImage> solidBitmap(std::size_t width, std::size_t height,
                                            const CGImage::Pixel& colour) {
    return bitmapWithRect(width, height, 0, 0, int(width), int(height), colour);
}

// Paints the rectangle (x, y, w, h) of `image` in `colour`, replacing what was there.
inline void paintRect(CGImage& image, int x, int y, int w, int h, const CGImage::Pixel& colour) {
    cairo_t* cr = cairo_create(image.surface());
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, colour.a / 255.0);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image.surface());
}

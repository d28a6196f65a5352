#pragma once

#include <CoreGraphics/CGGeometry.hpp>

#include <cairo.h>

namespace detail {

// What a view's `draw` produced, kept until the next redraw: a Cairo recording of the
// drawing in device pixels, so that replaying it costs no redraw and stays sharp.
class ViewDrawing {
public:
    ViewDrawing() = default;
    ~ViewDrawing() {
        if (recording) {
            cairo_surface_destroy(recording);
        }
        if (raster) {
            cairo_surface_destroy(raster);
        }
    }
    ViewDrawing(const ViewDrawing&) = delete;
    ViewDrawing& operator=(const ViewDrawing&) = delete;

    // None when the view does not draw (its class does not override `draw`).
    cairo_surface_t* recording = nullptr;
    // Set by the base `UIView::draw`: the view's class draws nothing, so it is never
    // drawn again.
    bool drawsNothing = false;
    // The recording rasterised over the pixels it touches, for compositing at the scale
    // it was drawn for; (rasterX, rasterY) is its top-left in recording pixels. None
    // when nothing was drawn.
    cairo_surface_t* raster = nullptr;
    double rasterX = 0, rasterY = 0;
    // The bounds and scale it was recorded for.
    CGRect bounds{};
    CGFloat scale = 1;
};

} // namespace detail

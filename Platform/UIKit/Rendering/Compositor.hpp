#pragma once

#include <CoreGraphics/CGGeometry.hpp>
#include <QuartzCore/CALayer.hpp>
#include <Support/PassKey.hpp>

#include <cairo.h>

class Renderer;
class UIView;

namespace detail {

class ViewDrawing;

// Paints a layer tree with Cairo, back to front. Per layer, at its position, transform
// and opacity: shadow (blurred by its radius, offset, in its colour and opacity),
// background with corner radius and masked corners, contents, what its view drew, the
// layer's own `drawInContext`, sublayers (clipped to the rounded bounds when the layer
// masks to bounds), then the border; a visual-effect view first draws its blurred
// backdrop (BackdropBlur). Hidden layers are skipped; views show their presentation
// values (alpha, background colour, frame, transform) while an animation runs.
//
// Made by the renderer for one pass; its key lets the compositor read what views drew.
class Compositor {
public:
    explicit Compositor(PassKey<Renderer> key) : key_(key) {}

    // Paints `layer` and its sublayers into `cr`, whose user space is the coordinate
    // space of the layer's superlayer.
    void drawLayer(cairo_t* cr, CALayer& layer);

private:
    void drawBody(cairo_t* cr, CALayer& layer, UIView* view, const CGRect& bounds,
                  double backgroundAlpha = 1);
    void drawWithShadow(cairo_t* cr, CALayer& layer, UIView* view, const CGRect& bounds, double opacity);
    // The body at `opacity`, through a group when it is translucent.
    void drawBodyInGroup(cairo_t* cr, CALayer& layer, UIView* view, const CGRect& bounds, double opacity);
    void drawContents(cairo_t* cr, CALayer& layer, const CGRect& bounds);
    void drawRecording(cairo_t* cr, const ViewDrawing& drawing, const CGRect& bounds);
    // What `view` drew, when it drew anything.
    const ViewDrawing* recordingOf(UIView* view) const;
    // A layer with nothing to draw but its background.
    bool isPlainLeaf(const CALayer& layer, UIView* view) const;

    PassKey<Renderer> key_;
};

} // namespace detail

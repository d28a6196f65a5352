#pragma once

#include <CoreGraphics/CGImage.hpp>
#include <UIKit/UIView.hpp>
#include <UIKit/UIWindow.hpp>

#include <memory>
#include <string>

// Turns a window's layer tree into pixels with Cairo: what the phone's screen would
// show.
//
// A rendering pass runs the pending layout, then the drawing pass (`draw(_:)` of each
// shown view that needs display), then composites every layer, back to front, at the
// window's scale: shadow (blurred by its radius, offset, in its colour and opacity),
// background with corner radius and masked corners, contents, drawn content, layer
// subclasses' own drawing, sublayers (clipped to the rounded bounds when the layer masks
// to bounds), then the border, all at the layer's opacity and transform; a visual-effect
// view draws its blurred backdrop before all of these. Hidden layers are skipped. Views
// show their presentation values (alpha, background colour, frame, transform) while an
// animation runs. Where no layer covers the window the screen is black.
class UIRenderer {
public:
    static std::shared_ptr<CGImage> render(UIWindow& window);
    // Renders into an existing bitmap of the window's pixel size (a host's frame buffer).
    static void renderInto(UIWindow& window, CGImage& target);
    // A view and its subtree alone, on a transparent background, at `scale`.
    static std::shared_ptr<CGImage> renderView(UIView& view, CGFloat scale);
    // Renders the window and writes a PNG file; false with a reason on failure.
    static bool snapshot(UIWindow& window, const std::string& path, std::string* error = nullptr);

    // The drawing pass alone.
    static void display(UIView& root, CGFloat scale);
};

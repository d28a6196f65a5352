#pragma once

#include <CoreGraphics/CGGeometry.hpp>

#include <cairo.h>

class UIVisualEffectView;

namespace detail {

// The backdrop of a visual-effect view, for the renderer: the pixels drawn so far
// beneath the view, blurred with a Gaussian and veiled in white, painted back over
// them before the view's own content.
//
// The blur runs at reduced resolution, as the shadows' does: the backdrop is averaged
// down so that the Gaussian spans a few pixels (to a quarter a direction at least, so
// that a faint blur stays affordable), blurred there with three box passes a direction
// (edges extended, so the screen's border does not darken), veiled, and scaled back up
// smoothly. The averaging and the box passes are OpenCV's. Main thread, inside a
// rendering pass.
class BackdropBlur {
public:
    // The light blur at full strength: the Gaussian's standard deviation in points,
    // and the white veil's alpha.
    static constexpr double lightSigmaPoints = 15;
    static constexpr double lightVeilAlpha = 0.3;
    // Below this deviation, in the target's pixels, only the veil is painted.
    static constexpr double faintestSigmaPixels = 2;

    // How strong `view`'s effect is on screen now, 0 to 1: the presentation value while
    // its effect animates, else 1 with an effect and 0 without.
    static double amountOnScreen(const UIVisualEffectView& view);

    // Blurs and veils, at `amount` of full strength (both the Gaussian's deviation and
    // the veil scale with it), what `cr`'s current target holds under `bounds` (user
    // space) and the current clip, and paints the result back at `opacity`. A deviation
    // under `faintestSigmaPixels` is not blurred: only the veil is painted. Reads the
    // target of the current group: what was drawn before the group began is not seen.
    // Does nothing for an amount or opacity of 0, an empty area, or a target that is
    // not an image surface.
    static void draw(cairo_t* cr, const CGRect& bounds, double amount, double opacity);
};

} // namespace detail

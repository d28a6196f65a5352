#pragma once

#include <CoreGraphics/CGColor.hpp>
#include <CoreGraphics/CGGeometry.hpp>
#include <CoreGraphics/CGImage.hpp>

#include <cairo.h>

#include <memory>
#include <vector>

// How drawn pixels combine with what is already there; the platform's names.
enum class CGBlendMode {
    normal,
    multiply,
    screen,
    overlay,
    darken,
    lighten,
    colorDodge,
    colorBurn,
    softLight,
    hardLight,
    difference,
    exclusion,
    hue,
    saturation,
    color,
    luminosity,
    clear,
    copy,
    sourceIn,
    sourceOut,
    sourceAtop,
    destinationOver,
    destinationIn,
    destinationOut,
    destinationAtop,
    exclusiveOr,
    plusLighter,
};

// A drawing destination with the platform's graphics-context operations, backed by a
// Cairo context.
//
// Coordinates are user space, y growing downwards as in views. The graphics state
// (colours, line width, blend mode, clipping, the transform) is saved and restored by
// `saveGState` / `restoreGState`; the current path is not part of it. Defaults: fill and
// stroke colour opaque black, line width 1, blend mode normal.
//
// Images follow the platform's bitmap convention: `drawImage` and `clipToMask` place the
// image's first row at the rectangle's maxY in user space. In a view's (flipped)
// context an image therefore comes out upside down unless the caller first flips the
// context (translate by the height, scale y by -1), as platform code does;
// `drawImageUpright` is the variant that needs no flip.
class CGContext {
public:
    // Draws through `cr`, taking a reference of its own. Sets the context's line width
    // to the platform default.
    explicit CGContext(cairo_t* cr);
    // A context that draws into `image` at one user unit per pixel.
    explicit CGContext(const CGImage& image);
    ~CGContext();
    CGContext(const CGContext&) = delete;
    CGContext& operator=(const CGContext&) = delete;

    cairo_t* cairo() const { return cr_; }

    void saveGState();
    void restoreGState();

    void translateBy(CGFloat tx, CGFloat ty);
    void scaleBy(CGFloat sx, CGFloat sy);
    void concatCTM(const CGAffineTransform& transform);
    // User space to device (pixel) space.
    CGAffineTransform ctm() const;

    void beginPath();
    void moveTo(CGFloat x, CGFloat y);
    void addLineTo(CGFloat x, CGFloat y);
    void closePath();
    void addRect(const CGRect& rect);
    void addEllipseInRect(const CGRect& rect);
    bool isPathEmpty() const;

    // Fills the current path with the non-zero winding rule and clears it.
    void fillPath();
    void strokePath();
    // These leave the current path as it was.
    void fillRect(const CGRect& rect);
    void strokeRect(const CGRect& rect);
    void clearRect(const CGRect& rect);

    void setFillColor(const CGColor& color);
    void setFillColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
        setFillColor(CGColor{red, green, blue, alpha});
    }
    void setStrokeColor(const CGColor& color);
    void setStrokeColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
        setStrokeColor(CGColor{red, green, blue, alpha});
    }
    CGColor fillColor() const { return state_.back().fill; }
    CGColor strokeColor() const { return state_.back().stroke; }
    void setLineWidth(CGFloat width);
    CGFloat lineWidth() const;
    void setBlendMode(CGBlendMode mode);
    CGBlendMode blendMode() const { return state_.back().blend; }

    // Intersects the clip with `rect`.
    void clipToRect(const CGRect& rect);
    // Intersects the clip with the current path (non-zero rule) and clears the path.
    void clip();
    // Intersects the clip with the alpha of `mask` laid into `rect` (see the image
    // convention above): later drawing shows only where the mask is opaque.
    void clipToMask(const CGRect& rect, const CGImage& mask);
    CGRect clipBoundingBox() const;

    void drawImage(const CGRect& rect, const CGImage& image);
    void drawImageUpright(const CGRect& rect, const CGImage& image);

private:
    struct Mask {
        cairo_surface_t* surface = nullptr; // A8, device space
        double x = 0, y = 0;
        ~Mask();
    };
    struct State {
        CGColor fill = CGColor::black();
        CGColor stroke = CGColor::black();
        CGBlendMode blend = CGBlendMode::normal;
        std::shared_ptr<Mask> mask;
    };

    // Runs `paint` so that its result is composited with the blend mode, through the
    // mask when one clips.
    template <class Paint> void composite(Paint&& paint);
    void fillCurrentPath();
    void paintImage(const CGRect& rect, const CGImage& image, bool upright);
    bool deviceExtents(double& x, double& y, double& w, double& h) const;

    cairo_t* cr_;
    std::vector<State> state_;
};

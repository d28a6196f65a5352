#pragma once

#include <CoreGraphics/CGColor.hpp>
#include <CoreGraphics/CGContext.hpp>
#include <CoreGraphics/CGGeometry.hpp>
#include <CoreGraphics/CGImage.hpp>
#include <Foundation/NSObject.hpp>

#include <memory>
#include <optional>
#include <vector>

class CALayer;

// Which corners `cornerRadius` rounds; raw values as on the platform.
enum CACornerMask : unsigned {
    kCALayerMinXMinYCorner = 1u << 0,
    kCALayerMaxXMinYCorner = 1u << 1,
    kCALayerMinXMaxYCorner = 1u << 2,
    kCALayerMaxXMaxYCorner = 1u << 3,
};
inline constexpr unsigned kCALayerAllCorners =
    kCALayerMinXMinYCorner | kCALayerMaxXMinYCorner | kCALayerMinXMaxYCorner | kCALayerMaxXMaxYCorner;

// How `contents` is laid into the bounds.
enum class CALayerContentsGravity { resize, resizeAspect, resizeAspectFill, center };

// The object a layer draws for; a view is its layer's delegate. Not owned by the layer.
class CALayerDelegate {
public:
    virtual ~CALayerDelegate() = default;
};

// A rectangle of content in a tree of layers. Sublayer order is z-order: the last
// sublayer lies on top. Layers are made with `make()` and shared; main thread only.
//
// Geometry: `position` is where the anchor point (the centre, by default) lies in the
// superlayer; `bounds` gives the size and the origin of the layer's own coordinates;
// the affine transform turns the layer about its anchor point. `frame` is derived: the
// rectangle the layer covers in its superlayer.
//
// Appearance defaults are the platform's: no background, no border (width 0, colour
// opaque black), no rounding, all four corners rounded once a radius is set, shadow
// colour opaque black with opacity 0, radius 3 and offset (0, -3) (so a shadow made
// visible by opacity alone falls upwards), opacity 1, no clipping.
class CALayer : public NSObject {
public:
    static std::shared_ptr<CALayer> make() { return std::shared_ptr<CALayer>(new CALayer()); }

    CGRect frame() const;
    void setFrame(const CGRect& frame);
    CGRect bounds() const { return bounds_; }
    void setBounds(const CGRect& bounds);
    CGPoint position() const { return position_; }
    void setPosition(const CGPoint& position) { position_ = position; }
    CGPoint anchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(const CGPoint& anchorPoint) { anchorPoint_ = anchorPoint; }
    CGAffineTransform affineTransform() const { return transform_; }
    void setAffineTransform(const CGAffineTransform& transform) { transform_ = transform; }

    // Ordered snapshot of the sublayers.
    std::vector<std::shared_ptr<CALayer>> sublayers() const { return sublayers_; }
    const std::vector<std::shared_ptr<CALayer>>& sublayerList() const { return sublayers_; }
    // Appends `layer` as the topmost sublayer, taking it from its old superlayer.
    void addSublayer(const std::shared_ptr<CALayer>& layer);
    // Inserts at `index` (clamped to the count), taking it from its old superlayer.
    void insertSublayer(const std::shared_ptr<CALayer>& layer, std::size_t index);
    void removeFromSuperlayer();
    std::shared_ptr<CALayer> superlayer() const { return superlayer_.lock(); }

    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    float opacity() const { return opacity_; }
    void setOpacity(float opacity) { opacity_ = opacity; }
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks) { masksToBounds_ = masks; }

    const std::optional<CGColor>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const std::optional<CGColor>& color) { backgroundColor_ = color; }
    CGFloat cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(CGFloat radius) { cornerRadius_ = radius; }
    unsigned maskedCorners() const { return maskedCorners_; }
    void setMaskedCorners(unsigned corners) { maskedCorners_ = corners & kCALayerAllCorners; }
    CGFloat borderWidth() const { return borderWidth_; }
    void setBorderWidth(CGFloat width) { borderWidth_ = width; }
    const std::optional<CGColor>& borderColor() const { return borderColor_; }
    void setBorderColor(const std::optional<CGColor>& color) { borderColor_ = color; }

    const std::optional<CGColor>& shadowColor() const { return shadowColor_; }
    void setShadowColor(const std::optional<CGColor>& color) { shadowColor_ = color; }
    float shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(float opacity) { shadowOpacity_ = opacity; }
    CGFloat shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(CGFloat radius) { shadowRadius_ = radius; }
    CGSize shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(const CGSize& offset) { shadowOffset_ = offset; }

    // A bitmap shown in the bounds, below the sublayers, laid in by `contentsGravity`.
    const std::shared_ptr<CGImage>& contents() const { return contents_; }
    void setContents(const std::shared_ptr<CGImage>& image) { contents_ = image; }
    CALayerContentsGravity contentsGravity() const { return contentsGravity_; }
    void setContentsGravity(CALayerContentsGravity gravity) { contentsGravity_ = gravity; }

    // The delegate's content must be drawn again at the next rendering pass.
    void setNeedsDisplay() { needsDisplay_ = true; }
    bool needsDisplay() const { return needsDisplay_; }
    void clearNeedsDisplay() { needsDisplay_ = false; }

    CALayerDelegate* delegate() const { return delegate_; }
    void setDelegate(CALayerDelegate* delegate) { delegate_ = delegate; }

    // Drawing hook for layer subclasses, called by the renderer on every rendering pass
    // with a context whose user space is the layer's own coordinates (its bounds) in
    // points, clipped to the bounds. The default draws nothing. Content that is costly
    // to produce should be cached by the layer.
    virtual void drawInContext(CGContext& ctx);

protected:
    CALayer() = default;

private:
    CGPoint position_{};
    CGPoint anchorPoint_{0.5, 0.5};
    CGRect bounds_{};
    CGAffineTransform transform_{};
    std::vector<std::shared_ptr<CALayer>> sublayers_;
    std::weak_ptr<CALayer> superlayer_;

    bool hidden_ = false;
    float opacity_ = 1.0f;
    bool masksToBounds_ = false;
    std::optional<CGColor> backgroundColor_;
    CGFloat cornerRadius_ = 0;
    unsigned maskedCorners_ = kCALayerAllCorners;
    CGFloat borderWidth_ = 0;
    std::optional<CGColor> borderColor_ = CGColor::black();
    std::optional<CGColor> shadowColor_ = CGColor::black();
    float shadowOpacity_ = 0.0f;
    CGFloat shadowRadius_ = 3;
    CGSize shadowOffset_{0, -3};
    std::shared_ptr<CGImage> contents_;
    CALayerContentsGravity contentsGravity_ = CALayerContentsGravity::resize;
    bool needsDisplay_ = false;
    CALayerDelegate* delegate_ = nullptr;
};

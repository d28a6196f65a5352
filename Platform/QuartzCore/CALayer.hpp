#pragma once

#include <CoreGraphics/CGGeometry.hpp>
#include <Foundation/NSObject.hpp>

#include <memory>
#include <vector>

// A rectangle of content in a tree of layers. Sublayer order is z-order: the last
// sublayer lies on top. Layers are made with `make()` and shared.
class CALayer : public NSObject {
public:
    static std::shared_ptr<CALayer> make() { return std::shared_ptr<CALayer>(new CALayer()); }

    CGRect frame() const;
    void setFrame(const CGRect& frame);
    CGRect bounds() const;
    void setBounds(const CGRect& bounds);

    // Ordered snapshot of the sublayers.
    std::vector<std::shared_ptr<CALayer>> sublayers() const;
    // Appends `layer` as the topmost sublayer, taking it from its old superlayer.
    void addSublayer(const std::shared_ptr<CALayer>& layer);
    void removeFromSuperlayer();
    std::shared_ptr<CALayer> superlayer() const { return superlayer_.lock(); }

protected:
    CALayer() = default;

private:
    CGRect frame_{};
    CGRect bounds_{};
    std::vector<std::shared_ptr<CALayer>> sublayers_;
    std::weak_ptr<CALayer> superlayer_;
};

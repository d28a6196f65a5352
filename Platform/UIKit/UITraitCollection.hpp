#pragma once

#include <CoreGraphics/CGGeometry.hpp>

#include <memory>

// The traits an interface is shown with. Only the display scale matters here: it picks
// which of an image's scaled variants is loaded.
class UITraitCollection {
public:
    static std::shared_ptr<UITraitCollection> traitCollectionWithDisplayScale(CGFloat scale) {
        return std::shared_ptr<UITraitCollection>(new UITraitCollection(scale));
    }

    CGFloat displayScale() const { return displayScale_; }

private:
    explicit UITraitCollection(CGFloat scale) : displayScale_(scale) {}
    CGFloat displayScale_;
};

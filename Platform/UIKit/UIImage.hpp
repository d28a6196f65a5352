#pragma once

#include <CoreGraphics/CGGeometry.hpp>
#include <CoreImage/CIImage.hpp>
#include <UIKit/UIImageOrientation.hpp>

#include <memory>

class CGImage;

// An immutable image. It is backed either by a bitmap (`cgImage`, e.g. loaded from a
// bundle) or by a Core Image recipe (`ciImage`, e.g. a camera still: no bitmap, no
// pixels copied); the plain image has neither and shows nothing.
class UIImage {
public:
    // The empty image.
    static std::shared_ptr<UIImage> make() { return std::shared_ptr<UIImage>(new UIImage()); }
    // Wraps a Core Image image: scale 1, orientation up, no bitmap. Keeps `ciImage`
    // (and so its pixel buffer) alive as long as the image lives.
    static std::shared_ptr<UIImage> imageWithCIImage(std::shared_ptr<CIImage> ciImage) {
        auto image = make();
        image->ciImage_ = std::move(ciImage);
        return image;
    }

    const std::shared_ptr<CIImage>& ciImage() const { return ciImage_; }
    const std::shared_ptr<CGImage>& cgImage() const { return cgImage_; }
    CGFloat scale() const { return scale_; }
    UIImageOrientation imageOrientation() const { return orientation_; }
    // Size in points: pixels divided by the scale.
    CGSize size() const {
        if (ciImage_) {
            auto extent = ciImage_->extent();
            return {extent.size.width / scale_, extent.size.height / scale_};
        }
        return bitmapSize_;
    }

protected:
    UIImage() = default;

    std::shared_ptr<CIImage> ciImage_;
    std::shared_ptr<CGImage> cgImage_;
    CGSize bitmapSize_{};
    CGFloat scale_ = 1;
    UIImageOrientation orientation_ = UIImageOrientation::up;
};

using UIImageRef = std::shared_ptr<UIImage>;

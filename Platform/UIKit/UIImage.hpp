#pragma once

#include <CoreGraphics/CGGeometry.hpp>
#include <CoreImage/CIImage.hpp>
#include <UIKit/UIImageOrientation.hpp>

#include <memory>
#include <string>

class Bundle;
class CGImage;
class UIColor;
class UITraitCollection;
struct UIGraphicsImageContent;

// How views draw an image. `automatic` and `alwaysOriginal` draw its own colours;
// `alwaysTemplate` draws only its shape (its alpha), in the tint colour of the view
// that shows it. Raw values as on the platform.
enum class UIImageRenderingMode { automatic = 0, alwaysOriginal = 1, alwaysTemplate = 2 };

// An immutable image. It is backed either by a bitmap (`cgImage`, e.g. loaded from a
// bundle) or by a Core Image recipe (`ciImage`, e.g. a camera still: no bitmap, no
// pixels copied); the plain image has neither and shows nothing.
//
// Size is in points: the bitmap's pixels divided by `scale`. The orientation is stored
// with the image; drawing shows the pixels as stored.
//
// Images may be made and read on any thread.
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
    // Wraps a bitmap at `scale` pixels per point (values of 0 or less mean 1). None
    // for a null bitmap.
    static std::shared_ptr<UIImage> imageWithCGImage(std::shared_ptr<CGImage> cgImage, CGFloat scale = 1,
                                                     UIImageOrientation orientation = UIImageOrientation::up);
    // What an image context held: its bitmap at its scale.
    static std::shared_ptr<UIImage> imageWithImageContent(const UIGraphicsImageContent& content);

    // The image `name` of `bundle` (none: the main bundle): the PNG file `name.png`,
    // `name@2x.png` or `name@3x.png`, preferring the variant for the display scale of
    // `traits` (none: the main screen's), then larger ones, then smaller. The image's
    // scale is the variant's, so its size in points is the same whichever is found.
    // None when the bundle has no such file; none, with a message on stderr, when the
    // file found is not a readable PNG.
    static std::shared_ptr<UIImage> imageNamed(const std::string& name, const std::shared_ptr<Bundle>& bundle,
                                               const std::shared_ptr<UITraitCollection>& traits = nullptr);
    // The PNG file at `path`; its scale is 2 or 3 when the file's name ends in "@2x" or
    // "@3x", else 1. None, with a message on stderr, when the file cannot be read as a
    // PNG image.
    static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::string& path);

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

    UIImageRenderingMode renderingMode() const { return renderingMode_; }
    // A copy with another rendering mode, sharing the pixels.
    std::shared_ptr<UIImage> imageWithRenderingMode(UIImageRenderingMode mode) const;
    // A new image of the same size, scale and orientation that is the shape (the alpha)
    // of this one filled with `color`; it draws in that colour wherever it is shown
    // (rendering mode always original). An image without a bitmap has its Core Image
    // pixels converted first; the empty image, or a null colour, gives a plain copy.
    std::shared_ptr<UIImage> imageWithTintColor(const std::shared_ptr<UIColor>& color) const;

    // The pixels to draw: the bitmap, or for an image backed by Core Image its pixels
    // converted now (a new bitmap on every call; callers that draw often keep it).
    // None for the empty image.
    std::shared_ptr<CGImage> bitmapForDrawing() const;

protected:
    UIImage() = default;
    UIImage(const UIImage&) = default;

    std::shared_ptr<CIImage> ciImage_;
    std::shared_ptr<CGImage> cgImage_;
    CGSize bitmapSize_{};
    CGFloat scale_ = 1;
    UIImageOrientation orientation_ = UIImageOrientation::up;
    UIImageRenderingMode renderingMode_ = UIImageRenderingMode::automatic;
};

using UIImageRef = std::shared_ptr<UIImage>;

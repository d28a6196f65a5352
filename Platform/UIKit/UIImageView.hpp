#pragma once

#include <UIKit/UIImage.hpp>
#include <UIKit/UIView.hpp>

#include <memory>

class CGImage;

// Shows one image, laid into its bounds by the content mode: scale to fill (the
// default; also for `redraw`), aspect fit, aspect fill or centre. Images in the
// template rendering mode are drawn as their shape in the view's tint colour, others in
// their own colours. Images backed by Core Image (camera stills) are drawn too: their
// pixels are converted when the view is drawn, once per image. No image, or the empty
// image, draws nothing: the view stays transparent. What is drawn stays inside the
// bounds.
//
// Takes no touches by default. Its intrinsic size is the image's size in points.
// Main thread only.
class UIImageView : public UIView {
public:
    // The plain initialiser: zero frame, no image.
    static std::shared_ptr<UIImageView> make() { return UIView::make<UIImageView>(); }
    // Framed to the image's size at the origin (zero without an image), showing it.
    static std::shared_ptr<UIImageView> makeWithImage(const std::shared_ptr<UIImage>& image);

    const std::shared_ptr<UIImage>& image() const { return image_; }
    void setImage(const std::shared_ptr<UIImage>& image);

    void setContentMode(UIViewContentMode mode) override;
    void tintColorDidChange() override;

    CGSize intrinsicContentSize() const override;
    void layoutSubviews() override;
    void draw(const CGRect& rect) override;

    // Where the image lies in `bounds` for the content mode; zero without an image.
    CGRect imageRect() const;

protected:
    UIImageView();

private:
    std::shared_ptr<UIImage> image_;
    // The pixels last drawn and what they were made from, so that a redraw of the same
    // image (another size, another place) converts or tints nothing again.
    std::weak_ptr<UIImage> drawnImage_;
    std::shared_ptr<UIColor> drawnTint_;
    std::shared_ptr<CGImage> drawnBitmap_;
    CGSize drawnSize_{};
};

using UIImageViewRef = std::shared_ptr<UIImageView>;

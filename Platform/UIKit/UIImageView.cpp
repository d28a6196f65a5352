/*
 * Shows one image in a view. Setting the image, changing the content mode, a tint change for a
 * template image, and a change of bounds size each mark the view for redraw. Drawing places the
 * image with imageRect and draws from a cached bitmap. The cache is kept per image and tint
 * colour, so redraws at other sizes or places reuse the converted or tinted pixels.
 */
#include <UIKit/UIImageView.hpp>

#include <CoreGraphics/CGImage.hpp>
#include <UIKit/UIGraphics.hpp>

#include <algorithm>

UIImageView::UIImageView() {
    setUserInteractionEnabled(false);
}

std::shared_ptr<UIImageView> UIImageView::makeWithImage(const std::shared_ptr<UIImage>& image) {
    CGRect frame = image ? CGRect{{0, 0}, image->size()} : CGRectZero;
    auto view = UIView::make<UIImageView>(frame);
    view->setImage(image);
    return view;
}

void UIImageView::setImage(const std::shared_ptr<UIImage>& image) {
    // Compares pointers only, so setting the same image again is a no-op but an equal copy is not.
    if (image == image_) {
        return;
    }
    // -1 stands for "no image", so going from none to an image of size 0 x 0 still counts as a
    // size change.
    CGSize oldSize = image_ ? image_->size() : CGSize{-1, -1};
    image_ = image;
    // The cached bitmap belongs to the old image.
    drawnBitmap_.reset();
    setNeedsDisplay();
    CGSize newSize = image_ ? image_->size() : CGSize{-1, -1};
    if (!(oldSize == newSize)) {
        invalidateIntrinsicContentSize();
    }
}

void UIImageView::setContentMode(UIViewContentMode mode) {
    if (mode != contentMode()) {
        UIView::setContentMode(mode);
        setNeedsDisplay();
    }
}

void UIImageView::tintColorDidChange() {
    // Only template images are drawn in the tint colour.
    if (image_ && image_->renderingMode() == UIImageRenderingMode::alwaysTemplate) {
        setNeedsDisplay();
    }
}

CGSize UIImageView::intrinsicContentSize() const {
    if (!image_) {
        return {UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric};
    }
    return image_->size();
}

void UIImageView::layoutSubviews() {
    UIView::layoutSubviews();
    // The image is laid into the bounds when drawn: a new size needs a new drawing.
    if (image_ && !(bounds().size == drawnSize_)) {
        setNeedsDisplay();
    }
}

CGRect UIImageView::imageRect() const {
    CGRect b = bounds().standardized();
    if (!image_) {
        return CGRectZero;
    }
    CGSize size = image_->size();
    // A zero-sized image gives an empty rectangle, which draws nothing and avoids dividing by zero
    // below.
    if (size.width <= 0 || size.height <= 0) {
        return CGRectZero;
    }
    switch (contentMode()) {
    case UIViewContentMode::scaleAspectFit:
    case UIViewContentMode::scaleAspectFill: {
        CGFloat sx = b.size.width / size.width, sy = b.size.height / size.height;
        // Bounds of 200 x 100 with a 50 x 50 image give sx 4 and sy 2; fit uses 2 (100 x 100 at x
        // 50), fill uses 4 (200 x 200 at y -50).
        CGFloat s = contentMode() == UIViewContentMode::scaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        CGSize drawn{size.width * s, size.height * s};
        return {b.midX() - drawn.width / 2, b.midY() - drawn.height / 2, drawn.width, drawn.height};
    }
    case UIViewContentMode::center:
        // Centre draws the image at its own size, which may be larger than the bounds.
        return {b.midX() - size.width / 2, b.midY() - size.height / 2, size.width, size.height};
    case UIViewContentMode::scaleToFill:
    case UIViewContentMode::redraw:
        break;
    }
    // Scale to fill and redraw stretch the image to the bounds.
    return b;
}

void UIImageView::draw(const CGRect&) {
    // The size is recorded even when nothing is drawn, so layoutSubviews does not keep asking for
    // a redraw at an unchanged size.
    drawnSize_ = bounds().size;
    CGContext* context = UIGraphicsGetCurrentContext();
    CGRect rect = imageRect();
    if (!context || rect.isEmpty()) {
        // Not the base `draw`: that would mark the view as one that never draws.
        return;
    }
    bool isTemplate = image_->renderingMode() == UIImageRenderingMode::alwaysTemplate;
    auto tint = isTemplate ? tintColor() : nullptr;
    // Tints are compared by value; both being null counts as the same tint.
    bool sameTint = (!tint && !drawnTint_) || (tint && drawnTint_ && *tint == *drawnTint_);
    // drawnImage_ is a weak reference: once the old image is gone it reads as null and no longer
    // matches the current image.
    if (drawnImage_.lock() != image_ || !sameTint || !drawnBitmap_) {
        drawnBitmap_ = isTemplate ? image_->imageWithTintColor(tint)->cgImage() : image_->bitmapForDrawing();
        drawnImage_ = image_;
        drawnTint_ = tint;
    }
    if (drawnBitmap_) {
        context->drawImageUpright(rect, *drawnBitmap_);
    }
}

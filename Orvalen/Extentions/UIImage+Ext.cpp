#include "Orvalen/Extentions/UIImage+Ext.hpp"

#include <UIKit/UIGraphics.hpp>

std::shared_ptr<UIImage> imageWithColor(const std::shared_ptr<UIImage>& image,
                                        const std::shared_ptr<UIColor>& color1) {
    // The platform would end the process here: it cannot open a context of zero size,
    // nor clip to a bitmap that is not there. The receiver unchanged is the kinder answer.
    if (!image || !image->cgImage() || image->size().width <= 0 || image->size().height <= 0) {
        return image;
    }
    CGSize size = image->size();
    UIGraphicsBeginImageContextWithOptions(size, false, image->scale());
    if (color1) {
        color1->setFill();
    }
    if (CGContext* context = UIGraphicsGetCurrentContext()) {
        // The bitmap's first row goes to the rectangle's maxY: flipping the y axis makes
        // it land upright.
        context->translateBy(0, size.height);
        context->scaleBy(1.0, -1.0);
        context->setBlendMode(CGBlendMode::normal);
        CGRect rect{0, 0, size.width, size.height};
        context->clipToMask(rect, *image->cgImage());
        context->fillRect(rect);
    }
    auto content = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    if (!content) {
        return image;
    }
    return UIImage::imageWithImageContent(*content);
}

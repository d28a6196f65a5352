/*
 * Recolours an image view by swapping in a template-mode copy of its image, which UIKit draws in
 * the tint colour.
 */
#include "Orvalen/Extentions/UIImageView+Ext.hpp"

void setImageColor(UIImageView& imageView, const std::shared_ptr<UIColor>& color) {
    auto image = imageView.image();
    auto templateImage =
        image ? image->imageWithRenderingMode(UIImageRenderingMode::alwaysTemplate) : nullptr;
    imageView.setImage(templateImage);
    imageView.setTintColor(color);
}

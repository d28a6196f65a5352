#pragma once

#include <UIKit/UIColor.hpp>
#include <UIKit/UIImageView.hpp>

#include <memory>

// Makes `imageView` draw its image as a shape in `color`: the image becomes its copy in
// the always-template rendering mode (it stays none when there is none) and the view's
// tint colour becomes `color`.
void setImageColor(UIImageView& imageView, const std::shared_ptr<UIColor>& color);

#pragma once

#include <UIKit/UIColor.hpp>
#include <UIKit/UIImage.hpp>

#include <memory>

// A new image of `image`'s size and scale, orientation up, that is `image`'s shape
// filled with `color1`: the colour wherever the image's bitmap is opaque, transparent
// elsewhere (partly where it is partly). The bitmap is used as stored: an orientation
// other than up is not applied. `image` itself is not changed.
//
// Needs an image with a bitmap and a size above zero. An image without a bitmap (backed
// only by Core Image, or the empty image) or of zero size comes back unchanged, as does
// any image when no drawing context can be had.
std::shared_ptr<UIImage> imageWithColor(const std::shared_ptr<UIImage>& image,
                                        const std::shared_ptr<UIColor>& color1);

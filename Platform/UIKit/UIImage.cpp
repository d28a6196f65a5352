/*
 * Builds UIImage values from bitmaps, image contexts, PNG files and bundle resources, and derives
 * copies with another rendering mode or a tint. PNGs are read through cairo and converted to
 * ARGB32 when they come in another format. A file's scale comes from an "@2x" or "@3x" suffix, and
 * bundle lookups try the variants in an order set by the display scale. Images backed by Core
 * Image are rendered into a fresh bitmap whenever pixels are needed.
 */
#include <UIKit/UIImage.hpp>

#include <CoreGraphics/CGImage.hpp>
#include <Foundation/Bundle.hpp>
#include <UIKit/UIColor.hpp>
#include <UIKit/UIGraphics.hpp>
#include <UIKit/UIScreen.hpp>
#include <UIKit/UITraitCollection.hpp>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

namespace {

// "name@3x" -> 3; 1 without a scale suffix.
int scaleOfFileName(const std::string& stem) {
    // Only 2 and 3 are looked for; "@1x", like no suffix at all, gives 1.
    for (int scale : {2, 3}) {
        std::string suffix = "@" + std::to_string(scale) + "x";
        // The stem must be longer than the suffix, so "icon@2x" gives 2 but "@2x" alone gives 1.
        if (stem.size() > suffix.size() &&
            stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0) {
            return scale;
        }
    }
    return 1;
}

// Reads a PNG file into an ARGB32 bitmap; none, with a message, when it cannot.
std::shared_ptr<CGImage> readPNG(const std::string& path) {
    cairo_surface_t* loaded = cairo_image_surface_create_from_png(path.c_str());
    // cairo reports failure through an error surface's status rather than a null pointer, and that
    // surface must still be destroyed.
    cairo_status_t status = cairo_surface_status(loaded);
    if (status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(loaded);
        std::cerr << "The image file " << path << " could not be read as a PNG image ("
                  << cairo_status_to_string(status) << "); no image was made from it." << std::endl;
        return nullptr;
    }
    int width = cairo_image_surface_get_width(loaded), height = cairo_image_surface_get_height(loaded);
    std::shared_ptr<CGImage> image;
    if (cairo_image_surface_get_format(loaded) == CAIRO_FORMAT_ARGB32) {
        image = CGImage::fromSurface(loaded);
    } else {
        // Opaque and 16-bit files come in other formats: every bitmap is ARGB32.
        image = CGImage::make(std::size_t(width), std::size_t(height));
        if (image) {
            cairo_t* cr = cairo_create(image->surface());
            cairo_set_source_surface(cr, loaded, 0, 0);
            // SOURCE copies the pixels exactly instead of blending them onto the new, transparent
            // bitmap.
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr);
            cairo_destroy(cr);
            // The flush makes the drawn pixels visible to code that reads the bitmap's data
            // directly.
            cairo_surface_flush(image->surface());
        }
    }
    cairo_surface_destroy(loaded);
    // Making the bitmap fails for a zero-sized file, which leaves `image` null.
    if (!image) {
        std::cerr << "The image file " << path << " has no pixels; no image was made from it." << std::endl;
    }
    return image;
}

// The variants to look for, best first: the display's own scale, then larger ones
// (sharper when drawn smaller), then smaller ones.
std::vector<int> variantOrder(CGFloat displayScale) {
    // The scale is rounded and clamped to 1 to 3: scale 2 gives the order 2, 3, 1, scale 1 gives
    // 1, 2, 3, and scale 0 is treated as 1.
    int preferred = std::clamp(int(std::lround(displayScale)), 1, 3);
    std::vector<int> order{preferred};
    for (int s = preferred + 1; s <= 3; ++s) {
        order.push_back(s);
    }
    for (int s = preferred - 1; s >= 1; --s) {
        order.push_back(s);
    }
    return order;
}

} // namespace

std::shared_ptr<UIImage> UIImage::imageWithCGImage(std::shared_ptr<CGImage> cgImage, CGFloat scale,
                                                   UIImageOrientation orientation) {
    if (!cgImage) {
        return nullptr;
    }
    auto image = make();
    // A scale of 0 or less becomes 1, so the divisions below never divide by zero.
    image->scale_ = scale > 0 ? scale : 1;
    // For example, 200 x 100 pixels at scale 2 gives 100 x 50 points.
    image->bitmapSize_ = {double(cgImage->width()) / image->scale_,
                          double(cgImage->height()) / image->scale_};
    image->cgImage_ = std::move(cgImage);
    image->orientation_ = orientation;
    return image;
}

std::shared_ptr<UIImage> UIImage::imageWithImageContent(const UIGraphicsImageContent& content) {
    // Orientation is left at up.
    return imageWithCGImage(content.cgImage, content.scale);
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::string& path) {
    auto bitmap = readPNG(path);
    if (!bitmap) {
        return nullptr;
    }
    return imageWithCGImage(std::move(bitmap), scaleOfFileName(std::filesystem::path(path).stem().string()));
}

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name, const std::shared_ptr<Bundle>& bundle,
                                             const std::shared_ptr<UITraitCollection>& traits) {
    // A null bundle means the main bundle.
    auto source = bundle ? bundle : Bundle::mainBundle();
    std::string stem = name;
    // Only a lowercase ".png" is stripped; "icon.PNG" is looked up whole.
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".png") == 0) {
        stem.resize(stem.size() - 4);
    }
    if (stem.empty()) {
        return nullptr;
    }
    // Traits, when given, take the place of the main screen for choosing the variant.
    CGFloat displayScale = traits ? traits->displayScale() : UIScreen::mainScreen().scale();
    for (int scale : variantOrder(displayScale)) {
        // Scale 1 is the bare name with no suffix.
        std::string variant = scale == 1 ? stem : stem + "@" + std::to_string(scale) + "x";
        if (auto path = source->pathForResource(variant, "png")) {
            // The variant found is the image: a broken file is reported, not skipped.
            auto bitmap = readPNG(*path);
            // The variant's scale becomes the image's scale, so the size in points is the same
            // whichever variant is found.
            return bitmap ? imageWithCGImage(std::move(bitmap), scale) : nullptr;
        }
    }
    return nullptr;
}

std::shared_ptr<UIImage> UIImage::imageWithRenderingMode(UIImageRenderingMode mode) const {
    // The copy shares the bitmap and Core Image pointers; no pixels are copied.
    auto copy = std::shared_ptr<UIImage>(new UIImage(*this));
    copy->renderingMode_ = mode;
    return copy;
}

std::shared_ptr<UIImage> UIImage::imageWithTintColor(const std::shared_ptr<UIColor>& color) const {
    auto source = bitmapForDrawing();
    if (!source || !color) {
        // A plain copy keeps this image's rendering mode.
        return std::shared_ptr<UIImage>(new UIImage(*this));
    }
    auto tinted = CGImage::make(source->width(), source->height());
    if (!tinted) {
        return std::shared_ptr<UIImage>(new UIImage(*this));
    }
    cairo_t* cr = cairo_create(tinted->surface());
    cairo_set_source_rgba(cr, color->red(), color->green(), color->blue(), color->alpha());
    // The colour is painted through the source's alpha: a pixel at alpha 0.5 ends up as the colour
    // at half the colour's own alpha.
    cairo_mask_surface(cr, source->surface(), 0, 0);
    cairo_destroy(cr);
    cairo_surface_flush(tinted->surface());
    auto image = imageWithCGImage(std::move(tinted), scale_, orientation_);
    // alwaysOriginal keeps a view from tinting the already tinted pixels a second time.
    image->renderingMode_ = UIImageRenderingMode::alwaysOriginal;
    return image;
}

std::shared_ptr<CGImage> UIImage::bitmapForDrawing() const {
    if (cgImage_) {
        return cgImage_;
    }
    if (!ciImage_) {
        return nullptr;
    }
    CGRect extent = ciImage_->extent();
    // A fractional extent is truncated to whole pixels; a width of 99.7 gives 99.
    auto bitmap = CGImage::make(std::size_t(extent.size.width), std::size_t(extent.size.height));
    if (!bitmap) {
        return nullptr;
    }
    cairo_surface_t* surface = bitmap->surface();
    // The flush before the direct write and the mark_dirty after it keep cairo's view of the
    // surface in step with the raw pixel data.
    cairo_surface_flush(surface);
    if (!ciImage_->renderBGRA(cairo_image_surface_get_data(surface),
                              std::size_t(cairo_image_surface_get_stride(surface)), bitmap->width(),
                              bitmap->height())) {
        // A failed render yields no bitmap rather than a partly written one.
        return nullptr;
    }
    cairo_surface_mark_dirty(surface);
    return bitmap;
}

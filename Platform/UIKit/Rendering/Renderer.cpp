/*
 * Turns views into pixels in two stages. display walks the view tree and records each view's draw,
 * for views that need display and have a size, into a Cairo recording surface at the given scale;
 * it also rasterizes the inked part, and the Compositor later copies or replays these. renderInto
 * lays out the window, refreshes the drawings, clears the target unless an opaque window covers
 * it, and composites the window's layer. render and renderView size an image for a window or a
 * single view, and snapshot writes a window's render as PNG.
 */
#include <UIKit/Rendering/Renderer.hpp>

#include <UIKit/Animation/AnimationCenter.hpp>
#include <UIKit/Rendering/Compositor.hpp>
#include <UIKit/Rendering/ViewDrawing.hpp>
#include <UIKit/UIGraphics.hpp>

#include <cairo.h>

#include <cmath>

void Renderer::display(UIView& root, CGFloat scale) {
    // A hidden view returns before its subviews, so they are not redrawn either.
    if (root.isHidden()) {
        return;
    }
    CALayer& layer = *root.layer();
    if (layer.needsDisplay()) {
        CGRect bounds = root.bounds().standardized();
        auto& slot = root.drawing({});
        // A view whose current drawing is marked blank only has its flag cleared and is not drawn
        // again.
        bool knownBlank = slot && slot->drawsNothing;
        // A view without size is drawn once it has one.
        if (!knownBlank && !bounds.isEmpty()) {
            layer.clearNeedsDisplay();
            // The new drawing replaces the old one before `draw` runs, so that the base
            // `draw` can mark it as blank.
            slot = std::make_unique<detail::ViewDrawing>();
            detail::ViewDrawing* drawing = slot.get();
            drawing->bounds = bounds;
            drawing->scale = scale;
            // Extents are in pixels: 100×50 points at scale 2 record into 200×100. The scale and
            // translate make user space the view's bounds in points.
            cairo_rectangle_t extents{0, 0, bounds.size.width * scale, bounds.size.height * scale};
            drawing->recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
            cairo_t* cr = cairo_create(drawing->recording);
            cairo_scale(cr, scale, scale);
            cairo_translate(cr, -bounds.origin.x, -bounds.origin.y);
            {
                CGContext context(cr);
                // Pushing the context makes it current for UIKit drawing calls made inside draw.
                UIGraphicsPushContext(context);
                root.draw(bounds);
                UIGraphicsPopContext();
            }
            cairo_destroy(cr);
            if (drawing->drawsNothing) {
                cairo_surface_destroy(drawing->recording);
                drawing->recording = nullptr;
            } else {
                double x, y, w, h;
                // The ink extents, rounded outward, size the raster, and drawRecording adds its
                // offset back: ink from 3.5 to 20.2 gives pixels 3 to 21. If nothing was inked, no
                // raster is made.
                cairo_recording_surface_ink_extents(drawing->recording, &x, &y, &w, &h);
                int x0 = int(std::floor(x)), y0 = int(std::floor(y));
                int x1 = int(std::ceil(x + w)), y1 = int(std::ceil(y + h));
                if (x1 > x0 && y1 > y0) {
                    drawing->raster = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, x1 - x0, y1 - y0);
                    cairo_t* rc = cairo_create(drawing->raster);
                    cairo_set_source_surface(rc, drawing->recording, -x0, -y0);
                    cairo_paint(rc);
                    cairo_destroy(rc);
                    drawing->rasterX = x0;
                    drawing->rasterY = y0;
                }
            }
        } else if (knownBlank) {
            layer.clearNeedsDisplay();
        }
    }
    for (const auto& sub : root.subviews()) {
        display(*sub, scale);
    }
}

void Renderer::renderInto(UIWindow& window, CGImage& target) {
    window.layoutIfNeeded();
    display(window, window.scale());
    cairo_t* cr = cairo_create(target.surface());
    auto background = window.layer()->backgroundColor();
    // An opaque, untransformed, square-cornered window background repaints every pixel, so no
    // clear is needed. Otherwise the target is reset to opaque black with SOURCE, replacing the
    // last frame's pixels, alpha included.
    bool covered = background && background->alpha >= 1 && window.alpha() >= 1 && !window.isHidden() &&
                   window.transform().isIdentity() && window.layer()->cornerRadius() <= 0;
    if (!covered) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    cairo_scale(cr, window.scale(), window.scale());
    // The window itself fills the screen, wherever its frame says it is.
    CGRect frame = window.frame();
    cairo_translate(cr, -frame.origin.x, -frame.origin.y);
    detail::Compositor({}).drawLayer(cr, *window.layer());
    cairo_destroy(cr);
    cairo_surface_mark_dirty(target.surface());
}

std::shared_ptr<CGImage> Renderer::render(UIWindow& window) {
    CGSize size = window.bounds().standardized().size;
    // The pixel size rounds up: 100.3 points at scale 3 is 300.9, so 301.
    auto image = CGImage::make(std::size_t(std::ceil(size.width * window.scale())),
                               std::size_t(std::ceil(size.height * window.scale())));
    if (!image) {
        return nullptr;
    }
    renderInto(window, *image);
    return image;
}

std::shared_ptr<CGImage> Renderer::renderView(UIView& view, CGFloat scale) {
    view.layoutIfNeeded();
    display(view, scale);
    // Moving user space by the frame's origin puts the view's frame at the image's top-left.
    CGRect frame = view.frame();
    auto image = CGImage::make(std::size_t(std::ceil(frame.size.width * scale)),
                               std::size_t(std::ceil(frame.size.height * scale)));
    if (!image) {
        return nullptr;
    }
    cairo_t* cr = cairo_create(image->surface());
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -frame.origin.x, -frame.origin.y);
    detail::Compositor({}).drawLayer(cr, *view.layer());
    cairo_destroy(cr);
    cairo_surface_mark_dirty(image->surface());
    return image;
}

bool Renderer::snapshot(UIWindow& window, const std::string& path, std::string* error) {
    auto image = render(window);
    if (!image) {
        if (error) {
            *error = "The window has no size to render.";
        }
        return false;
    }
    return image->writePNG(path, error);
}

bool Renderer::hasRunningAnimations() {
    return detail::AnimationCenter::shared().hasRunningAnimations();
}

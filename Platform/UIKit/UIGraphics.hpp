#pragma once

#include <CoreGraphics/CGContext.hpp>
#include <CoreGraphics/CGGeometry.hpp>
#include <CoreGraphics/CGImage.hpp>

#include <memory>
#include <optional>

// The current graphics context: a per-thread stack. The renderer pushes a view's
// context around its `draw`; image contexts push their own. Outside of these there
// is none.
CGContext* UIGraphicsGetCurrentContext();
void UIGraphicsPushContext(CGContext& context);
void UIGraphicsPopContext();

// Opens an image context of `size` points at `scale` pixels per point (0: the main
// screen's scale) and makes it current. Its user space is in points with y downwards.
// An opaque context starts opaque black, another transparent. A zero or negative size
// opens no context (a message says so) and leaves the current context as it was.
void UIGraphicsBeginImageContextWithOptions(const CGSize& size, bool opaque, CGFloat scale);
void UIGraphicsBeginImageContext(const CGSize& size);

// What an image context holds so far: the bitmap and its scale.
struct UIGraphicsImageContent {
    std::shared_ptr<CGImage> cgImage;
    CGFloat scale = 1;
};
// A copy of the current image context's content; none when the current context is not
// an image context.
std::optional<UIGraphicsImageContent> UIGraphicsGetImageFromCurrentImageContext();
// Closes the current image context; does nothing when the current context is not one.
void UIGraphicsEndImageContext();

/*
 * Keeps the newest picture a session hands a preview layer and draws it scaled by the video
 * gravity. make(session) attaches the layer so the session connects each camera input to it.
 * takePicture swaps in each new buffer under mutex_ and bumps the received count. drawInContext
 * converts a buffer to a cached image only when that count or the picture size has changed.
 */
#include <AVFoundation/AVCaptureVideoPreviewLayer.hpp>

#include <AVFoundation/AVCaptureSession.hpp>
#include <CoreGraphics/CGContext.hpp>
#include <CoreImage/CIImage.hpp>

#include <algorithm>

std::shared_ptr<AVCaptureVideoPreviewLayer> AVCaptureVideoPreviewLayer::make() {
    return std::shared_ptr<AVCaptureVideoPreviewLayer>(new AVCaptureVideoPreviewLayer());
}

std::shared_ptr<AVCaptureVideoPreviewLayer>
AVCaptureVideoPreviewLayer::make(const std::shared_ptr<AVCaptureSession>& session) {
    auto layer = make();
    layer->session_ = session;
    // A null session gives a layer that is never attached and so never receives pictures.
    if (session) {
        session->attachPreviewLayer({}, layer);
    }
    return layer;
}

AVLayerVideoGravity AVCaptureVideoPreviewLayer::videoGravity() const {
    std::lock_guard lock(mutex_);
    return gravity_;
}

void AVCaptureVideoPreviewLayer::setVideoGravity(const AVLayerVideoGravity& gravity) {
    std::lock_guard lock(mutex_);
    gravity_ = gravity;
}

std::shared_ptr<AVCaptureConnection> AVCaptureVideoPreviewLayer::connection() const {
    auto connections = connections_.snapshot();
    // With several camera inputs the first connection is returned; with none, null.
    return connections.empty() ? nullptr : connections.front();
}

CVPixelBufferRef AVCaptureVideoPreviewLayer::latestPixelBuffer() const {
    std::lock_guard lock(mutex_);
    return latest_;
}

void AVCaptureVideoPreviewLayer::takePicture(detail::PassKey<AVCaptureSession>,
                                             CVPixelBufferRef pixelBuffer) {
    CVPixelBufferRef previous;
    {
        std::lock_guard lock(mutex_);
        previous = std::move(latest_);
        latest_ = std::move(pixelBuffer);
    }
    // The count lets drawInContext tell a new picture from the one it already converted.
    received_.fetch_add(1);
    // The previous picture returns to its pool here, outside the lock.
}

CGRect AVCaptureVideoPreviewLayer::pictureRect(const CGRect& bounds, CGSize pictureSize,
                                               const AVLayerVideoGravity& gravity) {
    // Resize stretches the picture to the bounds; a picture with no area also fills the bounds,
    // which avoids dividing by zero.
    if (gravity == AVLayerVideoGravityResize || pictureSize.width <= 0 || pictureSize.height <= 0) {
        return bounds;
    }
    const double sx = bounds.size.width / pictureSize.width;
    const double sy = bounds.size.height / pictureSize.height;
    // Aspect fill takes the larger scale to cover the bounds, otherwise the smaller one fits
    // inside: for 200x100 bounds and a 100x100 picture, fit gives scale 1 (100x100 at x offset 50)
    // and fill gives scale 2 (200x200 at y offset -50).
    const double scale = gravity == AVLayerVideoGravityResizeAspectFill ? std::max(sx, sy) : std::min(sx, sy);
    const CGSize size{pictureSize.width * scale, pictureSize.height * scale};
    return {bounds.origin.x + (bounds.size.width - size.width) / 2,
            bounds.origin.y + (bounds.size.height - size.height) / 2, size.width, size.height};
}

void AVCaptureVideoPreviewLayer::drawInContext(CGContext& ctx) {
    auto buffer = latestPixelBuffer();
    if (!buffer) {
        return;
    }
    const auto frame = receivedFrameCount();
    // Converting only on a new frame or a size change lets repeated draws of the same picture
    // reuse drawnImage_.
    if (!drawnImage_ || drawnFrame_ != frame || drawnImage_->width() != buffer->width() ||
        drawnImage_->height() != buffer->height()) {
        auto image = CGImage::make(buffer->width(), buffer->height());
        auto picture = CIImage::imageWithCVImageBuffer(buffer);
        // If either image cannot be made, nothing is drawn this time and the cache stays as it
        // was.
        if (!image || !picture) {
            return;
        }
        cairo_surface_t* surface = image->surface();
        // Cairo needs a flush before its pixels are written directly and mark_dirty afterwards so
        // it rereads them.
        cairo_surface_flush(surface);
        picture->renderBGRA(cairo_image_surface_get_data(surface),
                            std::size_t(cairo_image_surface_get_stride(surface)), buffer->width(),
                            buffer->height());
        cairo_surface_mark_dirty(surface);
        drawnImage_ = std::move(image);
        drawnFrame_ = frame;
    }
    const CGSize pictureSize{double(drawnImage_->width()), double(drawnImage_->height())};
    ctx.drawImageUpright(pictureRect(bounds(), pictureSize, videoGravity()), *drawnImage_);
}

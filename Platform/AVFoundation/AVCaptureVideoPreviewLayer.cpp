#include <AVFoundation/AVCaptureVideoPreviewLayer.hpp>

#include <AVFoundation/AVCaptureSession.hpp>

std::shared_ptr<AVCaptureVideoPreviewLayer> AVCaptureVideoPreviewLayer::make() {
    return std::shared_ptr<AVCaptureVideoPreviewLayer>(new AVCaptureVideoPreviewLayer());
}

std::shared_ptr<AVCaptureVideoPreviewLayer>
AVCaptureVideoPreviewLayer::make(const std::shared_ptr<AVCaptureSession>& session) {
    auto layer = make();
    layer->session_ = session;
    if (session) {
        session->attachPreviewLayer(layer);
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
    return connections.empty() ? nullptr : connections.front();
}

CVPixelBufferRef AVCaptureVideoPreviewLayer::latestPixelBuffer() const {
    std::lock_guard lock(mutex_);
    return latest_;
}

void AVCaptureVideoPreviewLayer::takePicture(CVPixelBufferRef pixelBuffer) {
    CVPixelBufferRef previous;
    {
        std::lock_guard lock(mutex_);
        previous = std::move(latest_);
        latest_ = std::move(pixelBuffer);
    }
    received_.fetch_add(1);
    // The previous picture returns to its pool here, outside the lock.
}

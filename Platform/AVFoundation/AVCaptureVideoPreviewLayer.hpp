#pragma once

#include <AVFoundation/AVCaptureConnection.hpp>
#include <CoreGraphics/CGImage.hpp>
#include <CoreMedia/CVPixelBuffer.hpp>
#include <QuartzCore/CALayer.hpp>
#include <Support/CopyOnWriteList.hpp>
#include <Support/PassKey.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class AVCaptureSession;

using AVLayerVideoGravity = std::string;
inline const AVLayerVideoGravity AVLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
inline const AVLayerVideoGravity AVLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
inline const AVLayerVideoGravity AVLayerVideoGravityResize = "AVLayerVideoGravityResize";

// A layer that shows a session's video.
//
// The layer keeps the latest picture the session gave it: upright in portrait, and
// mirrored for a front camera (its own connection adjusts mirroring automatically),
// as '420v'. The toolkit draws that picture into the layer's bounds according to the
// video gravity. A layer made without a session never shows anything.
//
// Layer geometry belongs to the main thread, as for every layer; the picture is set
// on the session's frame thread and may be read from any thread.
class AVCaptureVideoPreviewLayer final : public CALayer {
public:
    static std::shared_ptr<AVCaptureVideoPreviewLayer> make();
    // The layer holds the session.
    static std::shared_ptr<AVCaptureVideoPreviewLayer> make(const std::shared_ptr<AVCaptureSession>& session);

    std::shared_ptr<AVCaptureSession> session() const { return session_; }

    // AVLayerVideoGravityResizeAspect by default.
    AVLayerVideoGravity videoGravity() const;
    void setVideoGravity(const AVLayerVideoGravity& gravity);

    // The connection of the session's current camera to this layer, or none.
    std::shared_ptr<AVCaptureConnection> connection() const;

    // The latest picture, or none before the first frame.
    CVPixelBufferRef latestPixelBuffer() const;
    // Pictures received so far (the toolkit redraws when this changes).
    std::uint64_t receivedFrameCount() const { return received_.load(); }

    // Draws the latest picture into the bounds by the video gravity (the renderer
    // clips to the bounds, so aspect fill crops). Main thread.
    void drawInContext(CGContext& ctx) override;
    // Where a picture of `pictureSize` pixels lands in `bounds` for `gravity`.
    static CGRect pictureRect(const CGRect& bounds, CGSize pictureSize, const AVLayerVideoGravity& gravity);

    // The session keeps the layer's connections up to date and hands it every picture,
    // on its frame thread.
    detail::CopyOnWriteList<std::shared_ptr<AVCaptureConnection>>&
    connectionList(detail::PassKey<AVCaptureSession>) {
        return connections_;
    }
    void takePicture(detail::PassKey<AVCaptureSession>, CVPixelBufferRef pixelBuffer);

private:
    AVCaptureVideoPreviewLayer() = default;

    std::shared_ptr<AVCaptureSession> session_; // set once, at creation
    detail::CopyOnWriteList<std::shared_ptr<AVCaptureConnection>> connections_;
    mutable std::mutex mutex_;
    AVLayerVideoGravity gravity_ = AVLayerVideoGravityResizeAspect;
    CVPixelBufferRef latest_;
    std::atomic<std::uint64_t> received_{0};
    // The latest picture as a bitmap, converted at most once per received frame and
    // only when drawn. Main thread.
    CGImageRef drawnImage_;
    std::uint64_t drawnFrame_ = 0;
};

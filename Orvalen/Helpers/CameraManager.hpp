#pragma once

#include <AVFoundation/AVCaptureConnection.hpp>
#include <AVFoundation/AVCaptureDevice.hpp>
#include <AVFoundation/AVCaptureDeviceInput.hpp>
#include <AVFoundation/AVCaptureSession.hpp>
#include <AVFoundation/AVCaptureVideoDataOutput.hpp>
#include <AVFoundation/AVCaptureVideoPreviewLayer.hpp>
#include <CoreMedia/CMSampleBuffer.hpp>
#include <Dispatch/DispatchQueue.hpp>
#include <Foundation/NSObject.hpp>
#include <UIKit/UIView.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// Receives every camera frame, on "videoQueue", after the manager has applied the
// connection settings. Held weakly by the manager.
class CameraManagerDelegate {
public:
    virtual ~CameraManagerDelegate() = default;
    virtual void outputBufferImage(const CMSampleBufferRef& sampleBuffer) = 0;
};

// Owns the screen's camera pipeline: one capture session with (at most) one camera
// input, a video data output that hands every frame to the delegate on "videoQueue",
// and the preview layer inside the preview container the screen passes in.
//
// Nothing here reports errors: a missing camera, an input that cannot be made and an
// input the session refuses are skipped. Set-up, start and stop run on the calling
// (main) thread; only the camera switch runs on "Capture Session Queue". The manager
// takes no lock of its own: the session and its connections are safe to use from the
// main thread, the session queue and "videoQueue" at once.
class CameraManager final : public NSObject, public AVCaptureVideoDataOutputSampleBufferDelegate {
public:
    // The designated initialiser. Configures nothing: no preset, input or output, and
    // nothing starts.
    static std::shared_ptr<CameraManager> make(std::weak_ptr<CameraManagerDelegate> delegate);
    // Stops nothing and removes nothing. The preview container and the preview layer
    // belong to the main thread: when the last reference goes elsewhere (a frame in
    // hand on "videoQueue", a pending switch on "Capture Session Queue"), they are let
    // go on the main thread.
    ~CameraManager() override;

    // Configures the session on `view` (the preview container, already at its final
    // size), puts the preview layer into it and starts the session. Main thread.
    void setupCameraView(const std::shared_ptr<UIView>& view);
    // Swaps the camera between front and back on "Capture Session Queue" inside one
    // configuration change, then calls `completionHandler` through the main operation
    // queue, on every path. Returns at once.
    void toggleCamera(std::function<void()> completionHandler);
    void startCamera();
    void stopCamera();

    // The first device input of the session whose device carries video, read afresh.
    std::shared_ptr<AVCaptureDeviceInput> currentVideoInput() const;
    // The position of that input's device; unspecified without one. Any thread.
    AVCaptureDevicePosition cameraPosition() const;
    bool isRunning() const;

    void addVideoInput(AVCaptureDevicePosition position = AVCaptureDevicePosition::back);
    void addInputDevice(const std::shared_ptr<AVCaptureDevice>& device);
    // Removes the device inputs carrying `mediaType`, or every device input for none.
    void removeInputMediaType(const std::optional<AVMediaType>& mediaType);
    // Re-applies orientation, stabilisation and mirroring to `connection` (it adds no
    // output; the name is the component's own).
    void addPhotoOutput(const std::shared_ptr<AVCaptureConnection>& connection);

    // Called by the data output for every frame, on "videoQueue".
    void captureOutput(const std::shared_ptr<AVCaptureOutput>& output, const CMSampleBufferRef& sampleBuffer,
                       const std::shared_ptr<AVCaptureConnection>& connection) override;

    const std::shared_ptr<AVCaptureSession>& captureSession() const { return captureSession_; }
    const std::shared_ptr<AVCaptureVideoDataOutput>& dataOutput() const { return dataOutput_; }
    // `cameraView` and `previewLayer` belong to the main thread.
    const std::shared_ptr<UIView>& cameraView() const { return cameraView_; }
    void setCameraView(std::shared_ptr<UIView> view) { cameraView_ = std::move(view); }
    const std::shared_ptr<DispatchQueue>& sessionQueue() const { return sessionQueue_; }
    AVCaptureVideoStabilizationMode videoStabilizationMode() const { return videoStabilizationMode_; }
    const std::shared_ptr<AVCaptureVideoPreviewLayer>& previewLayer() const { return previewLayer_; }
    void setPreviewLayer(std::shared_ptr<AVCaptureVideoPreviewLayer> layer) {
        previewLayer_ = std::move(layer);
    }
    std::shared_ptr<CameraManagerDelegate> delegate() const { return delegate_.load().lock(); }
    void setDelegate(std::weak_ptr<CameraManagerDelegate> delegate) { delegate_.store(std::move(delegate)); }

private:
    explicit CameraManager(std::weak_ptr<CameraManagerDelegate> delegate);
    // Orientation, stabilisation and mirroring: the settings that the switch and every
    // frame apply alike.
    void applyConnectionSettings(AVCaptureConnection& connection) const;

    const std::shared_ptr<AVCaptureSession> captureSession_;
    const std::shared_ptr<AVCaptureVideoDataOutput> dataOutput_;
    std::shared_ptr<UIView> cameraView_;
    const std::shared_ptr<DispatchQueue> sessionQueue_;
    const AVCaptureVideoStabilizationMode videoStabilizationMode_;
    std::shared_ptr<AVCaptureVideoPreviewLayer> previewLayer_;
    // Read on "videoQueue" for every frame while the main thread may replace it.
    std::atomic<std::weak_ptr<CameraManagerDelegate>> delegate_;
};

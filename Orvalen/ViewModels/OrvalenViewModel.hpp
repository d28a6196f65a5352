#pragma once

#include "Orvalen/Helpers/CameraManager.hpp"
#include "Orvalen/Helpers/FaceDetectionManager.hpp"

#include <CoreGraphics/CGGeometry.hpp>
#include <CoreMedia/CMSampleBuffer.hpp>
#include <UIKit/UIImage.hpp>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

// How the screen drives the camera and face detection. Everything here is called on
// the main thread.
class OrvalenViewModel {
public:
    virtual ~OrvalenViewModel() = default;

    // True exactly when camera access is granted; asked afresh at every read.
    virtual bool haveCameraAccess() = 0;
    // The camera manager, made on first read.
    virtual std::shared_ptr<CameraManager> cameraManager() = 0;
    // Set to ask for a picture: the next frame with an image becomes `capturedImage`.
    virtual bool takePicture() const = 0;
    virtual void setTakePicture(bool takePicture) = 0;
    // The latest frame's own detector answer (not smoothed).
    virtual bool faceDetected() const = 0;
    virtual void setFaceDetected(bool faceDetected) = 0;
    // The latest still image, if any. Setting it tells the delegate.
    virtual std::shared_ptr<UIImage> capturedImage() const = 0;
    virtual void setCapturedImage(std::shared_ptr<UIImage> capturedImage) = 0;
    // Swaps front and back camera; the completion runs on the main thread afterwards.
    virtual void flipCamera(std::function<void()> completionHandler) = 0;
    virtual void stopCameraFeed() = 0;
    virtual void startCameraFeed() = 0;
};

// What the view model reports to the screen, always on the main thread. Held weakly.
class OrvalenViewModelDelegate {
public:
    virtual ~OrvalenViewModelDelegate() = default;

    // The smoothed decision (a face is in view) and, when it is true, the latest
    // answer's face frame (the zero rectangle otherwise).
    virtual void realTimeFaceDetection(bool hasFace, CGRect faceFrame) = 0;
    // A still image has just been stored in `capturedImage`.
    virtual void updateImageView() = 0;
};

// The view model: sends every camera frame to the face detector, smooths the answers
// over the most recent frames, and turns the next frame into a still image when the
// screen asks for a picture.
class DefaultOrvalenViewModel final : public OrvalenViewModel,
                                      public CameraManagerDelegate,
                                      public std::enable_shared_from_this<DefaultOrvalenViewModel> {
public:
    // The view model reporting to `delegate` (held weakly). Makes the face-detection manager; no camera
    // manager yet, nothing started.
    static std::shared_ptr<DefaultOrvalenViewModel>
    make(const std::shared_ptr<OrvalenViewModelDelegate>& delegate);

    bool haveCameraAccess() override;
    std::shared_ptr<CameraManager> cameraManager() override;
    bool takePicture() const override;
    void setTakePicture(bool takePicture) override;
    bool faceDetected() const override;
    void setFaceDetected(bool faceDetected) override;
    std::shared_ptr<UIImage> capturedImage() const override;
    void setCapturedImage(std::shared_ptr<UIImage> capturedImage) override;
    void flipCamera(std::function<void()> completionHandler) override;
    void stopCameraFeed() override;
    void startCameraFeed() override;

    // One camera frame, on the camera's frame queue.
    void outputBufferImage(const CMSampleBufferRef& sampleBuffer) override;

    // The recent answers, oldest first (at most 19). Main thread.
    const std::deque<bool>& hasFaceValues() const { return hasFaceValues_; }

    // Answers 1 to 15 are silent; from the 16th on every answer is reported.
    static constexpr std::size_t firstReportedAnswer = 16;
    // The list drops its oldest entry when it reaches this count, so it keeps 19.
    static constexpr std::size_t windowLimit = 20;
    // A face is in view when at least this many of the recent answers found one.
    static constexpr std::size_t facesNeeded = 13;

private:
    DefaultOrvalenViewModel() = default;

    void handleAnswer(bool hasFace, CGRect faceFrame);
    void appendHasFaceValue(bool value);

    // Fields in their designed order.
    std::shared_ptr<UIImage> capturedImage_;
    std::atomic<bool> takePicture_{false};
    std::shared_ptr<CameraManager> cameraManager_;
    std::shared_ptr<FaceDetectionManager> faceDetectionManager_;
    bool faceDetected_ = false;
    std::weak_ptr<OrvalenViewModelDelegate> delegate_;
    std::deque<bool> hasFaceValues_;
};

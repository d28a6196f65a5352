/*
 * Links the camera to face detection and still capture. As the camera manager's delegate, it hands
 * every frame to the face-detection manager, and while a picture is requested it wraps the frame
 * as an image for the main thread. Detector answers arrive on the main thread and go into a short
 * window of recent results. Once enough answers are in, a count against facesNeeded decides what
 * the screen's delegate is told. This object owns the camera manager, which is made lazily and
 * holds it back only weakly.
 */
#include "Orvalen/ViewModels/OrvalenViewModel.hpp"

#include "Orvalen/Helpers/RequestsHelper.hpp"

#include <CoreImage/CIImage.hpp>
#include <Dispatch/DispatchQueue.hpp>

#include <algorithm>

std::shared_ptr<DefaultOrvalenViewModel>
DefaultOrvalenViewModel::make(const std::shared_ptr<OrvalenViewModelDelegate>& delegate) {
    // The constructor is private, so every instance is shared-owned, as cameraManager() and
    // outputBufferImage need through shared_from_this and weak_from_this.
    auto viewModel = std::shared_ptr<DefaultOrvalenViewModel>(new DefaultOrvalenViewModel());
    viewModel->faceDetectionManager_ = FaceDetectionManager::make();
    viewModel->delegate_ = delegate;
    return viewModel;
}

bool DefaultOrvalenViewModel::haveCameraAccess() {
    return RequestsHelper::cameraAuthorizationStatus() == CameraAuthorizationStatus::granted;
}

std::shared_ptr<CameraManager> DefaultOrvalenViewModel::cameraManager() {
    // Made on the main thread before any frame can flow (set-up or the first feed
    // start), and never replaced; the frame queue only reads it afterwards.
    if (!cameraManager_) {
        // The manager receives this object only as a weak reference, so no ownership cycle forms
        // between the two.
        std::shared_ptr<CameraManagerDelegate> self = shared_from_this();
        cameraManager_ = CameraManager::make(self);
    }
    return cameraManager_;
}

bool DefaultOrvalenViewModel::takePicture() const {
    return takePicture_.load();
}

void DefaultOrvalenViewModel::setTakePicture(bool takePicture) {
    takePicture_.store(takePicture);
}

bool DefaultOrvalenViewModel::faceDetected() const {
    return faceDetected_;
}

void DefaultOrvalenViewModel::setFaceDetected(bool faceDetected) {
    faceDetected_ = faceDetected;
}

std::shared_ptr<UIImage> DefaultOrvalenViewModel::capturedImage() const {
    return capturedImage_;
}

void DefaultOrvalenViewModel::setCapturedImage(std::shared_ptr<UIImage> capturedImage) {
    capturedImage_ = std::move(capturedImage);
    // The delegate is told on every set, including when the image is cleared to none.
    if (auto delegate = delegate_.lock()) {
        delegate->updateImageView();
    }
}

void DefaultOrvalenViewModel::flipCamera(std::function<void()> completionHandler) {
    cameraManager()->toggleCamera([completionHandler = std::move(completionHandler)] {
        if (completionHandler) {
            completionHandler();
        }
    });
}

void DefaultOrvalenViewModel::stopCameraFeed() {
    cameraManager()->stopCamera();
}

void DefaultOrvalenViewModel::startCameraFeed() {
    cameraManager()->startCamera();
}

void DefaultOrvalenViewModel::outputBufferImage(const CMSampleBufferRef& sampleBuffer) {
    auto faceDetection = faceDetectionManager_;
    // The position is read for each frame, so after a switch the detector turns images by the new
    // camera's rules.
    const auto position = cameraManager()->cameraPosition();
    std::weak_ptr<DefaultOrvalenViewModel> weakSelf = weak_from_this();
    // Detection runs for every frame, whether or not a picture is requested.
    faceDetection->setupFaceDetector(sampleBuffer, position, [weakSelf](bool hasFace, CGRect faceFrame) {
        if (auto self = weakSelf.lock()) {
            self->handleAnswer(hasFace, faceFrame);
        }
    });

    if (!takePicture_.load()) {
        return;
    }
    auto imageBuffer = CMSampleBufferGetImageBuffer(sampleBuffer);
    if (!imageBuffer) {
        return; // the request stays open; the next frame is tried
    }
    // No pixels are copied or rendered: the still image wraps the frame's own buffer.
    auto image = UIImage::imageWithCIImage(CIImage::imageWithCVImageBuffer(std::move(imageBuffer)));
    // The flag stays set until this block runs on the main thread, so it is cleared only after the
    // image has been stored and the delegate told.
    DispatchQueue::main()->async([weakSelf, image] {
        if (auto self = weakSelf.lock()) {
            self->setCapturedImage(image);
        }
        if (auto self = weakSelf.lock()) {
            self->setTakePicture(false);
        }
    });
}

void DefaultOrvalenViewModel::appendHasFaceValue(bool value) {
    hasFaceValues_.push_back(value);
    // The check runs after the push, so at most windowLimit - 1 answers remain after each call.
    if (hasFaceValues_.size() == windowLimit) {
        hasFaceValues_.pop_front();
    }
}

void DefaultOrvalenViewModel::handleAnswer(bool hasFace, CGRect faceFrame) {
    // faceDetected_ follows the latest single answer, not the smoothed decision sent to the
    // delegate.
    faceDetected_ = hasFace;
    appendHasFaceValue(hasFace);
    // Nothing is reported until firstReportedAnswer answers are in, so the first frames give the
    // screen no signal.
    if (hasFaceValues_.size() < firstReportedAnswer) {
        return;
    }
    auto delegate = delegate_.lock();
    if (!delegate) {
        return;
    }
    // Example: a window of true, false, true with facesNeeded 2 counts 2, so a face is reported
    // with this frame's rectangle. With a count of 1, false goes out with the zero rectangle.
    const auto faces = std::size_t(std::count(hasFaceValues_.begin(), hasFaceValues_.end(), true));
    const bool decision = faces >= facesNeeded;
    delegate->realTimeFaceDetection(decision, decision ? faceFrame : CGRectZero);
}

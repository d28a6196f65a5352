/*
 * Drives one capture session for the screen. Set-up picks the front wide-angle camera, adds the
 * preview layer and the shared video data output, and starts the session. After that, every frame
 * arrives in captureOutput on "videoQueue", which re-applies the connection settings and forwards
 * the frame to the delegate. The delegate is held weakly and read through an atomic, so the main
 * thread can swap it meanwhile. toggleCamera replaces the video input on the session queue between
 * begin and commit of one configuration change. The current camera is always read from the
 * session's own input list, never cached, so the session is the single record of which camera is
 * on.
 */
#include "Orvalen/Helpers/CameraManager.hpp"

#include <Dispatch/RunLoop.hpp>
#include <Foundation/NSOperationQueue.hpp>

#include <algorithm>

namespace {
// The session may configure each attached device for wide colour on its own, so set-up chooses no
// colour space.
std::shared_ptr<AVCaptureSession> makeCaptureSession() {
    auto session = AVCaptureSession::make();
    session->setAutomaticallyConfiguresCaptureDeviceForWideColor(true);
    return session;
}
} // namespace

// Only builds the objects. The preview layer made here is replaced by one bound to the session in
// setupCameraView, and stabilisation stays at standard for the manager's life.
CameraManager::CameraManager(std::weak_ptr<CameraManagerDelegate> delegate)
    : captureSession_(makeCaptureSession()), dataOutput_(AVCaptureVideoDataOutput::make()),
      cameraView_(UIView::make()),
      sessionQueue_(DispatchQueue::make("Capture Session Queue", DispatchQoS::userInteractive, {},
                                        DispatchAutoreleaseFrequency::inherit, nullptr)),
      videoStabilizationMode_(AVCaptureVideoStabilizationMode::standard),
      previewLayer_(AVCaptureVideoPreviewLayer::make()), delegate_(std::move(delegate)) {}

// Shared ownership is needed from the start. toggleCamera keeps the manager alive through a shared
// reference, and the data output is given a weak one.
std::shared_ptr<CameraManager> CameraManager::make(std::weak_ptr<CameraManagerDelegate> delegate) {
    return std::shared_ptr<CameraManager>(new CameraManager(std::move(delegate)));
}

CameraManager::~CameraManager() {
    if (!RunLoop::isMainThread()) {
        // The captures are moved into an empty block, so the view and layer lose this object's
        // reference here. They are released when the main queue runs and discards the block. On
        // the main thread they are simply released with the other members.
        DispatchQueue::main()->async([view = std::move(cameraView_), layer = std::move(previewLayer_)] {});
    }
}

void CameraManager::setupCameraView(const std::shared_ptr<UIView>& view) {
    // One set-up per manager. A repeat (only reachable when the screen builds itself
    // twice) is ignored: it would otherwise add the output a second time, stack a
    // second preview layer and make a second "videoQueue".
    const auto outputs = captureSession_->outputs();
    // The data output already being in the session is the mark of a finished set-up, since it is
    // added only further down.
    if (std::find(outputs.begin(), outputs.end(), dataOutput_) != outputs.end()) {
        return;
    }

    cameraView_ = view;
    captureSession_->setSessionPreset(AVCaptureSessionPresetHigh);
    // The front camera comes first. If it is missing or refused, set-up goes on without an input:
    // the session starts but no frames arrive.
    addVideoInput(AVCaptureDevicePosition::front);

    // The new layer is bound to the session and sized once from the container's current bounds.
    // Aspect fill covers the whole layer and crops what overflows.
    previewLayer_ = AVCaptureVideoPreviewLayer::make(captureSession_);
    view->layer()->addSublayer(previewLayer_);
    previewLayer_->setFrame(view->layer()->bounds());
    previewLayer_->setVideoGravity(AVLayerVideoGravityResizeAspectFill);

    captureSession_->addOutput(dataOutput_);

    auto videoQueue = DispatchQueue::make("videoQueue", DispatchQoS::unspecified, {},
                                          DispatchAutoreleaseFrequency::inherit, nullptr);
    // The empty attribute set makes "videoQueue" a serial queue, so frames reach captureOutput one
    // at a time. The output is given the manager weakly.
    dataOutput_->setSampleBufferDelegate(weakAs<CameraManager>(), videoQueue);

    captureSession_->startRunning();
}

void CameraManager::toggleCamera(std::function<void()> completionHandler) {
    auto self = sharedAs<CameraManager>();
    // self is captured strongly, so the manager outlives the queued switch even if the screen lets
    // go of it meanwhile.
    sessionQueue_->async([self, completionHandler = std::move(completionHandler)] {
        self->captureSession_->beginConfiguration();

        // Read before removal because its position chooses the next camera: front gives back, back
        // gives front, and unspecified gives back.
        auto currentInput = self->currentVideoInput();
        // Every video device input goes, not only the one read, so at most one camera is left
        // after the switch.
        self->removeInputMediaType(AVMediaTypeVideo);
        if (currentInput) {
            // If the target camera is missing or refused, the old input is already removed, and
            // the session stays without video until another switch or set-up.
            switch (currentInput->device()->position()) {
            case AVCaptureDevicePosition::unspecified:
                self->addVideoInput(AVCaptureDevicePosition::back);
                break;
            case AVCaptureDevicePosition::back:
                self->addVideoInput(AVCaptureDevicePosition::front);
                break;
            case AVCaptureDevicePosition::front:
                self->addVideoInput(AVCaptureDevicePosition::back);
                break;
            default:
                break; // a position the manager does not know: no camera is added
            }
        }

        // Only the output's first connection gets the settings, inside the same configuration
        // change as the input swap. With no connection, nothing is applied.
        const auto connections = self->dataOutput_->connections();
        if (!connections.empty()) {
            self->applyConnectionSettings(*connections.front());
        }

        self->captureSession_->commitConfiguration();

        NSOperationQueue::mainQueue().addOperationWithBlock([completionHandler] {
            if (completionHandler) {
                completionHandler();
            }
        });
    });
}

void CameraManager::startCamera() {
    // Both guards make repeated calls harmless: the session is told to start or stop only on a
    // change of state.
    if (!captureSession_->isRunning()) {
        captureSession_->startRunning();
    }
}

void CameraManager::stopCamera() {
    if (captureSession_->isRunning()) {
        captureSession_->stopRunning();
    }
}

std::shared_ptr<AVCaptureDeviceInput> CameraManager::currentVideoInput() const {
    // Walks a fresh snapshot of the session's inputs. The cast skips inputs that are not device
    // inputs, and the first video device wins.
    for (const auto& input : captureSession_->inputs()) {
        auto deviceInput = std::dynamic_pointer_cast<AVCaptureDeviceInput>(input);
        if (deviceInput && deviceInput->device()->hasMediaType(AVMediaTypeVideo)) {
            return deviceInput;
        }
    }
    return nullptr;
}

AVCaptureDevicePosition CameraManager::cameraPosition() const {
    auto input = currentVideoInput();
    return input ? input->device()->position() : AVCaptureDevicePosition::unspecified;
}

bool CameraManager::isRunning() const {
    return captureSession_->isRunning();
}

void CameraManager::addVideoInput(AVCaptureDevicePosition position) {
    auto device =
        AVCaptureDevice::defaultDevice(AVCaptureDeviceTypeBuiltInWideAngleCamera, AVMediaTypeVideo, position);
    if (!device) {
        return;
    }
    addInputDevice(device);
}

void CameraManager::addInputDevice(const std::shared_ptr<AVCaptureDevice>& device) {
    // Both failures end the call silently: an input that cannot be made, and one the session
    // refuses.
    auto input = AVCaptureDeviceInput::make(device); // the error is of no use here
    if (!input) {
        return;
    }
    if (captureSession_->canAddInput(input)) {
        captureSession_->addInput(input);
    }
}

void CameraManager::removeInputMediaType(const std::optional<AVMediaType>& mediaType) {
    // The snapshot is walked as taken; removing inputs does not change it.
    for (const auto& input : captureSession_->inputs()) {
        // Inputs that are not device inputs are never removed, even when no media type is given.
        auto deviceInput = std::dynamic_pointer_cast<AVCaptureDeviceInput>(input);
        if (!deviceInput) {
            continue;
        }
        if (!mediaType || deviceInput->device()->hasMediaType(*mediaType)) {
            captureSession_->removeInput(deviceInput);
        }
    }
}

void CameraManager::applyConnectionSettings(AVCaptureConnection& connection) const {
    // Each of the three settings is applied only when the connection supports it; an unsupported
    // one is left as it is.
    if (connection.isVideoOrientationSupported()) {
        connection.setVideoOrientation(AVCaptureVideoOrientation::portrait);
    }
    if (connection.isVideoStabilizationSupported()) {
        connection.setPreferredVideoStabilizationMode(videoStabilizationMode_);
    }
    if (connection.isVideoMirroringSupported()) {
        const auto& ports = connection.inputPorts();
        auto portInput = ports.empty() ? nullptr : ports.front()->input();
        // Mirroring is set by hand from the camera feeding the first port: front is mirrored, back
        // is not. With no device input there, automatic mirroring is turned back on instead.
        if (auto deviceInput = std::dynamic_pointer_cast<AVCaptureDeviceInput>(portInput)) {
            connection.setAutomaticallyAdjustsVideoMirroring(false);
            connection.setVideoMirrored(deviceInput->device()->position() == AVCaptureDevicePosition::front);
        } else {
            connection.setAutomaticallyAdjustsVideoMirroring(true);
        }
    }
}

void CameraManager::addPhotoOutput(const std::shared_ptr<AVCaptureConnection>& connection) {
    applyConnectionSettings(*connection);
    // Always ends with automatic adjustment on, supported or not: until the next
    // frame's call, a connection keeps what a camera switch set on it.
    connection->setAutomaticallyAdjustsVideoMirroring(true);
}

void CameraManager::captureOutput(const std::shared_ptr<AVCaptureOutput>&,
                                  const CMSampleBufferRef& sampleBuffer,
                                  const std::shared_ptr<AVCaptureConnection>& connection) {
    // Settings are re-applied on every frame before the delegate sees it, so a connection changed
    // by a switch is brought back in line.
    addPhotoOutput(connection);
    // The delegate is locked afresh for each frame. If it is gone, the frame is dropped without a
    // message.
    if (auto delegate = delegate_.load().lock()) {
        delegate->outputBufferImage(sampleBuffer);
    }
}

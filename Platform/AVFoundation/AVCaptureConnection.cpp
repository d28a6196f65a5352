/*
 * Implements the capture connection. Factories build it from input ports and a call reporter and
 * read the source device's capabilities into per-connection flags. The setters report each call
 * before checking those flags. A setter that a flag forbids prints a refusal to stderr and leaves
 * state unchanged; accepted values go to atomic fields. Mirroring follows the device position
 * while automatic adjustment is on, and the stored manual value otherwise.
 */
#include <AVFoundation/AVCaptureConnection.hpp>

#include <AVFoundation/AVCaptureDeviceInput.hpp>
#include <AVFoundation/AVCaptureOutput.hpp>
#include <AVFoundation/AVCaptureSession.hpp>
#include <AVFoundation/Diagnostics/CaptureCallReporter.hpp>
#include <AVFoundation/FrameSources/FrameSource.hpp>

#include <cstdio>
#include <string>

namespace {
const char* boolText(bool value) {
    return value ? "true" : "false";
}

// Refusals only print; callers get no error value.
void refuse(const char* what) {
    std::fprintf(stderr, "AVCaptureConnection: %s\n", what);
}
} // namespace

AVCaptureConnection::AVCaptureConnection(std::vector<std::shared_ptr<AVCaptureInputPort>> inputPorts,
                                         std::shared_ptr<detail::CaptureCallReporter> reporter)
    : inputPorts_(std::move(inputPorts)), reporter_(std::move(reporter)) {}

std::shared_ptr<AVCaptureConnection>
AVCaptureConnection::make(std::vector<std::shared_ptr<AVCaptureInputPort>> inputPorts,
                          const std::shared_ptr<AVCaptureOutput>& output) {
    // Prefers the reporter of the output's session, so this connection's calls land in the same
    // log as the session's; without an output or a session, the connection gets a reporter of its
    // own.
    std::shared_ptr<detail::CaptureCallReporter> reporter;
    if (output) {
        if (auto session = output->session()) {
            reporter = session->callReporter({});
        }
    }
    if (!reporter) {
        reporter = std::make_shared<detail::CaptureCallReporter>();
    }
    // A connection made here has no preview layer.
    return makeWith(std::move(inputPorts), std::move(reporter), output, nullptr);
}

std::shared_ptr<AVCaptureConnection> AVCaptureConnection::makeLinked(
    detail::PassKey<AVCaptureSession>, std::vector<std::shared_ptr<AVCaptureInputPort>> inputPorts,
    std::shared_ptr<detail::CaptureCallReporter> reporter, const std::shared_ptr<AVCaptureOutput>& output,
    const std::shared_ptr<AVCaptureVideoPreviewLayer>& previewLayer) {
    return makeWith(std::move(inputPorts), std::move(reporter), output, previewLayer);
}

std::shared_ptr<AVCaptureConnection>
AVCaptureConnection::makeWith(std::vector<std::shared_ptr<AVCaptureInputPort>> inputPorts,
                              std::shared_ptr<detail::CaptureCallReporter> reporter,
                              const std::shared_ptr<AVCaptureOutput>& output,
                              const std::shared_ptr<AVCaptureVideoPreviewLayer>& previewLayer) {
    auto connection = std::shared_ptr<AVCaptureConnection>(
        new AVCaptureConnection(std::move(inputPorts), std::move(reporter)));
    connection->output_ = output;
    connection->previewLayer_ = previewLayer;
    // Only a device input carries capabilities; any other source input, or no ports at all, leaves
    // the support flags unset here.
    if (auto deviceInput = std::dynamic_pointer_cast<AVCaptureDeviceInput>(connection->sourceInput())) {
        const auto& device = deviceInput->device();
        const auto& capabilities = device->connectionCapabilities();
        connection->orientationSupported_ = capabilities.videoOrientation;
        connection->stabilizationSupported_ = capabilities.videoStabilization;
        connection->mirroringSupported_ = capabilities.videoMirroring;
        // A data-output connection starts at the frame source's native orientation; a
        // preview-layer connection keeps its default.
        if (!previewLayer && device->frameSource()) {
            connection->orientation_ = int(device->frameSource()->nativeOrientation());
        }
    }
    return connection;
}

void AVCaptureConnection::setVideoOrientation(AVCaptureVideoOrientation orientation) {
    // Reported before the support check, so refused calls appear in the log too.
    if (reporter_->isObserved()) {
        reporter_->report("connection", "setVideoOrientation(" + std::to_string(int(orientation)) + ")");
    }
    if (!isVideoOrientationSupported()) {
        refuse("this connection does not support video orientation; setVideoOrientation is ignored.");
        return;
    }
    orientation_.store(int(orientation));
}

void AVCaptureConnection::setPreferredVideoStabilizationMode(AVCaptureVideoStabilizationMode mode) {
    if (reporter_->isObserved()) {
        reporter_->report("connection",
                          "setPreferredVideoStabilizationMode(" + std::to_string(int(mode)) + ")");
    }
    // Stored even when stabilization is unsupported; `activeVideoStabilizationMode` hides it in
    // that case.
    preferredStabilization_.store(int(mode));
}

AVCaptureVideoStabilizationMode AVCaptureConnection::activeVideoStabilizationMode() const {
    // Example: with a preferred mode stored and support off, the active mode reads off.
    return isVideoStabilizationSupported() ? preferredVideoStabilizationMode()
                                           : AVCaptureVideoStabilizationMode::off;
}

void AVCaptureConnection::setAutomaticallyAdjustsVideoMirroring(bool adjusts) {
    if (reporter_->isObserved()) {
        reporter_->report("connection",
                          std::string("setAutomaticallyAdjustsVideoMirroring(") + boolText(adjusts) + ")");
    }
    automaticMirroring_.store(adjusts);
}

bool AVCaptureConnection::isVideoMirrored() const {
    if (!isVideoMirroringSupported()) {
        return false;
    }
    // Reads false when unsupported, whatever was set. With automatic adjustment on, it is true
    // only for a front-position device; otherwise it is the last accepted `setVideoMirrored`
    // value.
    return automaticallyAdjustsVideoMirroring() ? automaticMirroringChoice() : manualMirrored_.load();
}

void AVCaptureConnection::setVideoMirrored(bool mirrored) {
    if (reporter_->isObserved()) {
        reporter_->report("connection", std::string("setVideoMirrored(") + boolText(mirrored) + ")");
    }
    if (!isVideoMirroringSupported()) {
        refuse("this connection does not support video mirroring; setVideoMirrored is ignored.");
        return;
    }
    // A manual value is refused rather than stored while automatic mirroring is on, so switching
    // automatic off leaves the earlier manual value in place.
    if (automaticallyAdjustsVideoMirroring()) {
        refuse(
            "setVideoMirrored is ignored while automaticallyAdjustsVideoMirroring is on; turn it off first.");
        return;
    }
    manualMirrored_.store(mirrored);
}

std::shared_ptr<AVCaptureInput> AVCaptureConnection::sourceInput() const {
    // The first port's input stands for the connection; no ports means no source.
    return inputPorts_.empty() ? nullptr : inputPorts_.front()->input();
}

bool AVCaptureConnection::automaticMirroringChoice() const {
    auto deviceInput = std::dynamic_pointer_cast<AVCaptureDeviceInput>(sourceInput());
    // Any input other than a device input, or a device not at the front, reads as unmirrored.
    return deviceInput && deviceInput->device()->position() == AVCaptureDevicePosition::front;
}

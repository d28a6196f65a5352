/*
 * Creates ports that refer weakly to the input that owns them.
 */
#include <AVFoundation/AVCaptureInput.hpp>

std::shared_ptr<AVCaptureInputPort> AVCaptureInputPort::make(const std::shared_ptr<AVCaptureInput>& input,
                                                             AVMediaType mediaType) {
    return std::shared_ptr<AVCaptureInputPort>(new AVCaptureInputPort(input, std::move(mediaType)));
}

// Requires the input to be already shared; ports are appended in the order given.
void AVCaptureInput::makePorts(const std::vector<AVMediaType>& mediaTypes) {
    auto self = sharedAs<AVCaptureInput>();
    for (const auto& mediaType : mediaTypes) {
        ports_.push_back(AVCaptureInputPort::make(self, mediaType));
    }
}

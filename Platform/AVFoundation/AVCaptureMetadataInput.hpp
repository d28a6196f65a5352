#pragma once

#include <AVFoundation/AVCaptureInput.hpp>

#include <memory>

// An input that supplies timed metadata rather than pictures: an input of a session
// that is not a device input. It has one metadata port and never makes frames.
class AVCaptureMetadataInput final : public AVCaptureInput {
public:
    static std::shared_ptr<AVCaptureMetadataInput> make() {
        auto input = std::shared_ptr<AVCaptureMetadataInput>(new AVCaptureMetadataInput());
        input->makePorts({AVMediaTypeMetadata});
        return input;
    }
    std::string logName() const override { return "Metadata Input"; }

private:
    AVCaptureMetadataInput() = default;
};

#pragma once

#include <AVFoundation/AVCaptureDevice.hpp>
#include <AVFoundation/AVCaptureInput.hpp>
#include <AVFoundation/AVError.hpp>

#include <memory>
#include <optional>

// The input of one capture device; its ports are the device's media types.
class AVCaptureDeviceInput final : public AVCaptureInput {
public:
    // Fails (none, with the reason in `error` when given) for no device, for a device
    // marked as failing to open, and when the user denied (or a policy restricts)
    // access to video.
    static std::shared_ptr<AVCaptureDeviceInput> make(const std::shared_ptr<AVCaptureDevice>& device,
                                                      std::optional<AVError>* error = nullptr);

    const std::shared_ptr<AVCaptureDevice>& device() const { return device_; }
    std::string logName() const override { return device_->localizedName(); }

private:
    explicit AVCaptureDeviceInput(std::shared_ptr<AVCaptureDevice> device) : device_(std::move(device)) {}

    std::shared_ptr<AVCaptureDevice> device_;
};

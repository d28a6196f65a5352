/*
 * Makes a device input only after three checks, in order: that there is a device, that it is not
 * marked to fail opening, and that video access is not denied or restricted. The first failure
 * stores a code and message in `error` and returns none. On success, ports are made for the
 * device's media types and any earlier error is cleared.
 */
#include <AVFoundation/AVCaptureDeviceInput.hpp>

#include <vector>

std::shared_ptr<AVCaptureDeviceInput>
AVCaptureDeviceInput::make(const std::shared_ptr<AVCaptureDevice>& device, std::optional<AVError>* error) {
    auto fail = [error](AVErrorCode code, std::string message) -> std::shared_ptr<AVCaptureDeviceInput> {
        if (error) {
            *error = AVError{code, std::move(message)};
        }
        return nullptr;
    };
    if (!device) {
        return fail(AVErrorCode::deviceNotConnected, "Cannot use a device that is not connected.");
    }
    if (device->failsToOpen({})) {
        return fail(AVErrorCode::deviceInUseByAnotherApplication,
                    "Cannot use " + device->localizedName() + ": another application is using it.");
    }
    // Only devices carrying video are checked; notDetermined passes like authorized.
    if (device->hasMediaType(AVMediaTypeVideo)) {
        auto status = AVCaptureDevice::authorizationStatus(AVMediaTypeVideo);
        if (status == AVAuthorizationStatus::denied || status == AVAuthorizationStatus::restricted) {
            return fail(AVErrorCode::applicationIsNotAuthorizedToUseDevice,
                        "Cannot use " + device->localizedName() + ": camera access is not allowed.");
        }
    }
    // Ports are made once the input is owned by a shared_ptr, since `makePorts` takes a shared
    // reference to it.
    auto input = std::shared_ptr<AVCaptureDeviceInput>(new AVCaptureDeviceInput(device));
    std::vector<AVMediaType> mediaTypes;
    // Fixed port order: video, audio, metadata; other media types get no port.
    for (const auto& type : {AVMediaTypeVideo, AVMediaTypeAudio, AVMediaTypeMetadata}) {
        if (device->hasMediaType(type)) {
            mediaTypes.push_back(type);
        }
    }
    input->makePorts(mediaTypes);
    if (error) {
        error->reset();
    }
    return input;
}

#include "Orvalen/Helpers/RequestsHelper.hpp"

#include <AVFoundation/AVCaptureDevice.hpp>
#include <Dispatch/DispatchQueue.hpp>

void RequestsHelper::requestCameraPermission(
    std::function<void(CameraAuthorizationStatus)> completionHandler) {
    AVCaptureDevice::requestAccess(
        AVMediaTypeVideo, [completionHandler = std::move(completionHandler)](bool granted) {
            // The platform may answer on any thread, even at once on the main thread: the
            // hand-over always goes through the main queue, so the caller is never called
            // back from inside its own request.
            DispatchQueue::main()->async([completionHandler, granted] {
                if (completionHandler) {
                    completionHandler(granted ? CameraAuthorizationStatus::granted
                                              : CameraAuthorizationStatus::unauthorized);
                }
            });
        });
}

CameraAuthorizationStatus RequestsHelper::cameraAuthorizationStatus() {
    switch (AVCaptureDevice::authorizationStatus(AVMediaTypeVideo)) {
    case AVAuthorizationStatus::notDetermined:
        return CameraAuthorizationStatus::notRequested;
    case AVAuthorizationStatus::authorized:
        return CameraAuthorizationStatus::granted;
    case AVAuthorizationStatus::restricted:
    case AVAuthorizationStatus::denied:
    default:
        return CameraAuthorizationStatus::unauthorized;
    }
}

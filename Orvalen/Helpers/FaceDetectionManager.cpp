/*
 * Turns each camera frame into one face-detector request. The frame becomes a detector image,
 * turned by imageOrientation from the current device orientation and camera side. The detector's
 * answer is reduced to a flag and the first face's frame. The single options object is reused
 * across requests and set to accurate mode with all classifications at each call.
 */
#include "Orvalen/Helpers/FaceDetectionManager.hpp"

#include <UIKit/UIDevice.hpp>

std::shared_ptr<FaceDetectionManager> FaceDetectionManager::make() {
    return std::shared_ptr<FaceDetectionManager>(new FaceDetectionManager());
}

void FaceDetectionManager::setupFaceDetector(const CMSampleBufferRef& sampleBuffer,
                                             AVCaptureDevicePosition devicePosition,
                                             CompletionHandler completionHandler) {
    // Written per call rather than once; the detector below is made from these options for this
    // frame only.
    options->setPerformanceMode(FaceDetectorPerformanceMode::accurate);
    options->setClassificationMode(FaceDetectorClassificationMode::all);

    auto image = VisionImage::make(sampleBuffer);
    // Read afresh for every frame: the user may turn the device at any time.
    const UIDeviceOrientation deviceOrientation = UIDevice::currentDevice().orientation();
    image->setOrientation(imageOrientation(deviceOrientation, devicePosition));

    auto detector = FaceDetector::faceDetector(*options);
    std::weak_ptr<FaceDetectionManager> weakSelf = weak_from_this();
    detector->process(std::move(image), [weakSelf, completionHandler = std::move(completionHandler)](
                                            const std::optional<std::vector<Face>>& faces,
                                            const std::optional<FaceDetectionError>& error) {
        // If the manager is gone, the answer is dropped and the handler is not called.
        if (!weakSelf.lock()) {
            return;
        }
        if (!completionHandler) {
            return;
        }
        // An error, a missing list and an empty list all count as no face, reported with the zero
        // rectangle. With several faces, only the first in the detector's order is reported.
        if (error || !faces || faces->empty()) {
            completionHandler(false, CGRectZero);
            return;
        }
        completionHandler(true, faces->front().frame);
    });
}

UIImageOrientation FaceDetectionManager::imageOrientation(UIDeviceOrientation deviceOrientation,
                                                          AVCaptureDevicePosition cameraPosition) const {
    const bool front = cameraPosition == AVCaptureDevicePosition::front;
    switch (deviceOrientation) {
    // Unknown, face-up and face-down give no hint about which way is up, so the image is taken as
    // up for either camera.
    case UIDeviceOrientation::unknown:
    case UIDeviceOrientation::faceUp:
    case UIDeviceOrientation::faceDown:
        return UIImageOrientation::up;
    case UIDeviceOrientation::portrait:
        // Example: portrait with the back camera gives right; with the front camera it gives
        // leftMirrored.
        return front ? UIImageOrientation::leftMirrored : UIImageOrientation::right;
    case UIDeviceOrientation::portraitUpsideDown:
        return front ? UIImageOrientation::rightMirrored : UIImageOrientation::left;
    case UIDeviceOrientation::landscapeLeft:
        return front ? UIImageOrientation::downMirrored : UIImageOrientation::up;
    case UIDeviceOrientation::landscapeRight:
        return front ? UIImageOrientation::upMirrored : UIImageOrientation::down;
    }
    // Values the platform does not define, whatever the camera.
    return UIImageOrientation::right;
}

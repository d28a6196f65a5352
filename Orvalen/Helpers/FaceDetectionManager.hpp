#pragma once

#include <AVFoundation/AVCaptureDevice.hpp>
#include <CoreGraphics/CGGeometry.hpp>
#include <CoreMedia/CMSampleBuffer.hpp>
#include <FaceDetection/FaceDetection.hpp>
#include <UIKit/UIDeviceOrientation.hpp>
#include <UIKit/UIImageOrientation.hpp>

#include <functional>
#include <memory>

// Turns one camera frame into one face-detector request, and the detector's answer into
// (a face was found, the first face's frame). Keeps nothing between frames; smoothing
// over recent frames is the caller's business.
class FaceDetectionManager : public std::enable_shared_from_this<FaceDetectionManager> {
public:
    // Called on the main thread with the answer for one frame. The frame is in the
    // detector's coordinates (upright image pixels); the zero rectangle means no face.
    using CompletionHandler = std::function<void(bool hasFace, CGRect faceFrame)>;

    // Makes the option set with the detector's defaults.
    static std::shared_ptr<FaceDetectionManager> make();

    // Hands the frame to the detector and returns without waiting. The handler runs at
    // most once, on the main thread, and not at all when this manager is gone by then.
    // Called on the camera's frame queue, one frame at a time.
    void setupFaceDetector(const CMSampleBufferRef& sampleBuffer, AVCaptureDevicePosition devicePosition,
                           CompletionHandler completionHandler);

    // How the detector must turn a frame from this camera, held in this device
    // orientation, to see it upright. Pure.
    UIImageOrientation imageOrientation(UIDeviceOrientation deviceOrientation,
                                        AVCaptureDevicePosition cameraPosition) const;

private:
    FaceDetectionManager() = default;

    // Kept for the manager's life; its two settings are written at every request, only
    // from the frame queue.
    const std::unique_ptr<FaceDetectorOptions> options = std::make_unique<FaceDetectorOptions>();
};

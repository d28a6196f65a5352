#pragma once

// A front and a back synthetic camera (32x24 at 30 frames/s) installed as the capture
// devices for one run, and the defaults put back when the run ends, also when an
// assertion ends it early. `keepStepping()` has a thread of its own step both cameras
// as fast as it can until `stopStepping()` or the end of the run.

#include <AVFoundation/AVCaptureDevice.hpp>
#include <AVFoundation/FrameSources/SyntheticFrameSource.hpp>

#include <atomic>
#include <memory>
#include <thread>

namespace reliability {

class TwoCameras {
public:
    TwoCameras() {
        AVCaptureDevice::resetToDefaults();
        AVCaptureDevice::setDevices({AVCaptureDevice::makeCamera(AVCaptureDevicePosition::front, front),
                                     AVCaptureDevice::makeCamera(AVCaptureDevicePosition::back, back)});
    }
    ~TwoCameras() {
        stopStepping();
        AVCaptureDevice::resetToDefaults();
    }
    TwoCameras(const TwoCameras&) = delete;
    TwoCameras& operator=(const TwoCameras&) = delete;

    void keepStepping() {
        stopStepping();
        stop_ = false;
        stepper_ = std::thread([this] {
            while (!stop_.load()) {
                front->step();
                back->step();
            }
        });
    }

    // Returns once the stepping thread has stepped its last frame.
    void stopStepping() {
        stop_ = true;
        if (stepper_.joinable()) {
            stepper_.join();
        }
    }

    const std::shared_ptr<SyntheticFrameSource> front = SyntheticFrameSource::make(32, 24, 30.0, "front");
    const std::shared_ptr<SyntheticFrameSource> back = SyntheticFrameSource::make(32, 24, 30.0, "back");

private:
    std::atomic<bool> stop_{false};
    std::thread stepper_;
};

} // namespace reliability

/*
 * Sets the device's failsToOpen_ flag with an atomic store.
 */
#include <AVFoundation/Testing/AVCaptureDeviceTestApi.hpp>

void AVCaptureDeviceTestApi::setFailsToOpen(AVCaptureDevice& device, bool fails) {
    device.failsToOpen_.store(fails);
}

#pragma once

#include <AVFoundation/AVCaptureDevice.hpp>

// What tests reach inside a capture device. Safe from any thread.
class AVCaptureDeviceTestApi {
public:
    // Device inputs made for `device` from now on fail, as for a camera that another
    // application holds.
    static void setFailsToOpen(AVCaptureDevice& device, bool fails);
};

#pragma once

#include <AVFoundation/AVCaptureConnection.hpp>
#include <AVFoundation/Testing/CaptureCallLog.hpp>

#include <memory>

// What tests reach inside a capture connection. Safe from any thread.
class AVCaptureConnectionTestApi {
public:
    // The log of the calls the connection reports: its session's log when it belongs
    // to one (see `AVCaptureSessionTestApi::callLog`).
    static std::shared_ptr<CaptureCallLog> callLog(AVCaptureConnection& connection);

    // Turn a capability of a live connection off (or on again), as a device whose
    // connections lack it would.
    static void setVideoOrientationSupported(AVCaptureConnection& connection, bool supported);
    static void setVideoStabilizationSupported(AVCaptureConnection& connection, bool supported);
    static void setVideoMirroringSupported(AVCaptureConnection& connection, bool supported);
};

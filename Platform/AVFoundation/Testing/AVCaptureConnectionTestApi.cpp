/*
 * Gives tests a connection's private state: the call log attached to its reporter, and three
 * capability flags written with atomic stores, so they can change while the connection is live.
 */
#include <AVFoundation/Testing/AVCaptureConnectionTestApi.hpp>

std::shared_ptr<CaptureCallLog> AVCaptureConnectionTestApi::callLog(AVCaptureConnection& connection) {
    // The log is made and attached on first use, and later calls get the same one.
    return CaptureCallLog::of(*connection.reporter_);
}

void AVCaptureConnectionTestApi::setVideoOrientationSupported(AVCaptureConnection& connection,
                                                              bool supported) {
    connection.orientationSupported_.store(supported);
}

void AVCaptureConnectionTestApi::setVideoStabilizationSupported(AVCaptureConnection& connection,
                                                                bool supported) {
    connection.stabilizationSupported_.store(supported);
}

void AVCaptureConnectionTestApi::setVideoMirroringSupported(AVCaptureConnection& connection, bool supported) {
    connection.mirroringSupported_.store(supported);
}

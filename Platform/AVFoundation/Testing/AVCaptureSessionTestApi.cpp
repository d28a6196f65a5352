/*
 * Gives tests the call log of a session's reporter, and sets the filter that decides which inputs
 * the session accepts, under the session's mutex.
 */
#include <AVFoundation/Testing/AVCaptureSessionTestApi.hpp>

std::shared_ptr<CaptureCallLog> AVCaptureSessionTestApi::callLog(AVCaptureSession& session) {
    return CaptureCallLog::of(*session.reporter_);
}

void AVCaptureSessionTestApi::setCanAddInputHandler(AVCaptureSession& session, InputFilter handler) {
    std::lock_guard lock(session.mutex_);
    session.inputFilter_ = std::move(handler);
}

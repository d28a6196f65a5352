#pragma once

#include <AVFoundation/AVCaptureSession.hpp>
#include <AVFoundation/Testing/CaptureCallLog.hpp>

#include <memory>

// What tests reach inside a capture session. Call from the test's thread.
class AVCaptureSessionTestApi {
public:
    // The log of the calls made on `session` and on the connections it made, the same
    // log on every call. It records once its recording is turned on.
    static std::shared_ptr<CaptureCallLog> callLog(AVCaptureSession& session);

    // Decides, after the built-in checks, whether `canAddInput` and `addInput` accept
    // an input, as a session that refuses a camera would. None accepts every input.
    using InputFilter = AVCaptureSession::InputFilter;
    static void setCanAddInputHandler(AVCaptureSession& session, InputFilter handler);
};

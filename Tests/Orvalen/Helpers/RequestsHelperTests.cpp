/*
 * Tests RequestsHelper against the stubbed AVCaptureDevice, whose authorization status and access
 * prompt each test sets. The fixture resets the stub before and after every test so that these
 * settings cannot leak between tests. request() records each answer passed to the callback,
 * together with whether it arrived on the main thread. The tests cover the mapping of raw platform
 * statuses, delivery of the answer on a later turn of the main queue even when the prompt answers
 * at once, and exactly one answer per request when the prompt answers from another queue.
 */
#include "Orvalen/Helpers/RequestsHelper.hpp"
#include "Support/TestClock.hpp"

#include <AVFoundation/AVCaptureDevice.hpp>
#include <Dispatch/Dispatch.hpp>
#include <gtest/gtest.h>

#include <vector>

namespace {
class RequestsHelperTest : public testing::Test {
protected:
    void SetUp() override { AVCaptureDevice::resetToDefaults(); }
    void TearDown() override { AVCaptureDevice::resetToDefaults(); }

    void request() {
        RequestsHelper::requestCameraPermission([this](CameraAuthorizationStatus status) {
            answers.push_back(status);
            onMainThread.push_back(RunLoop::isMainThread());
        });
    }

    std::vector<CameraAuthorizationStatus> answers;
    std::vector<bool> onMainThread;
};

// Only 3 maps to granted and only 0 maps to notRequested. Every other value, including the
// out-of-range 4 and -1, maps to unauthorized.
TEST_F(RequestsHelperTest, StatusMapsEveryPlatformValue) {
    const std::vector<std::pair<int, CameraAuthorizationStatus>> table = {
        {0, CameraAuthorizationStatus::notRequested}, {1, CameraAuthorizationStatus::unauthorized},
        {2, CameraAuthorizationStatus::unauthorized}, {3, CameraAuthorizationStatus::granted},
        {4, CameraAuthorizationStatus::unauthorized}, {-1, CameraAuthorizationStatus::unauthorized},
    };

    for (const auto& [raw, expected] : table) {
        AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatus(raw));

        EXPECT_EQ(RequestsHelper::cameraAuthorizationStatus(), expected) << "raw status " << raw;
    }
}

// immediatePrompt answers inside the platform call, yet the callback must not have run by the time
// request() returns. It arrives only after pumpMainLoop.
TEST_F(RequestsHelperTest, AnAnswerGivenAtOnceStillArrivesOnALaterTurnOfTheMainQueue) {
    for (bool allow : {true, false}) {
        answers.clear();
        AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatus::notDetermined);
        AVCaptureDevice::setAccessPrompt(AVCaptureDevice::immediatePrompt(allow));

        request();
        const bool answeredInsideTheCall = !answers.empty();
        pumpMainLoop();

        EXPECT_FALSE(answeredInsideTheCall);
        ASSERT_EQ(answers.size(), 1u);
        const auto expected =
            allow ? CameraAuthorizationStatus::granted : CameraAuthorizationStatus::unauthorized;
        EXPECT_EQ(answers[0], expected);
        EXPECT_EQ(RequestsHelper::cameraAuthorizationStatus(), expected);
    }
}

// After two answers arrive, the test waits for the prompt queue to drain and pumps the main loop
// again. A duplicate answer queued late would then show up as a third entry.
TEST_F(RequestsHelperTest, AnswersFromAnotherThreadReachTheMainThreadOncePerRequest) {
    auto promptQueue = DispatchQueue::make("prompt");
    AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatus::denied);
    AVCaptureDevice::setAccessPrompt(AVCaptureDevice::deferredPrompt(false, promptQueue));

    request();
    request();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return answers.size() >= 2; }));
    promptQueue->waitUntilIdle();
    pumpMainLoop();

    EXPECT_EQ(answers, (std::vector<CameraAuthorizationStatus>{CameraAuthorizationStatus::unauthorized,
                                                               CameraAuthorizationStatus::unauthorized}));
    EXPECT_EQ(onMainThread, (std::vector<bool>{true, true}));
}
} // namespace

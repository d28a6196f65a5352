/*
 * Tests the static device catalogue and the camera-access flow. setDevices replaces the list that
 * defaultDevice searches by position. setAuthorizationStatus and authorizationStatus store and
 * return a status per media type. requestAccess either runs the installed prompt, whose answer
 * updates the status before the handler runs, or answers from the current status when no prompt is
 * set. The prompt tests cover answering at once, answering later on another queue, and answering
 * twice.
 */
#include "Platform/AVFoundation/CaptureTestSupport.hpp"
#include "Support/TestClock.hpp"

#include <atomic>
#include <future>
#include <thread>

namespace {
class AVCaptureDeviceTest : public CaptureTest {};

// Each call builds a new camera on its own synthetic source, so the devices never share frames.
std::shared_ptr<AVCaptureDevice> camera(AVCaptureDevicePosition position) {
    return AVCaptureDevice::makeCamera(position, SyntheticFrameSource::make());
}

std::shared_ptr<AVCaptureDevice> defaultCamera(AVCaptureDevicePosition position) {
    return AVCaptureDevice::defaultDevice(AVCaptureDeviceTypeBuiltInWideAngleCamera, AVMediaTypeVideo,
                                          position);
}
} // namespace

TEST_F(AVCaptureDeviceTest, DefaultDeviceAnswersFromTheCatalogue) {
    struct Case {
        bool front, back;
    };
    // The four cases cover no camera, front only, back only and both. The back camera is pushed
    // first so list order is not what picks the match.
    for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        std::vector<std::shared_ptr<AVCaptureDevice>> devices;
        if (c.back) {
            devices.push_back(camera(AVCaptureDevicePosition::back));
        }
        if (c.front) {
            devices.push_back(camera(AVCaptureDevicePosition::front));
        }

        AVCaptureDevice::setDevices(devices);
        auto front = defaultCamera(AVCaptureDevicePosition::front);
        auto back = defaultCamera(AVCaptureDevicePosition::back);

        // The trace labels any failure with the case that produced it, since all cases run inside
        // one test.
        SCOPED_TRACE(testing::Message() << "front " << c.front << ", back " << c.back);
        EXPECT_EQ(front != nullptr, c.front);
        EXPECT_EQ(back != nullptr, c.back);
        if (front) {
            EXPECT_EQ(front->position(), AVCaptureDevicePosition::front);
            EXPECT_EQ(front->localizedName(), "Front Camera");
        }
        if (back) {
            EXPECT_EQ(back->position(), AVCaptureDevicePosition::back);
        }
    }
}

// An out-of-range position (7) is stored as given. A configuration that sets no media types still
// has video and not audio. The audio-only device has no video. defaultCamera finds no front camera
// here, but the unspecified position matches the odd device, while the audio-only device never
// matches.
TEST_F(AVCaptureDeviceTest, OddDevicesKeepTheirRawPositionAndMediaTypes) {
    AVCaptureDevice::Configuration odd;
    odd.position = AVCaptureDevicePosition(7);
    auto strange = AVCaptureDevice::make(odd);
    AVCaptureDevice::Configuration microphone;
    microphone.mediaTypes = {AVMediaTypeAudio};
    auto audioOnly = AVCaptureDevice::make(microphone);

    AVCaptureDevice::setDevices({strange, audioOnly});

    EXPECT_EQ(int(strange->position()), 7);
    EXPECT_TRUE(strange->hasMediaType(AVMediaTypeVideo));
    EXPECT_FALSE(strange->hasMediaType(AVMediaTypeAudio));
    EXPECT_FALSE(audioOnly->hasMediaType(AVMediaTypeVideo));
    EXPECT_EQ(defaultCamera(AVCaptureDevicePosition::front), nullptr);
    EXPECT_EQ(defaultCamera(AVCaptureDevicePosition::unspecified), strange);
}

// The first check runs before anything is set in this test. Raw 42 lies outside the named statuses
// and must round-trip unchanged.
TEST_F(AVCaptureDeviceTest, AuthorizationStatusReportsWhatWasSetIncludingUnknownRawValues) {
    EXPECT_EQ(AVCaptureDevice::authorizationStatus(AVMediaTypeVideo), AVAuthorizationStatus::notDetermined);
    for (int raw : {0, 1, 2, 3, 42}) {
        AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatus(raw));

        EXPECT_EQ(int(AVCaptureDevice::authorizationStatus(AVMediaTypeVideo)), raw);
    }
}

// Each round restarts from notDetermined, so the status seen afterwards can only come from the
// prompt's answer. The immediate prompt answers inside requestAccess. The handler therefore has
// already run once, on the calling main thread, when requestAccess returns, and it already sees
// authorized or denied.
TEST_F(AVCaptureDeviceTest, PromptAnsweredAtOnceAnswersOnTheCallingThreadWithTheStatusAlreadySet) {
    for (bool granted : {true, false}) {
        AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatus::notDetermined);
        AVCaptureDevice::setAccessPrompt(AVCaptureDevice::immediatePrompt(granted));
        int calls = 0;
        bool answer = !granted, onMainThread = false;
        AVAuthorizationStatus statusInHandler{};

        AVCaptureDevice::requestAccess(AVMediaTypeVideo, [&](bool g) {
            ++calls;
            answer = g;
            onMainThread = RunLoop::isMainThread();
            statusInHandler = AVCaptureDevice::authorizationStatus(AVMediaTypeVideo);
        });

        const auto expected = granted ? AVAuthorizationStatus::authorized : AVAuthorizationStatus::denied;
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(answer, granted);
        EXPECT_TRUE(onMainThread);
        EXPECT_EQ(statusInHandler, expected);
        EXPECT_EQ(AVCaptureDevice::authorizationStatus(AVMediaTypeVideo), expected);
    }
}

// The status starts authorized and the prompt answers no, so ending at denied shows the answer
// overwrites a status already set.
TEST_F(AVCaptureDeviceTest, PromptAnsweredLaterAnswersOnAnotherThread) {
    auto userQueue = DispatchQueue::make("permission prompt");
    AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatus::authorized);
    AVCaptureDevice::setAccessPrompt(AVCaptureDevice::deferredPrompt(false, userQueue));
    // `calls` is atomic because the handler runs on the prompt's queue while the test thread reads
    // it.
    std::atomic<int> calls{0};
    std::string queue;
    // The user answers only once the test has looked: the prompt's queue waits here.
    std::promise<void> userMayAnswer;
    // This block holds userQueue until the promise is set, so the deferred answer cannot arrive
    // before callsDuringRequest is read. requestAccess must return without having called the
    // handler.
    userQueue->async([answerGate = userMayAnswer.get_future().share()] { answerGate.wait(); });

    AVCaptureDevice::requestAccess(AVMediaTypeVideo, [&](bool) {
        queue = DispatchQueue::currentLabel();
        calls.fetch_add(1);
    });
    const int callsDuringRequest = calls.load();
    userMayAnswer.set_value();
    // Waiting for userQueue to go idle lets the held answer and the handler run before the checks,
    // which confirm the handler ran on the prompt's queue.
    userQueue->waitUntilIdle();

    EXPECT_EQ(callsDuringRequest, 0);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(queue, "permission prompt");
    EXPECT_EQ(AVCaptureDevice::authorizationStatus(AVMediaTypeVideo), AVAuthorizationStatus::denied);
}

// A prompt that answers twice: only the first answer reaches the handler and sets the status, so
// the later false is ignored.
TEST_F(AVCaptureDeviceTest, PromptAnsweringTwiceCallsTheHandlerOnce) {
    AVCaptureDevice::setAccessPrompt([](const AVMediaType&, AVCaptureDevice::AccessAnswer answer) {
        answer(true);
        answer(false);
    });
    std::vector<bool> answers;

    AVCaptureDevice::requestAccess(AVMediaTypeVideo, [&](bool granted) { answers.push_back(granted); });

    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(AVCaptureDevice::authorizationStatus(AVMediaTypeVideo), AVAuthorizationStatus::authorized);
}

// No prompt is installed here, so the answer comes from the current status: authorized gives true,
// and notDetermined gives false.
TEST_F(AVCaptureDeviceTest, WithoutAPromptTheRequestAnswersFromTheStatus) {
    for (auto status : {AVAuthorizationStatus::authorized, AVAuthorizationStatus::notDetermined}) {
        AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, status);
        std::optional<bool> answer;

        AVCaptureDevice::requestAccess(AVMediaTypeVideo, [&](bool granted) { answer = granted; });

        EXPECT_EQ(answer, status == AVAuthorizationStatus::authorized);
    }
}

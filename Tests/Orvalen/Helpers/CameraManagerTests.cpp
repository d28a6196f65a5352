/*
 * Drives CameraManager against a scripted capture stack. Synthetic frame sources stand in for the
 * front and back cameras, a call log records session and connection calls with the queue each ran
 * on, and a delegate collects the frames the manager passes on. Each test builds the pipeline with
 * setupCameraView, then steps sources, toggles cameras or starts and stops the session. It waits
 * on the session queue, then "videoQueue", then the main loop, so queued blocks have run before
 * the log and the recorded frames are checked. Together the tests pin down the order of
 * configuration calls, the queue each step runs on, when completions fire and when objects die.
 */
#include "Orvalen/Helpers/CameraManager.hpp"
#include "Platform/AVFoundation/CaptureTestSupport.hpp"
#include "Support/TestClock.hpp"

#include <Foundation/NSOperationQueue.hpp>

#include <atomic>
#include <future>
#include <thread>

namespace {
using Calls = std::vector<std::string>;

// The view model's side: keeps the frames and reads the camera position per frame,
// as the real one does.
class RecordingManagerDelegate final : public CameraManagerDelegate {
public:
    // Takes a pointer to the fixture's weak_ptr rather than a copy, so it sees the manager the
    // fixture assigns after this constructor runs; with null, positions are never recorded.
    explicit RecordingManagerDelegate(std::weak_ptr<CameraManager>* manager = nullptr) : manager_(manager) {}
    // Runs on whichever queue delivers the frame. Sample and queue label are always appended
    // together, but a position is added only when manager_ is set and the manager still exists, so
    // positions can be shorter than samples.
    void outputBufferImage(const CMSampleBufferRef& sampleBuffer) override {
        std::lock_guard lock(mutex_);
        samples_.push_back(sampleBuffer);
        queues_.push_back(DispatchQueue::currentLabel());
        if (manager_) {
            if (auto manager = manager_->lock()) {
                positions_.push_back(manager->cameraPosition());
            }
        }
    }
    // Each getter copies its list under the lock, so a test can read while videoQueue may still be
    // writing.
    std::vector<CMSampleBufferRef> samples() const {
        std::lock_guard lock(mutex_);
        return samples_;
    }
    std::vector<std::string> queues() const {
        std::lock_guard lock(mutex_);
        return queues_;
    }
    std::vector<AVCaptureDevicePosition> positions() const {
        std::lock_guard lock(mutex_);
        return positions_;
    }

private:
    // Not owned; points at the fixture's weakManager, which is declared before delegate and so is
    // destroyed after it.
    std::weak_ptr<CameraManager>* manager_;
    // Mutable so the const getters can take the lock.
    mutable std::mutex mutex_;
    std::vector<CMSampleBufferRef> samples_;
    std::vector<std::string> queues_;
    std::vector<AVCaptureDevicePosition> positions_;
};

// Label the call log gives calls made on the main thread, where setup runs.
const std::string kMainQueue = "main-thread";
// Connection calls the manager makes for each front-camera frame, in order: automatic mirroring is
// switched off before the explicit mirroring flag is set and back on after it. The frame test
// checks that they leave portrait orientation, standard stabilisation and mirroring on.
const Calls kFrontFrameSettings = {
    "setVideoOrientation(1)",
    "setPreferredVideoStabilizationMode(1)",
    "setAutomaticallyAdjustsVideoMirroring(false)",
    "setVideoMirrored(true)",
    "setAutomaticallyAdjustsVideoMirroring(true)",
};

// A phone with a front and a back camera, each on a source the test steps by hand.
class CameraManagerTest : public CaptureTest {
protected:
    // Builds a fresh set of cameras, delegate and manager, and tests may call it again per loop
    // case. The delegate gets &weakManager before the manager exists, and weakManager is filled in
    // afterwards. Recording starts only after CameraManager::make, so nothing the constructor does
    // appears in the log.
    void SetUp() override {
        CaptureTest::SetUp();
        // The 8 here is the frame width PreviewLayerShowsTheLatestFrame expects.
        frontSource = SyntheticFrameSource::make(8, 6, 30.0, "front");
        backSource = SyntheticFrameSource::make(8, 6, 30.0, "back");
        frontCamera = AVCaptureDevice::makeCamera(AVCaptureDevicePosition::front, frontSource);
        backCamera = AVCaptureDevice::makeCamera(AVCaptureDevicePosition::back, backSource);
        // Device discovery returns only these two cameras unless a test replaces the list.
        AVCaptureDevice::setDevices({frontCamera, backCamera});
        delegate = std::make_shared<RecordingManagerDelegate>(&weakManager);
        manager = CameraManager::make(delegate);
        weakManager = manager;
        log = AVCaptureSessionTestApi::callLog(*manager->captureSession());
        log->setRecording(true);
        // 390 by 844 is the frame the preview layer must keep after setup, as
        // PreviewLayerKeepsItsSetupFrameWhenTheContainerIsResized checks.
        view = UIView::make({0, 0, 390, 844});
    }
    // Drains the session queue before pumping the main loop, because switch completions are posted
    // to the main loop from the session queue; the wait is skipped when a test has released the
    // manager.
    void TearDown() override {
        if (manager) {
            manager->sessionQueue()->waitUntilIdle();
        }
        pumpMainLoop();
        CaptureTest::TearDown();
    }

    // Null until setup sets the sample buffer delegate, as the initialisation test shows.
    std::shared_ptr<DispatchQueue> videoQueue() const {
        return manager->dataOutput()->sampleBufferCallbackQueue();
    }
    // One frame from `source`, handled to the end on "videoQueue".
    void deliverFrame(SyntheticFrameSource& source) {
        // Steps the source, then waits for videoQueue to go idle so both the connection settings
        // and the delegate call have finished; before setup there is no queue and nothing to wait
        // for.
        source.step();
        if (auto queue = videoQueue()) {
            queue->waitUntilIdle();
        }
    }
    // One camera switch, run to the end, its completion not yet pumped.
    void toggle(std::function<void()> completion = {}) {
        manager->toggleCamera(std::move(completion));
        // Waits on the session queue only; the completion is posted to the main loop, so a test
        // can check it has not run yet before calling pumpMainLoop.
        manager->sessionQueue()->waitUntilIdle();
    }
    Calls connectionCalls() const { return log->calls("connection"); }
    Calls sessionCalls() const { return log->calls("session"); }
    // Queue labels of the logged calls on one object, in log order, used to check where a whole
    // sequence ran.
    std::vector<std::string> callQueues(const std::string& object) const {
        std::vector<std::string> queues;
        for (const auto& entry : log->entries()) {
            if (entry.object == object) {
                queues.push_back(entry.queue);
            }
        }
        return queues;
    }

    std::shared_ptr<SyntheticFrameSource> frontSource, backSource;
    std::shared_ptr<AVCaptureDevice> frontCamera, backCamera;
    // Only observes the manager, so tests can tell when the last strong reference is gone.
    std::weak_ptr<CameraManager> weakManager;
    std::shared_ptr<RecordingManagerDelegate> delegate;
    std::shared_ptr<CameraManager> manager;
    std::shared_ptr<CaptureCallLog> log;
    std::shared_ptr<UIView> view;
};
} // namespace

// A fresh manager only holds its objects: no preset, inputs, outputs, running session, sample
// buffer delegate or callback queue, and a preview layer with no session. The queue label, its
// quality of service, the pixel format and the stabilisation mode are already fixed.
TEST_F(CameraManagerTest, InitialisationConfiguresNothing) {
    auto session = manager->captureSession();

    EXPECT_EQ(sessionCalls(), Calls{}); // recording began after the initialiser
    EXPECT_TRUE(session->automaticallyConfiguresCaptureDeviceForWideColor());
    EXPECT_FALSE(session->sessionPreset().has_value());
    EXPECT_TRUE(session->inputs().empty());
    EXPECT_TRUE(session->outputs().empty());
    EXPECT_FALSE(manager->isRunning());
    EXPECT_EQ(manager->dataOutput()->sampleBufferDelegate(), nullptr);
    EXPECT_EQ(manager->dataOutput()->sampleBufferCallbackQueue(), nullptr);
    EXPECT_TRUE(manager->dataOutput()->alwaysDiscardsLateVideoFrames());
    EXPECT_EQ(manager->dataOutput()->pixelFormatType(), kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange);
    ASSERT_NE(manager->cameraView(), nullptr);
    // The manager starts with a view of its own, which setup replaces with the caller's.
    EXPECT_NE(manager->cameraView(), view);
    EXPECT_EQ(manager->sessionQueue()->label(), "Capture Session Queue");
    EXPECT_EQ(manager->sessionQueue()->qos(), DispatchQoS::userInteractive);
    EXPECT_EQ(manager->videoStabilizationMode(), AVCaptureVideoStabilizationMode::standard);
    ASSERT_NE(manager->previewLayer(), nullptr);
    EXPECT_EQ(manager->previewLayer()->session(), nullptr);
    EXPECT_EQ(manager->delegate(), delegate);
    EXPECT_EQ(manager->cameraPosition(), AVCaptureDevicePosition::unspecified);
}

// Setup makes its session calls synchronously on the main thread, in this order, and ends with the
// session running. The preview layer becomes the view layer's topmost sublayer, sized to the
// view's bounds, and frames go to the manager on "videoQueue".
TEST_F(CameraManagerTest, SetupBuildsThePipelineOnTheFrontCameraAndStarts) {
    manager->setupCameraView(view);

    const Calls expected = {
        "setSessionPreset(AVCaptureSessionPresetHigh)",
        "canAddInput(Front Camera)",
        "addInput(Front Camera)",
        "addOutput(AVCaptureVideoDataOutput)",
        "startRunning",
    };
    EXPECT_EQ(sessionCalls(), expected);
    EXPECT_EQ(callQueues("session"), std::vector<std::string>(expected.size(), kMainQueue));
    EXPECT_TRUE(manager->isRunning());
    EXPECT_EQ(manager->cameraPosition(), AVCaptureDevicePosition::front);
    EXPECT_EQ(manager->currentVideoInput()->device(), frontCamera);
    EXPECT_EQ(manager->cameraView(), view);
    auto layer = manager->previewLayer();
    EXPECT_EQ(layer->session(), manager->captureSession());
    EXPECT_EQ(view->layer()->sublayers().back(), layer);
    EXPECT_EQ(layer->frame(), view->layer()->bounds());
    EXPECT_EQ(layer->videoGravity(), AVLayerVideoGravityResizeAspectFill);
    EXPECT_EQ(videoQueue()->label(), "videoQueue");
    EXPECT_EQ(videoQueue()->qos(), DispatchQoS::unspecified);
    EXPECT_EQ(manager->dataOutput()->sampleBufferDelegate(), manager);
    EXPECT_EQ(connectionCalls(), Calls{}); // the preview layer's connection is never touched
}

// Two frames produce the five-call settings sequence twice. Connection calls and delegate calls
// both run on videoQueue, and a delegate reading cameraPosition from there sees front.
TEST_F(CameraManagerTest, EveryFrameGetsTheSettingsThenGoesToTheDelegateOnVideoQueue) {
    manager->setupCameraView(view);

    deliverFrame(*frontSource);
    deliverFrame(*frontSource);

    Calls twice = kFrontFrameSettings;
    twice.insert(twice.end(), kFrontFrameSettings.begin(), kFrontFrameSettings.end());
    EXPECT_EQ(connectionCalls(), twice);
    EXPECT_EQ(callQueues("connection"), std::vector<std::string>(twice.size(), "videoQueue"));
    EXPECT_EQ(delegate->samples().size(), 2u);
    EXPECT_EQ(delegate->queues(), (std::vector<std::string>{"videoQueue", "videoQueue"}));
    EXPECT_EQ(delegate->positions(), (std::vector<AVCaptureDevicePosition>{AVCaptureDevicePosition::front,
                                                                           AVCaptureDevicePosition::front}));
    // The end state of the single output connection is checked as well as the calls.
    auto connection = manager->dataOutput()->connections()[0];
    EXPECT_EQ(connection->videoOrientation(), AVCaptureVideoOrientation::portrait);
    EXPECT_EQ(connection->preferredVideoStabilizationMode(), AVCaptureVideoStabilizationMode::standard);
    EXPECT_TRUE(connection->automaticallyAdjustsVideoMirroring());
    EXPECT_TRUE(connection->isVideoMirrored());
}

// Settings made while handling a frame only shape later frames. numberedPicture(4, 2) is 4 wide
// and 2 high, so the first sample is only mirrored, with the top row 0 1 2 3 read as 3 2 1 0. The
// second is turned into a 2-wide, 4-high portrait and mirrored, so the top row 0 1 2 3 ends up as
// the first column.
TEST_F(CameraManagerTest, OneFramesSettingsShapeTheFramesThatFollow) {
    // A phone-like sensor: pictures upright in landscape until the connection turns them.
    frontSource->setNativeOrientation(AVCaptureVideoOrientation::landscapeRight);
    frontSource->setImage(numberedPicture(4, 2));
    manager->setupCameraView(view);

    deliverFrame(*frontSource);
    deliverFrame(*frontSource);

    auto samples = delegate->samples();
    ASSERT_EQ(samples.size(), 2u);
    // Before any settings: as the sensor gives it, mirrored automatically (front camera).
    EXPECT_EQ(pixelNumbers(CMSampleBufferGetImageBuffer(samples[0])),
              (std::vector<std::vector<int>>{{3, 2, 1, 0}, {7, 6, 5, 4}}));
    // After the first frame's settings: turned to portrait, then mirrored.
    EXPECT_EQ(pixelNumbers(CMSampleBufferGetImageBuffer(samples[1])),
              (std::vector<std::vector<int>>{{0, 4}, {1, 5}, {2, 6}, {3, 7}}));
}

// startCamera on a fresh manager starts a session with nothing in it. Setup still configures that
// session and calls startRunning a second time, and frames flow afterwards.
TEST_F(CameraManagerTest, StartBeforeSetupRunsAnEmptySessionThatSetupCompletes) {
    manager->startCamera();
    // Read before setup, which adds the input.
    const bool runningEmpty = manager->isRunning() && manager->captureSession()->inputs().empty();

    manager->setupCameraView(view);
    deliverFrame(*frontSource);

    EXPECT_TRUE(runningEmpty);
    const Calls expected = {
        "startRunning",           "setSessionPreset(AVCaptureSessionPresetHigh)", "canAddInput(Front Camera)",
        "addInput(Front Camera)", "addOutput(AVCaptureVideoDataOutput)",          "startRunning",
    };
    EXPECT_EQ(sessionCalls(), expected);
    EXPECT_EQ(delegate->samples().size(), 1u);
}

// Setup's start plus the restart make two startRunning calls, and the extra start and the repeated
// stop do nothing. A frame stepped while stopped never reaches the delegate.
TEST_F(CameraManagerTest, StartAndStopActOnlyOnAChange) {
    manager->setupCameraView(view);

    manager->startCamera();
    manager->stopCamera();
    manager->stopCamera();
    deliverFrame(*frontSource);
    const std::size_t framesWhileStopped = delegate->samples().size();
    manager->startCamera();
    deliverFrame(*frontSource);

    EXPECT_EQ(log->count("startRunning"), 2u);
    EXPECT_EQ(log->count("stopRunning"), 1u);
    EXPECT_EQ(framesWhileStopped, 0u);
    EXPECT_EQ(delegate->samples().size(), 1u);
    EXPECT_EQ(manager->cameraPosition(), AVCaptureDevicePosition::front);
}

// Three ways to lose the front camera. In each, setup writes nothing to stderr and still adds the
// output and starts, but with no input the output has no connection, so frames from neither source
// arrive.
TEST_F(CameraManagerTest, FrontCameraThatCannotBeUsedIsSkippedSilently) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"no front camera", [this] { AVCaptureDevice::setDevices({backCamera}); }},
        {"input cannot be made", [this] { AVCaptureDeviceTestApi::setFailsToOpen(*frontCamera, true); }},
        {"session refuses the input",
         [this] {
             AVCaptureSessionTestApi::setCanAddInputHandler(*manager->captureSession(),
                                                            [](const auto&) { return false; });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds the fixture for this case so arrange acts on new cameras and a new manager; the
        // TearDown at the end of the loop body pairs with it.
        SetUp();
        c.arrange();
        testing::internal::CaptureStderr();

        manager->setupCameraView(view);
        deliverFrame(*frontSource);
        // The back source is stepped too, to show setup does not fall back to the back camera.
        deliverFrame(*backSource);

        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(manager->captureSession()->inputs().empty());
        EXPECT_EQ(manager->cameraPosition(), AVCaptureDevicePosition::unspecified);
        EXPECT_TRUE(manager->isRunning());
        EXPECT_EQ(manager->captureSession()->outputs().size(), 1u);
        EXPECT_TRUE(manager->dataOutput()->connections().empty());
        EXPECT_TRUE(delegate->samples().empty());
        TearDown();
    }
}

namespace {
// One toggle scenario: the position of the camera installed before the switch, the position
// expected after it, and the connection calls the switch should log.
struct SwitchCase {
    const char* name;
    std::optional<int> from; // raw position of the camera in use; none for no camera
    // None when the switch should leave the session without an input.
    std::optional<AVCaptureDevicePosition> to;
    Calls connectionCalls;
};

// Lets gtest print a case by its name.
void PrintTo(const SwitchCase& c, std::ostream* os) {
    *os << c.name;
}

class CameraSwitch : public CameraManagerTest, public testing::WithParamInterface<SwitchCase> {};

// Connection settings a switch applies: the same first three as a frame, but automatic mirroring
// is left off afterwards.
const Calls kSwitchSettings = {
    "setVideoOrientation(1)",
    "setPreferredVideoStabilizationMode(1)",
    "setAutomaticallyAdjustsVideoMirroring(false)",
};
// Appends the explicit mirroring flag; the instantiation below pairs true with a switch to the
// front camera and false with a switch to the back.
Calls switchSettings(bool mirrored) {
    Calls calls = kSwitchSettings;
    calls.push_back(mirrored ? "setVideoMirrored(true)" : "setVideoMirrored(false)");
    return calls;
}
} // namespace

// An empty device list during setup leaves the session with no input, so the test can install a
// camera at any raw position by hand. The real devices are restored before toggling so the switch
// can find its target, and clearing the log leaves only the switch's own calls.
TEST_P(CameraSwitch, SwapsTheCameraInOneConfigurationThenCompletesOnTheMainThread) {
    const auto& c = GetParam();
    AVCaptureDevice::setDevices({});
    manager->setupCameraView(view);
    std::shared_ptr<AVCaptureDevice> fromCamera;
    if (c.from) {
        AVCaptureDevice::Configuration configuration;
        // A plain cast, so a value outside the named positions reaches the manager unchanged.
        configuration.position = AVCaptureDevicePosition(*c.from);
        configuration.localizedName = "Old Camera";
        fromCamera = AVCaptureDevice::make(configuration);
        manager->addInputDevice(fromCamera);
    }
    AVCaptureDevice::setDevices({frontCamera, backCamera});
    log->clear();
    int completions = 0;
    bool completedOnMainThread = false;
    Calls sessionCallsAtCompletion;

    toggle([&] {
        ++completions;
        completedOnMainThread = RunLoop::isMainThread();
        sessionCallsAtCompletion = sessionCalls();
    });
    // Still zero here, because the completion is posted to the main loop rather than run on the
    // session queue.
    const int completionsBeforePump = completions;
    pumpMainLoop();

    Calls expectedSession = {"beginConfiguration"};
    if (c.from) {
        expectedSession.push_back("removeInput(Old Camera)");
    }
    if (c.to) {
        const std::string name = *c.to == AVCaptureDevicePosition::front ? "Front Camera" : "Back Camera";
        expectedSession.push_back("canAddInput(" + name + ")");
        expectedSession.push_back("addInput(" + name + ")");
    }
    expectedSession.push_back("commitConfiguration");
    // Removal and addition happen inside one begin/commit pair.
    EXPECT_EQ(sessionCalls(), expectedSession);
    EXPECT_EQ(connectionCalls(), c.connectionCalls);
    auto queues = callQueues("session");
    EXPECT_EQ(std::count(queues.begin(), queues.end(), "Capture Session Queue"),
              std::ptrdiff_t(queues.size()));
    EXPECT_EQ(manager->cameraPosition(), c.to.value_or(AVCaptureDevicePosition::unspecified));
    EXPECT_EQ(manager->captureSession()->inputs().size(), c.to ? 1u : 0u);
    EXPECT_EQ(completionsBeforePump, 0);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(completedOnMainThread);
    // The completion sees the whole configuration already committed.
    EXPECT_EQ(sessionCallsAtCompletion, expectedSession);
}

// FromUnspecified still targets the back camera. An unknown raw position and no camera at all both
// end with no input: the old input, if any, is removed and nothing is added.
INSTANTIATE_TEST_SUITE_P(
    CameraManager, CameraSwitch,
    testing::Values(SwitchCase{"FromFront", 2, AVCaptureDevicePosition::back, switchSettings(false)},
                    SwitchCase{"FromBack", 1, AVCaptureDevicePosition::front, switchSettings(true)},
                    SwitchCase{"FromUnspecified", 0, AVCaptureDevicePosition::back, switchSettings(false)},
                    SwitchCase{"FromUnknownPosition", 7, std::nullopt, {}},
                    SwitchCase{"WithoutCamera", std::nullopt, std::nullopt, {}}),
    [](const testing::TestParamInfo<SwitchCase>& info) { return info.param.name; });

// A switch leaves automatic mirroring off. The next frame's settings turn it back on with
// mirroring false, and the delegate reads back for that frame.
TEST_F(CameraManagerTest, SwitchLeavesAutomaticMirroringOffUntilTheNextFrame) {
    manager->setupCameraView(view);
    toggle();
    auto connection = manager->dataOutput()->connections()[0];
    const bool automaticAfterSwitch = connection->automaticallyAdjustsVideoMirroring();

    deliverFrame(*backSource);

    EXPECT_FALSE(automaticAfterSwitch);
    EXPECT_TRUE(connection->automaticallyAdjustsVideoMirroring());
    EXPECT_FALSE(connection->isVideoMirrored());
    EXPECT_EQ(delegate->positions(), std::vector<AVCaptureDevicePosition>{AVCaptureDevicePosition::back});
}

// Toggles requested without waiting run one after the other on the session queue. Setup adds
// front, the first switch goes to back and the second returns to front, and completions arrive in
// request order.
TEST_F(CameraManagerTest, TwoSwitchesRequestedBackToBackRunInOrder) {
    manager->setupCameraView(view);
    std::vector<int> completed;

    manager->toggleCamera([&] { completed.push_back(1); });
    manager->toggleCamera([&] { completed.push_back(2); });
    manager->sessionQueue()->waitUntilIdle();
    pumpMainLoop();

    const Calls added = {"addInput(Front Camera)", "addInput(Back Camera)", "addInput(Front Camera)"};
    Calls addCalls;
    for (const auto& call : sessionCalls()) {
        // rfind from position 0 acts as a starts-with test.
        if (call.rfind("addInput", 0) == 0) {
            addCalls.push_back(call);
        }
    }
    EXPECT_EQ(addCalls, added);
    EXPECT_EQ(completed, (std::vector<int>{1, 2}));
    EXPECT_EQ(manager->cameraPosition(), AVCaptureDevicePosition::front);
}

// With only a front camera, the first switch removes it and finds no back camera, leaving the
// position unspecified. From unspecified the next switch targets back again, so the front camera
// is never re-added, yet both completions run.
TEST_F(CameraManagerTest, SwitchTowardAMissingCameraLeavesNoCameraForGood) {
    AVCaptureDevice::setDevices({frontCamera});
    manager->setupCameraView(view);
    int completions = 0;

    toggle([&] { ++completions; });
    const auto afterFirst = manager->cameraPosition();
    toggle([&] { ++completions; });
    pumpMainLoop();

    EXPECT_EQ(afterFirst, AVCaptureDevicePosition::unspecified);
    EXPECT_EQ(manager->cameraPosition(), AVCaptureDevicePosition::unspecified);
    EXPECT_TRUE(manager->captureSession()->inputs().empty());
    EXPECT_EQ(log->count("addInput(Front Camera)"), 1u); // the set-up's only
    EXPECT_EQ(completions, 2);
}

// The test holds the mutex, and a queued block waits on it, so the switch queued behind that block
// cannot run. Dropping the test's reference then shows the pending switch keeps the manager alive;
// only after the switch runs and its completion is pumped does the manager go.
TEST_F(CameraManagerTest, PendingSwitchKeepsTheManagerAliveUntilItHasRun) {
    manager->setupCameraView(view);
    auto sessionQueue = manager->sessionQueue();
    std::mutex gate;
    gate.lock();
    sessionQueue->async([&] { std::lock_guard wait(gate); });
    bool completed = false;
    manager->toggleCamera([&] { completed = true; });

    manager.reset();
    const bool aliveWhileWaiting = !weakManager.expired();
    gate.unlock();
    sessionQueue->waitUntilIdle();
    pumpMainLoop();

    EXPECT_TRUE(aliveWhileWaiting);
    EXPECT_TRUE(weakManager.expired());
    EXPECT_TRUE(completed);
}

// All three capability flags are false; each frame then gets only the automatic-mirroring call and
// still reaches the delegate.
TEST_F(CameraManagerTest, ConnectionSupportingNothingOnlyGetsAutomaticMirroringEachFrame) {
    AVCaptureDevice::Configuration bare;
    bare.position = AVCaptureDevicePosition::front;
    bare.frameSource = frontSource;
    bare.connectionCapabilities = {false, false, false};
    AVCaptureDevice::setDevices({AVCaptureDevice::make(bare)});
    manager->setupCameraView(view);

    deliverFrame(*frontSource);
    deliverFrame(*frontSource);

    EXPECT_EQ(connectionCalls(), (Calls{"setAutomaticallyAdjustsVideoMirroring(true)",
                                        "setAutomaticallyAdjustsVideoMirroring(true)"}));
    EXPECT_EQ(delegate->samples().size(), 2u);
}

// Connections are built by hand and fed straight to the output. With no device input port among
// their ports, orientation and stabilisation are still set, but the explicit mirroring step is
// replaced by two automatic-mirroring calls and mirroring stays off.
TEST_F(CameraManagerTest, ConnectionWithoutADeviceInputPortGetsAutomaticMirroringOnly) {
    manager->setupCameraView(view);
    auto metadata = AVCaptureMetadataInput::make();
    const std::vector<std::pair<const char*, std::vector<std::shared_ptr<AVCaptureInputPort>>>> cases = {
        {"metadata input port", metadata->ports()},
        {"no ports", {}},
    };
    for (const auto& [name, ports] : cases) {
        SCOPED_TRACE(name);
        log->clear();
        auto connection = AVCaptureConnection::make(ports, manager->dataOutput());

        manager->dataOutput()->deliver(CMSampleBuffer::make(CVPixelBuffer::make(4, 4)), connection);
        videoQueue()->waitUntilIdle();

        EXPECT_EQ(connectionCalls(), (Calls{"setVideoOrientation(1)", "setPreferredVideoStabilizationMode(1)",
                                            "setAutomaticallyAdjustsVideoMirroring(true)",
                                            "setAutomaticallyAdjustsVideoMirroring(true)"}));
        EXPECT_FALSE(connection->isVideoMirrored());
    }
    // One frame per case reaches the delegate.
    EXPECT_EQ(delegate->samples().size(), 2u);
}

// The layer frame is taken from the view's bounds once, at setup, and later resizes of the view
// are not followed.
TEST_F(CameraManagerTest, PreviewLayerKeepsItsSetupFrameWhenTheContainerIsResized) {
    manager->setupCameraView(view);

    view->setFrame({0, 0, 200, 300});

    EXPECT_EQ(manager->previewLayer()->frame(), CGRect(0, 0, 390, 844));
}

// The preview layer receives the captured frames too; a width of 8 is the front source's.
TEST_F(CameraManagerTest, PreviewLayerShowsTheLatestFrame) {
    manager->setupCameraView(view);

    deliverFrame(*frontSource);

    auto picture = manager->previewLayer()->latestPixelBuffer();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width(), 8u);
    EXPECT_EQ(manager->previewLayer()->receivedFrameCount(), 1u);
}

// The manager holds no strong reference to its delegate. Once the test drops its own, delegate()
// is null, yet the second frame still gets the full settings sequence and is counted by the output
// before being dropped.
TEST_F(CameraManagerTest, ReleasedDelegateLeavesFramesDroppedAfterTheSettings) {
    manager->setupCameraView(view);
    deliverFrame(*frontSource);

    delegate.reset();
    deliverFrame(*frontSource);

    Calls twice = kFrontFrameSettings;
    twice.insert(twice.end(), kFrontFrameSettings.begin(), kFrontFrameSettings.end());
    EXPECT_EQ(connectionCalls(), twice);
    EXPECT_EQ(manager->delegate(), nullptr);
    EXPECT_EQ(manager->dataOutput()->deliveredFrameCount(), 2u);
}

// A second call changes nothing: no session calls, the same view, layer and video queue, a single
// output, and no sublayer on the new view.
TEST_F(CameraManagerTest, SecondSetupIsIgnored) {
    manager->setupCameraView(view);
    auto firstLayer = manager->previewLayer();
    auto firstQueue = videoQueue();
    auto secondView = UIView::make({0, 0, 100, 100});
    log->clear();

    manager->setupCameraView(secondView);

    EXPECT_EQ(sessionCalls(), Calls{});
    EXPECT_EQ(manager->cameraView(), view);
    EXPECT_EQ(manager->previewLayer(), firstLayer);
    EXPECT_EQ(videoQueue(), firstQueue);
    EXPECT_TRUE(secondView->layer()->sublayers().empty());
    EXPECT_EQ(manager->captureSession()->outputs().size(), 1u);
}

// Dropping the test's reference destroys the manager, so nothing holds it in a cycle. The session
// keeps running with its input, and the output's delegate becomes null, so the next frame reaches
// no one.
TEST_F(CameraManagerTest, ReleasingTheManagerStopsNothingAndLeavesNoCycle) {
    manager->setupCameraView(view);
    auto session = manager->captureSession();
    auto output = manager->dataOutput();
    auto queue = videoQueue();

    // TearDown later skips its session-queue wait because manager is now null.
    manager.reset();
    frontSource->step();
    queue->waitUntilIdle();

    EXPECT_TRUE(weakManager.expired());
    EXPECT_TRUE(session->isRunning());
    EXPECT_EQ(session->inputs().size(), 1u);
    EXPECT_EQ(output->sampleBufferDelegate(), nullptr);
    EXPECT_TRUE(delegate->samples().empty());
}

// A thread steps both sources nonstop while the test thread toggles 20 times, pausing and
// restarting on every fifth round and pumping the main loop each time. An even number of switches
// from front ends on front, and each position the delegate read mid-stream is one a switch can
// leave.
TEST_F(CameraManagerTest, FramesSwitchesAndStartStopFromThreeThreadsTogether) {
    manager->setupCameraView(view);
    std::atomic<bool> done{false};
    std::thread cameras([&] {
        while (!done.load()) {
            frontSource->step();
            backSource->step();
        }
    });

    std::atomic<int> completions{0};
    for (int i = 0; i < 20; ++i) {
        manager->toggleCamera([&] { completions.fetch_add(1); });
        // True for i = 0, 5, 10 and 15: four stop-start pairs.
        if (i % 5 == 0) {
            manager->stopCamera();
            manager->startCamera();
        }
        pumpMainLoop();
    }
    // The session queue is drained first so no switch is in flight when the camera thread stops;
    // videoQueue and then the main loop follow, to collect the last frames and completions.
    manager->sessionQueue()->waitUntilIdle();
    done = true;
    cameras.join();
    videoQueue()->waitUntilIdle();
    pumpMainLoop();

    EXPECT_EQ(completions.load(), 20);
    EXPECT_EQ(manager->cameraPosition(), AVCaptureDevicePosition::front);
    EXPECT_TRUE(manager->isRunning());
    for (auto position : delegate->positions()) {
        EXPECT_TRUE(position == AVCaptureDevicePosition::front || position == AVCaptureDevicePosition::back ||
                    position == AVCaptureDevicePosition::unspecified);
    }
}

namespace {
// Records on which thread it is destroyed.
class ThreadRecordingView : public UIView {
public:
    // Writes 1 on the main thread and 0 elsewhere; the test starts the counter at -1, meaning not
    // yet destroyed.
    ~ThreadRecordingView() override {
        if (destroyedOnMainThread) {
            *destroyedOnMainThread = RunLoop::isMainThread() ? 1 : 0;
        }
    }
    std::atomic<int>* destroyedOnMainThread = nullptr;
};
} // namespace

// Uses the base fixture, so once the test drops the view only this manager holds it. A blocked
// session-queue block delays the switch until the test's manager reference is gone, so the switch
// block drops the last reference on the session queue. The view is still destroyed only when the
// main loop is pumped.
TEST_F(CaptureTest, ManagerReleasedOnTheSessionQueueLetsGoOfItsContainerOnTheMainThread) {
    std::atomic<int> destroyedOnMainThread{-1};
    auto container = UIView::make<ThreadRecordingView>(CGRect(0, 0, 10, 10));
    container->destroyedOnMainThread = &destroyedOnMainThread;
    auto manager = CameraManager::make({});
    manager->setupCameraView(container);
    container.reset();
    auto sessionQueue = manager->sessionQueue();
    std::promise<void> switchMayRun;
    sessionQueue->async([gate = switchMayRun.get_future().share()] { gate.wait(); });
    manager->toggleCamera(nullptr);

    manager.reset(); // the waiting switch now holds the last reference
    switchMayRun.set_value();
    sessionQueue->waitUntilIdle();
    const int beforePump = destroyedOnMainThread.load();
    pumpMainLoop();

    EXPECT_EQ(beforePump, -1);
    EXPECT_EQ(destroyedOnMainThread.load(), 1);
}

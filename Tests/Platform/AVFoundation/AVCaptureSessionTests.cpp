/*
 * Tests the capture session: ordered input and output bookkeeping, when an output gains a
 * connection, running and stopping, nested configuration blocks holding back frames, and the call
 * log. The fixture registers a front camera on an 8×6 source as the only device and builds an
 * input, an output and a recording delegate without adding them, so each test sets its own order.
 * stepFrame makes one frame and waits for "videoQueue", so delivery counts are settled when read.
 */
#include "Platform/AVFoundation/CaptureTestSupport.hpp"
#include "Support/TestClock.hpp"

namespace {
// A session with a front camera on a hand-stepped source and a data output whose
// delegate records the frames on "videoQueue".
class AVCaptureSessionTest : public CaptureTest {
protected:
    // Nothing is added to the session here. Each test decides when, and whether, the input and
    // output join it.
    void SetUp() override {
        CaptureTest::SetUp();
        source = SyntheticFrameSource::make(8, 6);
        front = AVCaptureDevice::makeCamera(AVCaptureDevicePosition::front, source);
        AVCaptureDevice::setDevices({front});
        session = AVCaptureSession::make();
        output = AVCaptureVideoDataOutput::make();
        delegate = std::make_shared<RecordingSampleDelegate>();
        videoQueue = DispatchQueue::make("videoQueue");
        output->setSampleBufferDelegate(delegate, videoQueue);
        input = AVCaptureDeviceInput::make(front);
    }

    // One frame from the source, and whatever it caused on "videoQueue".
    void stepFrame() {
        source->step();
        videoQueue->waitUntilIdle();
    }
    // Counts every sample the delegate has recorded since SetUp, not just the latest step.
    std::size_t framesReceived() const { return delegate->samples().size(); }

    std::shared_ptr<SyntheticFrameSource> source;
    std::shared_ptr<AVCaptureDevice> front;
    std::shared_ptr<AVCaptureSession> session;
    std::shared_ptr<AVCaptureVideoDataOutput> output;
    std::shared_ptr<RecordingSampleDelegate> delegate;
    std::shared_ptr<DispatchQueue> videoQueue;
    std::shared_ptr<AVCaptureDeviceInput> input;
};
} // namespace

TEST_F(AVCaptureSessionTest, NewSessionIsIdleAndEmpty) {
    auto fresh = AVCaptureSession::make();

    EXPECT_FALSE(fresh->isRunning());
    EXPECT_FALSE(fresh->sessionPreset().has_value());
    EXPECT_TRUE(fresh->inputs().empty());
    EXPECT_TRUE(fresh->outputs().empty());
    EXPECT_FALSE(fresh->automaticallyConfiguresCaptureDeviceForWideColor());
}

// inputs() hands back a copy in insertion order. Removing each entry while walking that copy does
// not disturb the walk, and the copy still holds two entries afterwards.
TEST_F(AVCaptureSessionTest, InputsAreAnOrderedSnapshotThatRemovalsDoNotChange) {
    auto metadata = AVCaptureMetadataInput::make();
    session->addInput(input);
    session->addInput(metadata);

    auto walked = session->inputs();
    std::vector<std::shared_ptr<AVCaptureInput>> seen;
    for (const auto& each : walked) {
        seen.push_back(each);
        session->removeInput(each);
    }

    EXPECT_EQ(seen, (std::vector<std::shared_ptr<AVCaptureInput>>{input, metadata}));
    EXPECT_EQ(walked.size(), 2u);
    EXPECT_TRUE(session->inputs().empty());
}

// The handler is installed after the camera input is already added and refuses only the metadata
// input. canAddInput then reports false for null, for the input already present, and for the
// refused one. Calling addInput anyway prints "cannot add the input" and leaves the count at 1.
TEST_F(AVCaptureSessionTest, CanAddInputRefusesMissingDuplicateAndHandlerRefusedInputs) {
    auto metadata = AVCaptureMetadataInput::make();
    session->addInput(input);
    AVCaptureSessionTestApi::setCanAddInputHandler(
        *session, [&](const std::shared_ptr<AVCaptureInput>& candidate) { return candidate != metadata; });

    const bool missing = session->canAddInput(nullptr);
    const bool duplicate = session->canAddInput(input);
    const bool refused = session->canAddInput(metadata);
    testing::internal::CaptureStderr();
    session->addInput(metadata);
    const std::string message = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(missing);
    EXPECT_FALSE(duplicate);
    EXPECT_FALSE(refused);
    EXPECT_EQ(session->inputs().size(), 1u);
    EXPECT_NE(message.find("cannot add the input"), std::string::npos);
}

// A connection exists only while the output and a camera input are both in the session. A metadata
// input alone gives none. The copy taken before removal still shows the single connection, with
// the camera's one port and the output, and removing the camera empties the live list.
TEST_F(AVCaptureSessionTest, OutputHasAConnectionExactlyWhileACameraInputIsPresent) {
    session->addOutput(output);
    const bool emptyBefore = output->connections().empty();

    session->addInput(AVCaptureMetadataInput::make());
    const bool emptyWithMetadataOnly = output->connections().empty();
    session->addInput(input);
    auto connections = output->connections();
    session->removeInput(input);

    EXPECT_TRUE(emptyBefore);
    EXPECT_TRUE(emptyWithMetadataOnly);
    ASSERT_EQ(connections.size(), 1u);
    ASSERT_EQ(connections[0]->inputPorts().size(), 1u);
    EXPECT_EQ(connections[0]->inputPorts()[0]->input(), input);
    EXPECT_EQ(connections[0]->output(), output);
    EXPECT_TRUE(output->connections().empty());
    EXPECT_EQ(output->session(), session);
}

// A running session with no inputs delivers nothing. A sink count of 0 shows no session registered
// on the source.
TEST_F(AVCaptureSessionTest, RunsWithoutInputsAndDeliversNothing) {
    session->addOutput(output);

    session->startRunning();
    stepFrame();

    EXPECT_TRUE(session->isRunning());
    EXPECT_EQ(framesReceived(), 0u);
    EXPECT_EQ(source->sinkCount(), 0u);
}

// The input and output join after startRunning and still deliver. The frame uses the default 4:2:0
// biplanar video-range format, reaches the delegate on "videoQueue", and comes with the output's
// own connection.
TEST_F(AVCaptureSessionTest, InputAndOutputAddedToARunningSessionDeliverFrames) {
    session->startRunning();

    session->addInput(input);
    session->addOutput(output);
    stepFrame();

    ASSERT_EQ(framesReceived(), 1u);
    auto picture = CMSampleBufferGetImageBuffer(delegate->samples()[0]);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixelFormat(), kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange);
    EXPECT_EQ(delegate->queues()[0], "videoQueue");
    EXPECT_EQ(delegate->connections()[0], output->connections()[0]);
}

// The frame stepped while stopped is dropped, not held back. The count goes 1, stays 1, then
// reaches 2 after restarting, while the input and preset survive the stop.
TEST_F(AVCaptureSessionTest, StopKeepsTheConfigurationAndStartResumesFrames) {
    session->addInput(input);
    session->addOutput(output);
    session->setSessionPreset(AVCaptureSessionPresetHigh);
    session->startRunning();
    stepFrame();

    session->stopRunning();
    stepFrame();
    const std::size_t whileStopped = framesReceived();
    session->startRunning();
    stepFrame();

    EXPECT_EQ(whileStopped, 1u);
    EXPECT_EQ(framesReceived(), 2u);
    EXPECT_EQ(session->inputs().size(), 1u);
    EXPECT_EQ(session->sessionPreset(), AVCaptureSessionPresetHigh);
}

// Two begins need two commits. The frames stepped while either block is open are dropped, not
// delivered later: after three steps only the one made after the outermost commit has arrived.
TEST_F(AVCaptureSessionTest, FramesWaitForTheOutermostCommit) {
    session->addInput(input);
    session->addOutput(output);
    session->startRunning();

    session->beginConfiguration();
    session->beginConfiguration();
    stepFrame();
    session->commitConfiguration();
    stepFrame();
    const std::size_t whileConfiguring = framesReceived();
    session->commitConfiguration();
    stepFrame();

    EXPECT_EQ(whileConfiguring, 0u);
    EXPECT_EQ(framesReceived(), 1u);
}

// A frame that carries no picture still reaches the delegate, but its sample has no image buffer.
TEST_F(AVCaptureSessionTest, FrameWithoutAPictureArrivesWithoutImageBuffer) {
    source->setDeliversImages(false);
    session->addInput(input);
    session->addOutput(output);
    session->startRunning();

    stepFrame();

    ASSERT_EQ(framesReceived(), 1u);
    EXPECT_EQ(CMSampleBufferGetImageBuffer(delegate->samples()[0]), nullptr);
}

// Only calls made after recording starts are logged, each with its arguments and the queue it ran
// on. canAddInput and addInput show the device's name. Both startRunning calls are recorded, so
// the count is 2.
TEST_F(AVCaptureSessionTest, CallLogRecordsCallsInOrderWithTheirQueue) {
    auto log = AVCaptureSessionTestApi::callLog(*session);
    log->setRecording(true);
    auto sessionQueue = DispatchQueue::make("Capture Session Queue");

    session->setSessionPreset(AVCaptureSessionPresetHigh);
    session->addOutput(output);
    // These calls run synchronously on a labelled queue, so entry 2 (beginConfiguration) carries
    // that queue's label, while entry 6 (the first startRunning) carries the main queue's label.
    sessionQueue->sync([&] {
        session->beginConfiguration();
        if (session->canAddInput(input)) {
            session->addInput(input);
        }
        session->commitConfiguration();
    });
    session->startRunning();
    session->startRunning();
    // The orientation is logged as its raw number, and entry 8 is filed under the object
    // "connection" rather than the session.
    output->connections()[0]->setVideoOrientation(AVCaptureVideoOrientation::portrait);

    const std::vector<std::string> expected = {
        "setSessionPreset(AVCaptureSessionPresetHigh)",
        "addOutput(AVCaptureVideoDataOutput)",
        "beginConfiguration",
        "canAddInput(Front Camera)",
        "addInput(Front Camera)",
        "commitConfiguration",
        "startRunning",
        "startRunning",
        "setVideoOrientation(1)",
    };
    EXPECT_EQ(log->calls(), expected);
    EXPECT_EQ(log->count("startRunning"), 2u);
    auto entries = log->entries();
    EXPECT_EQ(entries[2].queue, "Capture Session Queue");
    EXPECT_EQ(entries[6].queue, DispatchQueue::main()->label());
    EXPECT_EQ(entries[8].object, "connection");
}

// Releasing the last reference to the session detaches it from the source, and the sink count
// drops from 1 to 0. A step with no sinks still returns true.
TEST_F(AVCaptureSessionTest, ReleasedSessionLetsGoOfItsCameras) {
    session->addInput(input);
    session->startRunning();
    const std::size_t sinksWhileRunning = source->sinkCount();

    session.reset();

    EXPECT_EQ(sinksWhileRunning, 1u);
    EXPECT_EQ(source->sinkCount(), 0u);
    EXPECT_TRUE(source->step()); // nobody listens; nothing breaks
}

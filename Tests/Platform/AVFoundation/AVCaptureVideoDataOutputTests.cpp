/*
 * Drives a video data output from a synthetic 8 x 6 front camera and checks what its delegate
 * receives. The fixture wires the source, a camera input, the output, a recording delegate and a
 * "videoQueue" into a running session. Each test then steps the source by hand and waits for the
 * queue to go idle before it reads the delegate's records and the output's counters. The tests
 * cover dropping frames while the delegate is busy, queuing them when late-frame discarding is
 * off, one-at-a-time delivery from another thread, what the output keeps alive, and delivery
 * through a connection the test makes itself.
 */
#include "Platform/AVFoundation/CaptureTestSupport.hpp"
#include "Support/TestClock.hpp"

#include <thread>

namespace {
class AVCaptureVideoDataOutputTest : public CaptureTest {
protected:
    // The delegate and queue are set on the output, and the input and output join the session,
    // before startRunning, so any step in a test already has a path to the delegate.
    void SetUp() override {
        CaptureTest::SetUp();
        source = SyntheticFrameSource::make(8, 6);
        auto front = AVCaptureDevice::makeCamera(AVCaptureDevicePosition::front, source);
        session = AVCaptureSession::make();
        output = AVCaptureVideoDataOutput::make();
        delegate = std::make_shared<RecordingSampleDelegate>();
        videoQueue = DispatchQueue::make("videoQueue");
        output->setSampleBufferDelegate(delegate, videoQueue);
        session->addInput(AVCaptureDeviceInput::make(front));
        session->addOutput(output);
        session->startRunning();
    }

    std::shared_ptr<SyntheticFrameSource> source;
    std::shared_ptr<AVCaptureSession> session;
    std::shared_ptr<AVCaptureVideoDataOutput> output;
    std::shared_ptr<RecordingSampleDelegate> delegate;
    std::shared_ptr<DispatchQueue> videoQueue;
};
} // namespace

TEST_F(AVCaptureVideoDataOutputTest, FrameArrivingWhileTheDelegateIsBusyIsDropped) {
    delegate->hold();
    source->step();
    // Frame 0 must be inside the held callback before frames 1 and 2 arrive, or they might not
    // find the delegate busy.
    ASSERT_TRUE(delegate->waitUntilInside());

    // While the delegate is held, frames 1 and 2 are dropped. After the release and an idle queue,
    // frame 3 finds the delegate free, so sequence numbers 0 and 3 are delivered and two frames
    // are dropped.
    source->step();
    source->step();
    delegate->release();
    videoQueue->waitUntilIdle();
    source->step();
    videoQueue->waitUntilIdle();

    auto samples = delegate->samples();
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0]->sequenceNumber(), 0u);
    EXPECT_EQ(samples[1]->sequenceNumber(), 3u);
    EXPECT_EQ(output->deliveredFrameCount(), 2u);
    EXPECT_EQ(output->droppedFrameCount(), 2u);
}

TEST_F(AVCaptureVideoDataOutputTest, WithoutLateFrameDiscardingFramesWaitTheirTurn) {
    // These are the same three steps as above, but frames 1 and 2 wait for the delegate instead of
    // being dropped. A maximumInside of 1 shows the waiting frames still ran one after another.
    output->setAlwaysDiscardsLateVideoFrames(false);
    delegate->hold();
    source->step();
    ASSERT_TRUE(delegate->waitUntilInside());

    source->step();
    source->step();
    delegate->release();
    videoQueue->waitUntilIdle();

    EXPECT_EQ(delegate->samples().size(), 3u);
    EXPECT_EQ(output->droppedFrameCount(), 0u);
    EXPECT_EQ(delegate->maximumInside(), 1);
}

TEST_F(AVCaptureVideoDataOutputTest, FramesFromAnotherThreadReachTheDelegateOneAtATime) {
    std::thread camera([&] {
        for (int i = 0; i < 200; ++i) {
            source->step();
        }
    });
    camera.join();
    videoQueue->waitUntilIdle();

    auto queues = delegate->queues();
    EXPECT_EQ(delegate->maximumInside(), 1);
    // Each of the 200 frames is counted once, as delivered or as dropped. The non-empty check
    // keeps the queue-label count from passing when there were no callbacks at all.
    EXPECT_EQ(output->deliveredFrameCount() + output->droppedFrameCount(), 200u);
    EXPECT_FALSE(queues.empty());
    EXPECT_EQ(std::count(queues.begin(), queues.end(), "videoQueue"), std::ptrdiff_t(queues.size()));
}

TEST_F(AVCaptureVideoDataOutputTest, HoldsTheQueueButNotTheDelegate) {
    std::weak_ptr<DispatchQueue> weakQueue = videoQueue;
    std::weak_ptr<RecordingSampleDelegate> weakDelegate = delegate;
    auto queue = videoQueue;
    // Dropping the fixture's own references leaves the output as the only other possible owner of
    // the queue, and later of the delegate.
    videoQueue.reset();

    delegate.reset();
    source->step();
    queue->waitUntilIdle();
    queue.reset();

    EXPECT_TRUE(weakDelegate.expired());
    // The queue outlives its last test reference, so the output holds it. The delegate does not
    // outlive its last reference, and the frame stepped after its loss reaches no one.
    EXPECT_FALSE(weakQueue.expired());
    EXPECT_EQ(output->sampleBufferDelegate(), nullptr);
    EXPECT_EQ(output->deliveredFrameCount(), 0u);
}

TEST_F(AVCaptureVideoDataOutputTest, DeliverCarriesAFrameThroughAConnectionOfOurOwn) {
    // An empty port list gives a connection that belongs to no session input. deliver still hands
    // the sample and this connection to the delegate on the queue.
    auto portless = AVCaptureConnection::make({}, output);
    auto sample = CMSampleBuffer::make(CVPixelBuffer::make(4, 4));

    const bool accepted = output->deliver(sample, portless);
    videoQueue->waitUntilIdle();

    EXPECT_TRUE(accepted);
    ASSERT_EQ(delegate->samples().size(), 1u);
    EXPECT_EQ(delegate->samples()[0], sample);
    EXPECT_EQ(delegate->connections()[0], portless);
    EXPECT_TRUE(portless->inputPorts().empty());
    EXPECT_EQ(AVCaptureConnectionTestApi::callLog(*portless), AVCaptureSessionTestApi::callLog(*session));
}

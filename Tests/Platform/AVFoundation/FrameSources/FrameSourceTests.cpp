/*
 * Drives a SyntheticFrameSource by hand or in real time and checks what a RecordingSession's
 * delegate receives. A source that fails mid-run must be reported once on standard error while the
 * session keeps running. A generator's one-channel pictures must arrive as three-channel colour at
 * the generator's own size. Real-time frames must be delivered on the queue labelled videoQueue.
 * Counts are read only after the video queue has gone idle.
 */
#include "Platform/AVFoundation/CaptureTestSupport.hpp"
#include "Support/TestClock.hpp"

namespace {
class FrameSourceTest : public CaptureTest {};
} // namespace

TEST_F(FrameSourceTest, CameraThatStopsMidRunLeavesTheSessionRunningWithoutFrames) {
    auto source = SyntheticFrameSource::make(8, 6);
    RecordingSession recording(source);
    auto& [session, output, delegate, videoQueue] = recording;
    // One good step before the failure gives the single sample expected while the source is
    // broken.
    source->step();

    testing::internal::CaptureStderr();
    source->setFailing(true);
    source->step();
    // Two failing steps, yet the message must appear only once.
    source->step();
    const std::string message = testing::internal::GetCapturedStderr();
    videoQueue->waitUntilIdle();
    const std::size_t whileBroken = delegate->samples().size();
    source->setFailing(false);
    source->step();
    videoQueue->waitUntilIdle();

    EXPECT_EQ(whileBroken, 1u);
    EXPECT_TRUE(session->isRunning());
    EXPECT_NE(message.find("stopped delivering frames"), std::string::npos);
    // find and rfind give the same position only when the phrase occurs exactly once.
    EXPECT_EQ(message.find("stopped delivering frames"), message.rfind("stopped delivering frames")); // once
    EXPECT_EQ(delegate->samples().size(), 2u);
}

TEST_F(FrameSourceTest, GreyAndGeneratedPicturesReachSessionsAsColourPictures) {
    auto source = SyntheticFrameSource::make(4, 4);
    source->setGenerator(
        [](std::uint64_t index) { return cv::Mat(2, 6, CV_8UC1, cv::Scalar(double(index))); });

    auto frames = collectFrames(*source, 2);

    ASSERT_EQ(frames.size(), 2u);
    // The second frame was generated from index 1, so its 2x6 grey fill of 1 must come out 6 wide
    // and 2 high, with 1 in the first channel.
    EXPECT_EQ(frames[1].image.type(), CV_8UC3);
    EXPECT_EQ(frames[1].image.size(), cv::Size(6, 2));
    EXPECT_EQ(frames[1].image.at<cv::Vec3b>(0, 0)[0], 1);
}

TEST_F(FrameSourceTest, RealTimeSourceDeliversFromItsOwnThread) {
    auto source = SyntheticFrameSource::make(8, 6, 120.0);
    RecordingSession recording(source);
    auto& [session, output, delegate, videoQueue] = recording;

    source->startRealTime();
    const bool arrived = delegate->waitForSamples(3);
    session->stopRunning();
    source->stopRealTime();

    EXPECT_TRUE(arrived);
    EXPECT_FALSE(source->isRealTime());
    EXPECT_EQ(delegate->queues().front(), "videoQueue");
}

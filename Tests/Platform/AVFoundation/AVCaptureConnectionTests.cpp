/*
 * Tests the connection between a camera input and a video data output: how orientation and
 * mirroring reshape delivered pictures, when a setting takes effect, how support flags and
 * automatic mirroring gate the settings, and what odd sizes and other pixel formats come out as.
 * Each test works on the running session that useCamera builds, changes settings on its single
 * connection, then calls nextPicture once per frame it needs. nextPicture steps the shared
 * synthetic source and waits for the video queue, so the delegate's newest sample is the frame
 * just made. Pictures are read back as grids of pixel numbers, so any turn or flip shows up as a
 * rearranged grid.
 */
#include "Platform/AVFoundation/CaptureTestSupport.hpp"
#include "Support/TestClock.hpp"

namespace {
using Grid = std::vector<std::vector<int>>;

// A running session whose camera shows `numberedPicture(4, 2)` (upright in portrait,
// like a file or a desktop webcam):
//     0 1 2 3
//     4 5 6 7
class AVCaptureConnectionTest : public CaptureTest {
protected:
    // The source must exist before useCamera, because the device configuration captures it. A back
    // camera is used so that automatic mirroring leaves the picture unflipped.
    void SetUp() override {
        CaptureTest::SetUp();
        source = SyntheticFrameSource::make(4, 2);
        source->setImage(numberedPicture(4, 2));
        useCamera(AVCaptureDevicePosition::back);
    }

    // Replaces the session, output, delegate, queue and connection on every call, so a second call
    // drops the earlier connection and its recorded samples while keeping the same source. The
    // delegate is set before the output joins the session, and the session is started before the
    // connection is read. Capabilities stay at their defaults unless a test passes flags, as the
    // unsupported-settings test does.
    void useCamera(AVCaptureDevicePosition position,
                   AVCaptureDevice::ConnectionCapabilities capabilities = {}) {
        AVCaptureDevice::Configuration configuration;
        configuration.position = position;
        configuration.frameSource = source;
        configuration.connectionCapabilities = capabilities;
        session = AVCaptureSession::make();
        output = AVCaptureVideoDataOutput::make();
        delegate = std::make_shared<RecordingSampleDelegate>();
        videoQueue = DispatchQueue::make("videoQueue");
        output->setSampleBufferDelegate(delegate, videoQueue);
        session->addInput(AVCaptureDeviceInput::make(AVCaptureDevice::make(configuration)));
        session->addOutput(output);
        session->startRunning();
        connection = output->connections()[0];
    }

    // Produces exactly one frame. Waiting for the video queue to go idle guarantees the delegate
    // has recorded it before the newest sample is read.
    CVPixelBufferRef nextPicture() {
        source->step();
        videoQueue->waitUntilIdle();
        return CMSampleBufferGetImageBuffer(delegate->samples().back());
    }

    std::shared_ptr<SyntheticFrameSource> source;
    std::shared_ptr<AVCaptureSession> session;
    std::shared_ptr<AVCaptureVideoDataOutput> output;
    std::shared_ptr<RecordingSampleDelegate> delegate;
    std::shared_ptr<DispatchQueue> videoQueue;
    std::shared_ptr<AVCaptureConnection> connection;
};

// `name` serves as the test-name suffix and as the text gtest prints for a case.
struct ShapeCase {
    const char* name;
    AVCaptureVideoOrientation orientation;
    bool mirrored;
    Grid expected;
};

// gtest picks up this overload, so a failing case is reported by its name instead of as the raw
// bytes of the struct.
void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.name;
}

class DeliveredPictureShape : public AVCaptureConnectionTest,
                              public testing::WithParamInterface<ShapeCase> {};
} // namespace

// Automatic mirroring is switched off first because, while it is on, setVideoMirrored is refused
// (see AutomaticMirroringMirrorsTheFrontCameraOnly).
TEST_P(DeliveredPictureShape, IsTurnedToTheOrientationThenMirrored) {
    const auto& c = GetParam();
    connection->setVideoOrientation(c.orientation);
    connection->setAutomaticallyAdjustsVideoMirroring(false);
    connection->setVideoMirrored(c.mirrored);

    auto picture = nextPicture();

    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(pixelNumbers(picture), c.expected);
}

// Worked from the 4-wide, 2-high source 0 1 2 3 / 4 5 6 7. LandscapeLeft is a clockwise quarter
// turn into 2 wide by 4 high, so the first row reads 4 then 0. LandscapeRight turns the other way,
// UpsideDown is a half turn, and mirroring reverses each row after the turn, so
// LandscapeLeftMirrored gives 0 4. Raw value 9 is not a known orientation and leaves the picture
// as in portrait. The lambda names each instance after its case, so names must stay valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    AVCaptureConnection, DeliveredPictureShape,
    testing::Values(
        ShapeCase{"Portrait", AVCaptureVideoOrientation::portrait, false, {{0, 1, 2, 3}, {4, 5, 6, 7}}},
        ShapeCase{"LandscapeLeft",
                  AVCaptureVideoOrientation::landscapeLeft,
                  false,
                  {{4, 0}, {5, 1}, {6, 2}, {7, 3}}},
        ShapeCase{
            "UpsideDown", AVCaptureVideoOrientation::portraitUpsideDown, false, {{7, 6, 5, 4}, {3, 2, 1, 0}}},
        ShapeCase{"LandscapeRight",
                  AVCaptureVideoOrientation::landscapeRight,
                  false,
                  {{3, 7}, {2, 6}, {1, 5}, {0, 4}}},
        ShapeCase{
            "PortraitMirrored", AVCaptureVideoOrientation::portrait, true, {{3, 2, 1, 0}, {7, 6, 5, 4}}},
        ShapeCase{"LandscapeLeftMirrored",
                  AVCaptureVideoOrientation::landscapeLeft,
                  true,
                  {{0, 4}, {1, 5}, {2, 6}, {3, 7}}},
        ShapeCase{"UnknownOrientation", AVCaptureVideoOrientation(9), false, {{0, 1, 2, 3}, {4, 5, 6, 7}}}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

// The first frame is taken before the change and stays 4×2 with unchanged numbers. Only the frame
// after it comes out turned, with width and height swapped to 2×4.
TEST_F(AVCaptureConnectionTest, SettingsActOnTheFramesThatFollowOnly) {
    auto first = nextPicture();

    connection->setVideoOrientation(AVCaptureVideoOrientation::landscapeLeft);
    auto second = nextPicture();

    EXPECT_EQ(first->width(), 4u);
    EXPECT_EQ(first->height(), 2u);
    EXPECT_EQ(pixelNumbers(first), (Grid{{0, 1, 2, 3}, {4, 5, 6, 7}}));
    EXPECT_EQ(second->width(), 2u);
    EXPECT_EQ(second->height(), 4u);
}

// useCamera runs again because SetUp already built the device before the native orientation was
// set. The connection then starts out reporting landscapeRight and delivers the picture unturned.
// Asking for portrait turns it by the same clockwise quarter turn that LandscapeLeft gives on a
// portrait-native source.
TEST_F(AVCaptureConnectionTest, OrientationIsRelativeToTheOrientationTheSourceIsUprightIn) {
    // A phone sensor: its pictures are upright with the device in landscape right,
    // and a data output delivers them that way until told otherwise.
    source->setNativeOrientation(AVCaptureVideoOrientation::landscapeRight);
    useCamera(AVCaptureDevicePosition::back);
    const auto initial = connection->videoOrientation();
    auto unturned = nextPicture();

    connection->setVideoOrientation(AVCaptureVideoOrientation::portrait);
    auto portrait = nextPicture();

    EXPECT_EQ(initial, AVCaptureVideoOrientation::landscapeRight);
    EXPECT_EQ(pixelNumbers(unturned), (Grid{{0, 1, 2, 3}, {4, 5, 6, 7}}));
    EXPECT_EQ(pixelNumbers(portrait), (Grid{{4, 0}, {5, 1}, {6, 2}, {7, 3}}));
}

// With automatic adjustment left on, the back camera is not mirrored and the front camera is. The
// front picture's rows are reversed.
TEST_F(AVCaptureConnectionTest, AutomaticMirroringMirrorsTheFrontCameraOnly) {
    const bool backMirrored = connection->isVideoMirrored();
    auto backPicture = nextPicture();
    // Rebuilds the session around a front camera, so `connection` now refers to the new connection
    // while backPicture is kept from the old one.
    useCamera(AVCaptureDevicePosition::front);

    const bool frontMirrored = connection->isVideoMirrored();
    auto frontPicture = nextPicture();
    // stderr is captured only around the refused call, so the message checked below can only come
    // from it.
    testing::internal::CaptureStderr();
    connection->setVideoMirrored(false);
    const std::string refusal = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(connection->automaticallyAdjustsVideoMirroring());
    EXPECT_FALSE(backMirrored);
    EXPECT_TRUE(frontMirrored);
    EXPECT_EQ(pixelNumbers(backPicture), (Grid{{0, 1, 2, 3}, {4, 5, 6, 7}}));
    EXPECT_EQ(pixelNumbers(frontPicture), (Grid{{3, 2, 1, 0}, {7, 6, 5, 4}}));
    EXPECT_TRUE(connection->isVideoMirrored());
    EXPECT_NE(refusal.find("automaticallyAdjustsVideoMirroring"), std::string::npos);
}

// All three capability flags are false. Recording starts after useCamera, so the count of four
// covers exactly the four connection setters below. Each setter is logged even though it changes
// nothing: the picture stays unturned and unflipped, and stabilization stays off.
TEST_F(AVCaptureConnectionTest, UnsupportedSettingsAreRecordedButChangeNothing) {
    useCamera(AVCaptureDevicePosition::front, {false, false, false});
    auto log = AVCaptureSessionTestApi::callLog(*session);
    log->setRecording(true);

    // Any messages the refused setters write are captured here and dropped, keeping the test
    // output quiet.
    testing::internal::CaptureStderr();
    connection->setVideoOrientation(AVCaptureVideoOrientation::landscapeLeft);
    connection->setPreferredVideoStabilizationMode(AVCaptureVideoStabilizationMode::standard);
    connection->setAutomaticallyAdjustsVideoMirroring(false);
    connection->setVideoMirrored(true);
    testing::internal::GetCapturedStderr();
    auto picture = nextPicture();

    EXPECT_FALSE(connection->isVideoOrientationSupported());
    EXPECT_FALSE(connection->isVideoStabilizationSupported());
    EXPECT_FALSE(connection->isVideoMirroringSupported());
    EXPECT_EQ(connection->activeVideoStabilizationMode(), AVCaptureVideoStabilizationMode::off);
    EXPECT_EQ(pixelNumbers(picture), (Grid{{0, 1, 2, 3}, {4, 5, 6, 7}}));
    EXPECT_EQ(log->calls("connection").size(), 4u);
}

// The preferred mode set while unsupported is kept, not discarded. Active reads off until support
// returns, then standard without the preference being set again.
TEST_F(AVCaptureConnectionTest, SupportCanBeTurnedOffOnALiveConnection) {
    AVCaptureConnectionTestApi::setVideoStabilizationSupported(*connection, false);
    connection->setPreferredVideoStabilizationMode(AVCaptureVideoStabilizationMode::standard);
    const auto whileUnsupported = connection->activeVideoStabilizationMode();

    AVCaptureConnectionTestApi::setVideoStabilizationSupported(*connection, true);

    EXPECT_EQ(whileUnsupported, AVCaptureVideoStabilizationMode::off);
    EXPECT_EQ(connection->activeVideoStabilizationMode(), AVCaptureVideoStabilizationMode::standard);
}

// cv::Scalar takes BGR order, so (0,0,255) is red on columns 0–1 and (255,0,0) is blue on columns
// 2–3. In YCbCr, red gives a high Cr and blue a high Cb. After mirroring, pixel 0 must read blue
// (Cb > 200, Cr < 128) and pixel 3 red. chromaAt's pair is taken as (Cb, Cr).
TEST_F(AVCaptureConnectionTest, MirroringMovesTheColoursToo) {
    cv::Mat halves(4, 4, CV_8UC3, cv::Scalar(0, 0, 255));      // red left
    halves(cv::Rect(2, 0, 2, 4)).setTo(cv::Scalar(255, 0, 0)); // blue right
    source->setImage(halves);
    auto plain = nextPicture();
    // Automatic mirroring is turned off only after the plain frame, and before the mirroring
    // request so that request is not refused.
    connection->setAutomaticallyAdjustsVideoMirroring(false);

    connection->setVideoMirrored(true);
    auto mirrored = nextPicture();

    auto [plainLeftCb, plainLeftCr] = chromaAt(plain, 0, 0);
    auto [leftCb, leftCr] = chromaAt(mirrored, 0, 0);
    auto [rightCb, rightCr] = chromaAt(mirrored, 3, 0);
    EXPECT_GT(plainLeftCr, 200);
    EXPECT_GT(leftCb, 200);
    EXPECT_LT(leftCr, 128);
    EXPECT_GT(rightCr, 200);
    EXPECT_LT(rightCb, 128);
    (void)plainLeftCb;
}

// The default biplanar 4:2:0 format has a chroma plane half the size, rounded up: (5+1)/2 = 3 wide
// and (3+1)/2 = 2 high. Corner pixel (4,2) then falls in chroma sample (2,1), which exists only
// because of that rounding. White in video range is luma 235 with neutral chroma 128.
TEST_F(AVCaptureConnectionTest, OddSizedPicturesConvertWhole) {
    source->setImage(cv::Mat(3, 5, CV_8UC3, cv::Scalar(255, 255, 255)));

    auto picture = nextPicture();

    ASSERT_EQ(picture->width(), 5u);
    ASSERT_EQ(picture->height(), 3u);
    EXPECT_EQ(picture->widthOfPlane(1), 3u);
    EXPECT_EQ(picture->heightOfPlane(1), 2u);
    EXPECT_EQ(lumaAt(picture, 4, 2), 235);
    EXPECT_EQ(chromaAt(picture, 4, 2), std::make_pair(128, 128));
}

// In BGRA each pixel takes 4 bytes, so byte 12 (4 × 3) is pixel 3's first byte, its blue byte. The
// expected value is 30 + 25 × 3 = 105.
TEST_F(AVCaptureConnectionTest, OutputMayAskForAnotherPixelFormat) {
    output->setPixelFormatType(kCVPixelFormatType_32BGRA);

    auto picture = nextPicture();

    ASSERT_EQ(picture->pixelFormat(), kCVPixelFormatType_32BGRA);
    EXPECT_EQ(picture->baseAddress()[4 * 3], 30 + 25 * 3); // pixel 3, blue byte
}

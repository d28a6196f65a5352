/*
 * Checks a preview layer's empty state without a session, how it keeps the newest frame of a
 * running session turned and mirrored, and that it sits in a layer tree like any other layer.
 */
#include "Platform/AVFoundation/CaptureTestSupport.hpp"
#include "Support/TestClock.hpp"

namespace {
class AVCaptureVideoPreviewLayerTest : public CaptureTest {};
} // namespace

TEST_F(AVCaptureVideoPreviewLayerTest, LayerWithoutSessionShowsNothing) {
    auto layer = AVCaptureVideoPreviewLayer::make();

    EXPECT_EQ(layer->session(), nullptr);
    EXPECT_EQ(layer->connection(), nullptr);
    EXPECT_EQ(layer->latestPixelBuffer(), nullptr);
    EXPECT_EQ(layer->videoGravity(), AVLayerVideoGravityResizeAspect);
}

TEST_F(AVCaptureVideoPreviewLayerTest, KeepsTheLatestPictureUprightAndMirroredForTheFrontCamera) {
    auto source = SyntheticFrameSource::make(4, 2);
    source->setImage(numberedPicture(4, 2));
    // The 4 x 2 numbered picture is 0 1 2 3 over 4 5 6 7. A quarter turn clockwise gives rows
    // {4,0}, {5,1}, {6,2}, {7,3}, and the front camera's mirror swaps each pair, which gives the
    // expected numbers below.
    source->setNativeOrientation(AVCaptureVideoOrientation::landscapeRight);
    auto session = AVCaptureSession::make();
    session->addInput(
        AVCaptureDeviceInput::make(AVCaptureDevice::makeCamera(AVCaptureDevicePosition::front, source)));
    auto layer = AVCaptureVideoPreviewLayer::make(session);
    session->startRunning();

    source->step();
    auto first = layer->latestPixelBuffer();
    source->step();

    EXPECT_EQ(layer->receivedFrameCount(), 2u);
    ASSERT_NE(layer->latestPixelBuffer(), nullptr);
    // A new frame replaces the stored buffer rather than being written into the first one.
    EXPECT_NE(layer->latestPixelBuffer(), first);
    // Turned upright for portrait, then mirrored like a front camera's preview.
    EXPECT_EQ(pixelNumbers(layer->latestPixelBuffer()),
              (std::vector<std::vector<int>>{{0, 4}, {1, 5}, {2, 6}, {3, 7}}));
    EXPECT_EQ(layer->connection()->videoPreviewLayer(), layer);
    // The preview connection ends at the layer, so it has no data output.
    EXPECT_EQ(layer->connection()->output(), nullptr);
}

TEST_F(AVCaptureVideoPreviewLayerTest, IsALayerThatAViewsLayerCanHold) {
    auto session = AVCaptureSession::make();
    auto layer = AVCaptureVideoPreviewLayer::make(session);
    auto parent = CALayer::make();
    parent->setFrame({0, 0, 390, 844});

    parent->addSublayer(layer);
    // The parent's bounds start at the origin, so the layer's frame comes out equal to the
    // parent's frame.
    layer->setFrame(parent->bounds());
    layer->setVideoGravity(AVLayerVideoGravityResizeAspectFill);

    ASSERT_EQ(parent->sublayers().size(), 1u);
    EXPECT_EQ(parent->sublayers().back(), layer);
    EXPECT_EQ(layer->frame(), CGRect(0, 0, 390, 844));
    EXPECT_EQ(layer->videoGravity(), AVLayerVideoGravityResizeAspectFill);
    EXPECT_EQ(layer->session(), session);
}

/*
 * Checks two things about the preview layer. A layer placed in a window's view tree is drawn by
 * the renderer with the session's latest picture under aspect fill, mirrored for the front camera.
 * pictureRect places a picture of a given size according to each gravity.
 */
#include "Platform/AVFoundation/CaptureTestSupport.hpp"

#include <UIKit/Rendering/Renderer.hpp>
#include <UIKit/UIView.hpp>
#include <UIKit/UIWindow.hpp>

#include <cstdlib>

namespace {
class PreviewLayerDrawingTest : public CaptureTest {};

// The 12-per-channel allowance lets colour conversion and scaling shift values slightly, but the
// pixel must still be fully opaque.
bool near(const CGImage::Pixel& pixel, int r, int g, int b) {
    return std::abs(pixel.r - r) <= 12 && std::abs(pixel.g - g) <= 12 && std::abs(pixel.b - b) <= 12 &&
           pixel.a == 255;
}

TEST_F(PreviewLayerDrawingTest, WindowShowsTheLatestPictureFillingTheLayerMirroredForTheFrontCamera) {
    // Left half red, right half blue (BGR), portrait like a phone camera's picture.
    cv::Mat picture(40, 20, CV_8UC3, cv::Scalar(0, 0, 255));
    picture(cv::Rect(10, 0, 10, 40)).setTo(cv::Scalar(255, 0, 0));
    auto source = SyntheticFrameSource::make(20, 40);
    source->setImage(picture);
    auto session = AVCaptureSession::make();
    session->addInput(
        AVCaptureDeviceInput::make(AVCaptureDevice::makeCamera(AVCaptureDevicePosition::front, source)));
    auto window = UIWindow::make({10, 10}, 1);
    auto container = UIView::make(CGRect(0, 0, 10, 10));
    window->addSubview(container);
    auto layer = AVCaptureVideoPreviewLayer::make(session);
    container->layer()->addSublayer(layer);
    layer->setFrame(container->layer()->bounds());
    layer->setVideoGravity(AVLayerVideoGravityResizeAspectFill);
    session->startRunning();

    // The 20 x 40 picture in the 10 x 10 layer is scaled by max(10/20, 10/40) = 0.5 to 10 x 20. It
    // fills the width and loses 5 rows above and below. Mirrored, columns 0 to 4 show blue and 5
    // to 9 show red, right up to rows 0 and 9.
    source->step();
    auto image = Renderer::render(*window);

    ASSERT_NE(image, nullptr);
    // Mirrored: blue on the left, red on the right; the fill crops top and bottom.
    EXPECT_TRUE(near(image->pixel(2, 5), 0, 0, 255));
    EXPECT_TRUE(near(image->pixel(7, 5), 255, 0, 0));
    EXPECT_TRUE(near(image->pixel(2, 0), 0, 0, 255));
    EXPECT_TRUE(near(image->pixel(7, 9), 255, 0, 0));
}

TEST_F(PreviewLayerDrawingTest, PictureRectFollowsTheGravity) {
    const CGRect bounds{0, 0, 100, 100};
    const CGSize picture{50, 100};

    // For a 50 x 100 picture in 100 x 100 bounds: fill scales by 2 to 100 x 200, centred at y =
    // -50. Aspect scales by 1 and centres at x = 25. Resize stretches the picture to the bounds.
    EXPECT_EQ(AVCaptureVideoPreviewLayer::pictureRect(bounds, picture, AVLayerVideoGravityResizeAspectFill),
              CGRect(0, -50, 100, 200));
    EXPECT_EQ(AVCaptureVideoPreviewLayer::pictureRect(bounds, picture, AVLayerVideoGravityResizeAspect),
              CGRect(25, 0, 50, 100));
    EXPECT_EQ(AVCaptureVideoPreviewLayer::pictureRect(bounds, picture, AVLayerVideoGravityResize), bounds);
}
} // namespace

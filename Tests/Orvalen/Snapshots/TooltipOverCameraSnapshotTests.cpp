// The camera screen as a person sees it once the tooltip has faded in: a camera picture
// filling the screen, dimmed, the shutter lifted above the dimming and the bubble with
// the screen's own message pointing at it. Written to PNG for a person to look at.

#include "Orvalen/Support/HostFonts.hpp"

#include "Orvalen/Extentions/UIView+Ext.hpp"
#include "Orvalen/Helpers/Global.hpp"
#include "Orvalen/Helpers/UIHelper.hpp"
#include "Orvalen/Views/Tooltips/TooltipView.hpp"
#include "Orvalen/Views/UIButton/CameraCaptureButtonView.hpp"
#include "Platform/UIKit/Support/PixelTesting.hpp"
#include "Support/TestClock.hpp"

#include <AVFoundation/AVFoundation.hpp>
#include <AVFoundation/FrameSources/SyntheticFrameSource.hpp>
#include <UIKit/Rendering/Renderer.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <string>

namespace {
// Points per pixel of the render. pixelAt and the pixel checks multiply point coordinates by it.
constexpr CGFloat kScale = 3;

// A real photo fitted into a portrait camera picture.
cv::Mat cameraPicture() {
    // Produces a 480 x 640 portrait picture from the photo, scaled to cover that size and cropped
    // around the centre.
    cv::Mat photo =
        cv::imread(std::string(ORVALEN_TEST_DATA_DIR) + "/faces/grace_hopper.jpg", cv::IMREAD_COLOR);
    EXPECT_FALSE(photo.empty());
    cv::Mat picture(640, 480, CV_8UC3, cv::Scalar(40, 40, 40));
    // The larger ratio makes the photo cover both sides. For example, a 512 x 600 photo gives
    // max(0.9375, 1.0667), is resized to about 546 x 640 and is cropped 33 pixels in from the
    // left.
    const double scale = std::max(480.0 / photo.cols, 640.0 / photo.rows);
    cv::Mat filled;
    cv::resize(photo, filled, {}, scale, scale, cv::INTER_AREA);
    filled(cv::Rect((filled.cols - 480) / 2, (filled.rows - 640) / 2, 480, 640)).copyTo(picture);
    return picture;
}

// Truncates point × scale to a pixel index, so a point names the top-left pixel of its 3 x 3
// block.
CGImage::Pixel pixelAt(const CGImage& image, CGPoint point) {
    return image.pixel(std::size_t(point.x * kScale), std::size_t(point.y * kScale));
}

// Rounds each 0–1 channel to the nearest 0–255 value. For example, 0.2549 × 255 + 0.5 truncates to
// 65.
CGImage::Pixel pixelOf(const UIColor& color) {
    CGColor c = color.CGColor();
    return rgba(int(c.red * 255 + 0.5), int(c.green * 255 + 0.5), int(c.blue * 255 + 0.5));
}

// Resets the capture device stub before and after each test, and registers fonts before any text
// is built.
class TooltipOverCameraSnapshot : public testing::Test {
protected:
    void SetUp() override {
        AVCaptureDevice::resetToDefaults();
        registerHostFonts();
    }
    void TearDown() override { AVCaptureDevice::resetToDefaults(); }
};
} // namespace

TEST_F(TooltipOverCameraSnapshot, AReadableBubbleOverTheDimmedPreviewPointsAtTheShutter) {
    // The synthetic source supplies the picture as the front camera's frames.
    auto source = SyntheticFrameSource::make(480, 640);
    source->setImage(cameraPicture());
    auto session = AVCaptureSession::make();
    session->addInput(
        AVCaptureDeviceInput::make(AVCaptureDevice::makeCamera(AVCaptureDevicePosition::front, source)));
    auto window = UIWindow::make({390, 844}, kScale);
    auto root = UIView::make({0, 0, 390, 844});
    root->setBackgroundColor(UIColor::whiteColor());
    window->addSubview(root);
    auto preview = UIView::make({0, 0, 390, 844});
    root->addSubview(preview);
    auto previewLayer = AVCaptureVideoPreviewLayer::make(session);
    // Aspect fill scales 480 x 640 by max(390/480, 844/640) = 1.31875 to about 633 x 844, then
    // crops the sides so the picture fills the screen.
    previewLayer->setVideoGravity(AVLayerVideoGravityResizeAspectFill);
    previewLayer->setFrame(preview->layer()->bounds());
    preview->layer()->addSublayer(previewLayer);
    auto shutter = CameraCaptureButtonView::make();
    shutter->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(shutter);
    // A 70-point shutter, centred, with its bottom 40 points above 844 occupies x 160–230 and y
    // 734–804. Its centre is therefore (195, 769), the point checked below.
    NSLayoutConstraint::activateConstraints({
        shutter->centerXAnchor().constraintEqualToAnchor(preview->centerXAnchor()),
        shutter->bottomAnchor().constraintEqualToAnchor(preview->bottomAnchor(), -40),
        shutter->heightAnchor().constraintEqualToConstant(70),
        shutter->widthAnchor().constraintEqualToConstant(70),
    });
    // Starting the session and stepping the source once puts a frame in the preview before
    // anything is drawn.
    session->startRunning();
    source->step();

    showTooltip(*root, Global::Strings::addingTooltipDesc(), TooltipDirection::down, shutter);
    // Runs queued main-thread work first, then advances the clock one second so the bubble's
    // fade-in is complete.
    pumpMainLoop();
    advanceClock(1.0);
    // The captured stderr is thrown away, so the known constraint message does not clutter the
    // test output.
    testing::internal::CaptureStderr(); // the bubble's known vertical conflict
    auto image = Renderer::render(*window);
    testing::internal::GetCapturedStderr();
    std::string error;
    ASSERT_TRUE(image->writePNG(snapshotPath("tooltip-over-camera.png"), &error)) << error;
    session->stopRunning();

    // The bubble is expected as root's last subview. Its frame gives midX 195, the shutter's midX,
    // and maxY 724, which is the shutter's minY of 734 minus 10.
    auto bubble = std::dynamic_pointer_cast<TooltipView>(root->subviews().back());
    ASSERT_NE(bubble, nullptr);
    ASSERT_EQ(bubble->frame(), (CGRect{35, 543, 320, 181}));
    // Within the content view, index 1 is the message label and index 0 is the OK button.
    auto label = std::dynamic_pointer_cast<UILabel>(bubble->contentView()->subviews().at(1));
    auto ok = bubble->contentView()->subviews().at(0);
    const auto secondary = pixelOf(*UIHelper::instance().secondaryColor);
    // The whole message fits the label's 288 x 119 points.
    EXPECT_LE(label->intrinsicContentSizeForWidth(288).height, 119);
    // Steps of 1/3 point visit each pixel once, and more than 3000 near-white pixels inside the
    // label's area show the text was drawn.
    int white = 0;
    CGRect text = label->convertRectToView(label->bounds(), nullptr);
    for (CGFloat y = text.minY(); y < text.maxY(); y += 1.0 / kScale) {
        for (CGFloat x = text.minX(); x < text.maxX(); x += 1.0 / kScale) {
            auto p = pixelAt(*image, {x, y});
            white += p.r > 240 && p.g > 240 && p.b > 240;
        }
    }
    EXPECT_GT(white, 3000) << "white text in the bubble";
    // Body, OK button and arrow in the theme's colours; the arrow's tip above the shutter.
    EXPECT_TRUE(pixelNear(*image, std::size_t(40 * kScale), std::size_t(600 * kScale), secondary, 1));
    CGRect okFrame = ok->convertRectToView(ok->bounds(), nullptr);
    EXPECT_TRUE(pixelNear(*image, std::size_t((okFrame.minX() + 3) * kScale),
                          std::size_t(okFrame.midY() * kScale), pixelOf(*UIHelper::instance().mainColor), 1));
    // x 195 is the shutter's centre line, and y 721 lies 3 points above the bubble's bottom edge,
    // where the arrow meets the body.
    EXPECT_TRUE(pixelNear(*image, std::size_t(195 * kScale), std::size_t(721 * kScale), secondary, 1));
    EXPECT_EQ(bubble->frame().maxY(), shutter->frame().minY() - 10);
    EXPECT_EQ(bubble->frame().midX(), shutter->frame().midX());
    // Shutter above the dimming, the picture around it dimmed to a fifth.
    EXPECT_EQ(pixelAt(*image, {195, 769}), rgba(255, 255, 255));
    // These points lie outside the bubble and the shutter. A fifth of 255 is 51, and 52 leaves one
    // step for rounding.
    for (CGPoint dimmed : {CGPoint{20, 300}, CGPoint{370, 100}, CGPoint{100, 780}}) {
        auto p = pixelAt(*image, dimmed);
        EXPECT_LE(std::max({p.r, p.g, p.b}), 52) << dimmed.x << ", " << dimmed.y;
    }
}

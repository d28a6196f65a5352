// The capture side whole, with the real face detector: a front camera showing real
// photos, the camera manager, the view model and BlazeFace, with the main loop pumped
// by the test.

#include "Orvalen/ViewModels/OrvalenViewModel.hpp"
#include "Support/TestClock.hpp"

#include <AVFoundation/AVFoundation.hpp>
#include <AVFoundation/FrameSources/SyntheticFrameSource.hpp>
#include <FaceDetection/Registry/FaceDetectorRegistry.hpp>
#include <FaceDetection/Testing/FaceDetectorRegistryTestApi.hpp>
#include <UIKit/UIView.hpp>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

#include <string>
#include <vector>

namespace {
struct Report {
    bool hasFace;
    CGRect faceFrame;
};

class RecordingScreen final : public OrvalenViewModelDelegate {
public:
    void realTimeFaceDetection(bool hasFace, CGRect faceFrame) override {
        reports.push_back({hasFace, faceFrame});
    }
    void updateImageView() override { ++imageUpdates; }

    std::vector<Report> reports;
    int imageUpdates = 0;
};

cv::Mat photo(const std::string& relative) {
    cv::Mat image = cv::imread(std::string(ORVALEN_TEST_DATA_DIR) + "/" + relative, cv::IMREAD_COLOR);
    EXPECT_FALSE(image.empty()) << relative;
    // Fitted into a portrait camera picture, as a phone's front camera gives it.
    cv::Mat picture(640, 480, CV_8UC3, cv::Scalar(40, 40, 40));
    const double scale = std::min(480.0 / image.cols, 640.0 / image.rows);
    cv::Mat fitted;
    cv::resize(image, fitted, {}, scale, scale, cv::INTER_AREA);
    fitted.copyTo(
        picture(cv::Rect((480 - fitted.cols) / 2, (640 - fitted.rows) / 2, fitted.cols, fitted.rows)));
    return picture;
}

class CameraToFaceReportsTest : public testing::Test {
protected:
    void SetUp() override {
        AVCaptureDevice::resetToDefaults();
        FaceDetectorRegistryTestApi::setFactory(nullptr); // the real detector
        source = SyntheticFrameSource::make(480, 640, 30.0, "photos");
        AVCaptureDevice::setDevices({AVCaptureDevice::makeCamera(AVCaptureDevicePosition::front, source)});
        screen = std::make_shared<RecordingScreen>();
        viewModel = DefaultOrvalenViewModel::make(screen);
        container = UIView::make(CGRect(0, 0, 390, 844));
        viewModel->cameraManager()->setupCameraView(container);
    }
    void TearDown() override {
        viewModel->stopCameraFeed();
        AVCaptureDevice::resetToDefaults();
        // The detector's workers end here, not during the process's static
        // destruction, where OpenCV's own statics may already be gone.
        FaceDetectorRegistry::shared().reset();
    }

    // Shows `picture` for `frames` frames, one at a time, each answered before the next.
    void show(const cv::Mat& picture, int frames) {
        source->setImage(picture);
        for (int i = 0; i < frames; ++i) {
            ASSERT_TRUE(source->step());
            viewModel->cameraManager()->dataOutput()->sampleBufferCallbackQueue()->waitUntilIdle();
            ++answersExpected;
            ASSERT_TRUE(RunLoop::main().runUntil([&] { return allAnswered(); }, 30))
                << "the detector did not answer";
        }
    }
    // The list counts answers up to 19; from the 16th on, each answer is also a report.
    bool allAnswered() const {
        if (answersExpected <= 19) {
            return viewModel->hasFaceValues().size() >= answersExpected;
        }
        return screen->reports.size() >= answersExpected - 15;
    }

    std::shared_ptr<SyntheticFrameSource> source;
    std::shared_ptr<RecordingScreen> screen;
    std::shared_ptr<DefaultOrvalenViewModel> viewModel;
    std::shared_ptr<UIView> container;
    std::size_t answersExpected = 0;
};

TEST_F(CameraToFaceReportsTest, FaceInViewIsReportedAndEnoughFramesWithoutOneTurnItOff) {
    show(photo("faces/astronaut.jpg"), 20);
    const auto reportsWithFace = screen->reports;

    show(photo("nofaces/lake.jpg"), 8);

    // Answers 1 to 15 are silent; 16 to 20 find the face.
    ASSERT_EQ(reportsWithFace.size(), 5u);
    for (const auto& report : reportsWithFace) {
        EXPECT_TRUE(report.hasFace);
        EXPECT_GT(report.faceFrame.size.width, 60);
        EXPECT_GT(report.faceFrame.size.height, 60);
    }
    // Six frames without a face leave 13 of the 19 recent answers with one: still in
    // view, but with no rectangle; the seventh tips the decision.
    ASSERT_EQ(screen->reports.size(), 13u);
    for (std::size_t i = 5; i < 11; ++i) {
        EXPECT_TRUE(screen->reports[i].hasFace) << "report " << i;
        EXPECT_EQ(screen->reports[i].faceFrame, CGRectZero) << "report " << i;
    }
    EXPECT_FALSE(screen->reports[11].hasFace);
    EXPECT_FALSE(screen->reports[12].hasFace);
}

TEST_F(CameraToFaceReportsTest, RequestedPictureIsTheNextCameraFrameAsDelivered) {
    show(photo("faces/grace_hopper.jpg"), 2);
    viewModel->setTakePicture(true);

    show(photo("faces/grace_hopper.jpg"), 1);
    pumpMainLoop();

    ASSERT_EQ(screen->imageUpdates, 1);
    auto image = viewModel->capturedImage();
    ASSERT_TRUE(image && image->ciImage());
    const auto& buffer = image->ciImage()->pixelBuffer();
    EXPECT_EQ(buffer->width(), 480u); // upright portrait, as the connection delivers it
    EXPECT_EQ(buffer->height(), 640u);
    EXPECT_EQ(buffer->pixelFormat(), kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange);
    EXPECT_FALSE(viewModel->takePicture());
}
} // namespace

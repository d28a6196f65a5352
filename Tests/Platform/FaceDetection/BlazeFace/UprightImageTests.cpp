#include "Platform/FaceDetection/Support/PhotoFrames.hpp"

#include <FaceDetection/BlazeFace/UprightImage.hpp>
#include <gtest/gtest.h>

namespace {

// Where the stored picture's top-left pixel lands in the upright picture, read from the
// definitions of the orientations.
enum class Corner { topLeft, topRight, bottomLeft, bottomRight };

struct OrientationCorner {
    UIImageOrientation orientation;
    Corner storedTopLeftGoesTo;
};

const OrientationCorner corners[] = {
    {UIImageOrientation::up, Corner::topLeft},
    {UIImageOrientation::down, Corner::bottomRight},
    {UIImageOrientation::left, Corner::bottomLeft},           // turned counter-clockwise
    {UIImageOrientation::right, Corner::topRight},            // turned clockwise
    {UIImageOrientation::upMirrored, Corner::topRight},       // flipped left to right
    {UIImageOrientation::downMirrored, Corner::bottomLeft},   // flipped top to bottom
    {UIImageOrientation::leftMirrored, Corner::topLeft},      // flipped, then counter-clockwise
    {UIImageOrientation::rightMirrored, Corner::bottomRight}, // flipped, then clockwise
};

cv::Vec3b pixelAt(const cv::Mat& rgb, Corner corner) {
    int x = (corner == Corner::topRight || corner == Corner::bottomRight) ? rgb.cols - 1 : 0;
    int y = (corner == Corner::bottomLeft || corner == Corner::bottomRight) ? rgb.rows - 1 : 0;
    return rgb.at<cv::Vec3b>(y, x);
}

} // namespace

TEST(UprightImage, TurnsAndMirrorsTheStoredPixelsAsTheOrientationSays) {
    // 40 x 20 grey with a red top-left corner.
    cv::Mat stored(20, 40, CV_8UC3, cv::Scalar::all(128));
    stored(cv::Rect(0, 0, 4, 4)).setTo(cv::Scalar(255, 0, 0));
    auto buffer = PhotoFrames::makeBuffer(stored, kCVPixelFormatType_32BGRA);

    for (const OrientationCorner& c : corners) {
        SCOPED_TRACE(int(c.orientation));
        std::string error;

        auto upright = UprightImage::make(*buffer, c.orientation, 64, true, error);

        ASSERT_TRUE(upright);
        bool sideways = UprightImage::swapsSides(c.orientation);
        EXPECT_EQ(upright->width, sideways ? 20 : 40);
        EXPECT_EQ(upright->height, sideways ? 40 : 20);
        EXPECT_EQ(upright->rgb.cols, upright->width);
        EXPECT_EQ(upright->gray.rows, upright->height);
        EXPECT_EQ(pixelAt(upright->rgb, c.storedTopLeftGoesTo), cv::Vec3b(255, 0, 0));
    }
}

TEST(UprightImage, ReducesTheColourCopyToTheLongestSideAndReportsTheScale) {
    auto buffer = PhotoFrames::makeBuffer(cv::Mat(480, 640, CV_8UC3, cv::Scalar::all(90)));
    std::string error;

    auto upright = UprightImage::make(*buffer, UIImageOrientation::right, 128, true, error);

    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->rgb.size(), cv::Size(96, 128));
    EXPECT_EQ(upright->gray.size(), cv::Size(480, 640));
    EXPECT_DOUBLE_EQ(upright->scaleX, 5.0);
    EXPECT_DOUBLE_EQ(upright->scaleY, 5.0);
}

TEST(UprightImage, ConvertsBiPlanarBuffersOfEverySizeIncludingOddOnes) {
    const cv::Vec3b orange(230, 120, 30);
    for (cv::Size size : {cv::Size(6, 4), cv::Size(5, 3), cv::Size(1, 1), cv::Size(7, 2)}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        auto buffer = PhotoFrames::makeBuffer(cv::Mat(size, CV_8UC3, cv::Scalar(orange)));
        std::string error;

        auto upright = UprightImage::make(*buffer, UIImageOrientation::up, 64, false, error);

        ASSERT_TRUE(upright);
        ASSERT_EQ(upright->rgb.size(), size);
        cv::Vec3b corner = upright->rgb.at<cv::Vec3b>(size.height - 1, size.width - 1);
        if (size.width > 1 && size.height > 1) {
            EXPECT_LE(cv::norm(cv::Vec3d(corner) - cv::Vec3d(orange)), 8.0);
        }
    }
}

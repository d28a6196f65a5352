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

template <typename Pixel> Pixel pixelAt(const cv::Mat& image, Corner corner) {
    int x = (corner == Corner::topRight || corner == Corner::bottomRight) ? image.cols - 1 : 0;
    int y = (corner == Corner::bottomLeft || corner == Corner::bottomRight) ? image.rows - 1 : 0;
    return image.at<Pixel>(y, x);
}

// The whole upright picture in grey, taken as the classifier takes its regions.
cv::Mat uprightGray(const CVPixelBuffer& buffer, UIImageOrientation orientation, cv::Size upright) {
    const cv::Size stored(int(buffer.width()), int(buffer.height()));
    const cv::Rect all(0, 0, upright.width, upright.height);
    return UprightImage::orient(
        UprightImage::grayCopy(buffer, UprightImage::storedRect(all, orientation, stored)), orientation);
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

        auto upright = UprightImage::make(*buffer, c.orientation, 64, error);
        ASSERT_TRUE(upright);
        cv::Mat gray = uprightGray(*buffer, c.orientation, {upright->width, upright->height});

        bool sideways = UprightImage::swapsSides(c.orientation);
        EXPECT_EQ(upright->width, sideways ? 20 : 40);
        EXPECT_EQ(upright->height, sideways ? 40 : 20);
        EXPECT_EQ(upright->rgb.cols, upright->width);
        EXPECT_EQ(gray.size(), cv::Size(upright->width, upright->height));
        EXPECT_EQ(pixelAt<cv::Vec3b>(upright->rgb, c.storedTopLeftGoesTo), cv::Vec3b(255, 0, 0));
        EXPECT_EQ(pixelAt<std::uint8_t>(gray, c.storedTopLeftGoesTo), 76); // red in grey
    }
}

TEST(UprightImage, ReducesTheColourCopyToTheLongestSideAndReportsTheScale) {
    auto buffer = PhotoFrames::makeBuffer(cv::Mat(480, 640, CV_8UC3, cv::Scalar::all(90)));
    std::string error;

    auto upright = UprightImage::make(*buffer, UIImageOrientation::right, 128, error);

    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->rgb.size(), cv::Size(96, 128));
    EXPECT_EQ(uprightGray(*buffer, UIImageOrientation::right, {480, 640}).size(), cv::Size(480, 640));
    EXPECT_DOUBLE_EQ(upright->scaleX, 5.0);
    EXPECT_DOUBLE_EQ(upright->scaleY, 5.0);
}

TEST(UprightImage, ConvertsBiPlanarBuffersOfEverySizeIncludingOddOnes) {
    const cv::Vec3b orange(230, 120, 30);
    for (cv::Size size : {cv::Size(6, 4), cv::Size(5, 3), cv::Size(1, 1), cv::Size(7, 2)}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        auto buffer = PhotoFrames::makeBuffer(cv::Mat(size, CV_8UC3, cv::Scalar(orange)));
        std::string error;

        auto upright = UprightImage::make(*buffer, UIImageOrientation::up, 64, error);

        ASSERT_TRUE(upright);
        ASSERT_EQ(upright->rgb.size(), size);
        cv::Vec3b corner = upright->rgb.at<cv::Vec3b>(size.height - 1, size.width - 1);
        if (size.width > 1 && size.height > 1) {
            EXPECT_LE(cv::norm(cv::Vec3d(corner) - cv::Vec3d(orange)), 8.0);
        }
    }
}

TEST(UprightImage, GreyCopyOfARegionTurnedUprightIsThatRegionOfTheUprightPicture) {
    // Noise, odd sides, and a region off every edge: a wrong corner or a swapped side
    // shows at once.
    cv::Mat stored(37, 53, CV_8UC3);
    cv::RNG(7).fill(stored, cv::RNG::UNIFORM, 0, 256);
    for (OSType format : {kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, kCVPixelFormatType_32BGRA}) {
        auto buffer = PhotoFrames::makeBuffer(stored, format);
        for (const OrientationCorner& c : corners) {
            SCOPED_TRACE(std::to_string(int(c.orientation)) +
                         (format == kCVPixelFormatType_32BGRA ? " BGRA" : ""));
            const bool sideways = UprightImage::swapsSides(c.orientation);
            const cv::Size uprightSize = sideways ? cv::Size(37, 53) : cv::Size(53, 37);
            const cv::Rect region(5, 3, 17, 11);
            const cv::Mat whole = uprightGray(*buffer, c.orientation, uprightSize);

            cv::Mat part = UprightImage::orient(
                UprightImage::grayCopy(*buffer, UprightImage::storedRect(region, c.orientation, {53, 37})),
                c.orientation);

            ASSERT_EQ(part.size(), region.size());
            EXPECT_EQ(cv::norm(part, whole(region), cv::NORM_INF), 0.0);
        }
    }
}

/*
 * Checks the conversion of a stored camera buffer into an upright image. make gives a colour copy
 * reduced to a longest side, with its scale factors, while storedRect, grayCopy and orient
 * together give a grey copy of any upright region. The corners table ties each orientation to
 * where the stored top-left pixel must land. The tests compare both paths against that table,
 * against each other and against OpenCV's area resize.
 */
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

// Picks the last column for the right corners and the last row for the bottom ones, so topRight of
// a 40 × 20 image reads row 0, column 39.
template <typename Pixel> Pixel pixelAt(const cv::Mat& image, Corner corner) {
    int x = (corner == Corner::topRight || corner == Corner::bottomRight) ? image.cols - 1 : 0;
    int y = (corner == Corner::bottomLeft || corner == Corner::bottomRight) ? image.rows - 1 : 0;
    return image.at<Pixel>(y, x);
}

// The whole upright picture in grey, taken as the classifier takes its regions.
cv::Mat uprightGray(const CVPixelBuffer& buffer, UIImageOrientation orientation, cv::Size upright) {
    // Maps the whole upright rectangle back to stored coordinates, copies it in grey and turns it
    // upright: the same three steps the region test applies to a part.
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

        // The 40-pixel picture is under the longest side of 64, so the colour copy keeps full size
        // and the corner checks read unscaled pixels.
        auto upright = UprightImage::make(*buffer, c.orientation, 64, error);
        ASSERT_TRUE(upright);
        cv::Mat gray = uprightGray(*buffer, c.orientation, {upright->width, upright->height});

        // Sideways orientations swap the stored 40 × 20 into 20 × 40.
        bool sideways = UprightImage::swapsSides(c.orientation);
        EXPECT_EQ(upright->width, sideways ? 20 : 40);
        EXPECT_EQ(upright->height, sideways ? 40 : 20);
        EXPECT_EQ(upright->rgb.cols, upright->width);
        EXPECT_EQ(gray.size(), cv::Size(upright->width, upright->height));
        EXPECT_EQ(pixelAt<cv::Vec3b>(upright->rgb, c.storedTopLeftGoesTo), cv::Vec3b(255, 0, 0));
        // Pure red in grey is about 0.299 × 255, which rounds to 76.
        EXPECT_EQ(pixelAt<std::uint8_t>(gray, c.storedTopLeftGoesTo), 76); // red in grey
    }
}

TEST(UprightImage, ReducesTheColourCopyToTheLongestSideAndReportsTheScale) {
    auto buffer = PhotoFrames::makeBuffer(cv::Mat(480, 640, CV_8UC3, cv::Scalar::all(90)));
    std::string error;

    // Stored 640 × 480 turned right is 480 × 640 upright. Its longest side, 640, brought to 128 is
    // a factor of 5, so the colour copy is 96 × 128 and both scales are 5.0, while the grey path
    // keeps the full 480 × 640.
    auto upright = UprightImage::make(*buffer, UIImageOrientation::right, 128, error);

    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->rgb.size(), cv::Size(96, 128));
    EXPECT_EQ(uprightGray(*buffer, UIImageOrientation::right, {480, 640}).size(), cv::Size(480, 640));
    EXPECT_DOUBLE_EQ(upright->scaleX, 5.0);
    EXPECT_DOUBLE_EQ(upright->scaleY, 5.0);
}

TEST(UprightImage, ConvertsBiPlanarBuffersOfEverySizeIncludingOddOnes) {
    const cv::Vec3b orange(230, 120, 30);
    // Even, odd and single-pixel sizes; each must come back as a colour copy of exactly that size.
    for (cv::Size size : {cv::Size(6, 4), cv::Size(5, 3), cv::Size(1, 1), cv::Size(7, 2)}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        auto buffer = PhotoFrames::makeBuffer(cv::Mat(size, CV_8UC3, cv::Scalar(orange)));
        std::string error;

        auto upright = UprightImage::make(*buffer, UIImageOrientation::up, 64, error);

        ASSERT_TRUE(upright);
        ASSERT_EQ(upright->rgb.size(), size);
        cv::Vec3b corner = upright->rgb.at<cv::Vec3b>(size.height - 1, size.width - 1);
        // A 1 × 1 picture is checked only for size; otherwise the bottom-right pixel must lie
        // within a distance of 8 of the orange, since the bi-planar buffer keeps colour at reduced
        // resolution.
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
    // Both formats makeBuffer can produce: bi-planar 4:2:0 video range and BGRA.
    for (OSType format : {kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, kCVPixelFormatType_32BGRA}) {
        auto buffer = PhotoFrames::makeBuffer(stored, format);
        for (const OrientationCorner& c : corners) {
            SCOPED_TRACE(std::to_string(int(c.orientation)) +
                         (format == kCVPixelFormatType_32BGRA ? " BGRA" : ""));
            const bool sideways = UprightImage::swapsSides(c.orientation);
            // Stored 53 × 37; sideways orientations make it 37 × 53 upright.
            const cv::Size uprightSize = sideways ? cv::Size(37, 53) : cv::Size(53, 37);
            // Columns 5 to 21 and rows 3 to 13 fit inside both upright shapes and touch no edge.
            const cv::Rect region(5, 3, 17, 11);
            const cv::Mat whole = uprightGray(*buffer, c.orientation, uprightSize);

            // The region is mapped back using the stored size 53 × 37, not the upright one; its
            // grey copy turned upright must equal the same region cut from the whole picture to
            // the last pixel.
            cv::Mat part = UprightImage::orient(
                UprightImage::grayCopy(*buffer, UprightImage::storedRect(region, c.orientation, {53, 37})),
                c.orientation);

            ASSERT_EQ(part.size(), region.size());
            EXPECT_EQ(cv::norm(part, whole(region), cv::NORM_INF), 0.0);
        }
    }
}

TEST(UprightImage, ShrinkingByAWholeFactorGivesTheVeryPixelsOfOpenCVsAreaResize) {
    // Factors the camera sizes meet (5, 10, 15, 30) and others; rows of every length
    // against the vector widths; one, two and four channels (luma, chroma, BGRA).
    struct Case {
        int factor, width, height, type;
    };
    // Every factor is whole, so OpenCV's area resize averages exact factor × factor blocks; the
    // last case averages 257 × 257 blocks, with sums of up to 66049 × 255 on the white first row.
    const Case cases[] = {{3, 7, 5, CV_8UC1},     {5, 256, 144, CV_8UC1},  {5, 128, 72, CV_8UC2},
                          {10, 128, 72, CV_8UC1}, {15, 256, 144, CV_8UC1}, {15, 128, 72, CV_8UC2},
                          {30, 64, 36, CV_8UC2},  {7, 33, 9, CV_8UC4},     {257, 2, 1, CV_8UC1}};
    cv::RNG random(11);

    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.factor) + " to " + std::to_string(c.width) + "x" +
                     std::to_string(c.height) + " with " + std::to_string(CV_MAT_CN(c.type)) + " channels");
        // The plane is the target size times the factor, so 256 × 144 by 5 is 1280 × 720.
        cv::Mat plane(c.height * c.factor, c.width * c.factor, c.type);
        random.fill(plane, cv::RNG::UNIFORM, 0, 256);
        plane.row(0).setTo(cv::Scalar::all(255)); // sums at their largest
        cv::Mat expected;
        cv::resize(plane, expected, {c.width, c.height}, 0, 0, cv::INTER_AREA);

        cv::Mat shrunk;
        UprightImage::shrink(plane, {c.width, c.height}, true, shrunk);

        ASSERT_EQ(shrunk.size(), expected.size());
        ASSERT_EQ(shrunk.type(), expected.type());
        // A maximum difference of zero: the result must match OpenCV in every byte.
        EXPECT_EQ(cv::norm(shrunk, expected, cv::NORM_INF), 0.0);
    }
}

TEST(UprightImage, ShrinkingALargeFrameByAFractionalFactorStaysCloseToOpenCVsAreaResize) {
    // A photo in a 1920x1080 frame brought to the accurate network's 256 pixels: 7.5 times.
    const cv::Mat rgb = PhotoFrames::fitInto(
        PhotoFrames::loadRGB(PhotoFrames::dataDirectory() / "faces/einstein.jpg"), {1920, 1080});
    cv::Mat gray;
    cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
    cv::Mat expected;
    cv::resize(gray, expected, {256, 144}, 0, 0, cv::INTER_AREA);

    cv::Mat shrunk;
    UprightImage::shrink(gray, {256, 144}, true, shrunk);

    ASSERT_EQ(shrunk.size(), expected.size());
    cv::Mat difference;
    cv::absdiff(shrunk, expected, difference);
    // A fractional factor only has to come close: a mean difference of at most 1 and no pixel off
    // by more than 16.
    EXPECT_LE(cv::mean(difference)[0], 1.0);
    EXPECT_LE(cv::norm(difference, cv::NORM_INF), 16.0);
}

/*
 * Checks VideoRangeConverter, which writes a BGR picture into a two-plane pixel buffer after
 * turning it by a multiple of 90 degrees and, optionally, mirroring it. The portable path must
 * match the default path byte for byte on both planes, across sizes, turns and mirroring. A buffer
 * whose size or format does not fit, or a source that is not three-channel, must throw
 * std::invalid_argument.
 */
#include <AVFoundation/FrameSources/VideoRangeConverter.hpp>
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <string>

using detail::VideoRangeConverter;

namespace {

// Wraps one plane without copying and uses the plane's own bytes per row, so padding past the
// width is skipped; plane 1 is viewed as two channels because its samples come in pairs.
cv::Mat planeOf(CVPixelBuffer& buffer, std::size_t plane, int type) {
    return cv::Mat(int(buffer.heightOfPlane(plane)), int(buffer.widthOfPlane(plane)), type,
                   buffer.baseAddressOfPlane(plane), buffer.bytesPerRowOfPlane(plane));
}

} // namespace

// The fast path is pinned to OpenCV's bytes through FrameRenderer's tests; the plain
// loops, for processors without AVX2, must give the very same.
TEST(VideoRangeConverter, PlainLoopsGiveTheBytesOfTheFastPath) {
    const cv::Size sizes[] = {{1, 1}, {3, 5}, {17, 2}, {40, 33}, {67, 19}, {130, 3}};
    // The seed rises with each size, so every size gets different but repeatable noise.
    unsigned seed = 5;

    for (cv::Size size : sizes) {
        cv::Mat bgr(size, CV_8UC3);
        cv::RNG(seed++).fill(bgr, cv::RNG::UNIFORM, 0, 256);
        for (int degrees : {0, 90, 180, 270}) {
            for (bool mirrored : {false, true}) {
                SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " " +
                             std::to_string(degrees) + (mirrored ? " mirrored" : ""));
                // A turn of 90 or 270 swaps the sides: a 17x2 picture needs a buffer 2 wide and 17
                // high.
                const bool quarter = degrees % 180 == 90;
                const std::size_t width = std::size_t(quarter ? size.height : size.width);
                const std::size_t height = std::size_t(quarter ? size.width : size.height);
                auto fast = CVPixelBuffer::make(width, height);
                auto plain = CVPixelBuffer::make(width, height);

                VideoRangeConverter::convert(bgr, degrees, mirrored, *fast);
                VideoRangeConverter::convert(bgr, degrees, mirrored, *plain,
                                             VideoRangeConverter::Path::portable);

                // The infinity norm of the difference is the largest single byte difference, so 0
                // means every byte matches.
                EXPECT_EQ(cv::norm(planeOf(*plain, 0, CV_8UC1), planeOf(*fast, 0, CV_8UC1), cv::NORM_INF),
                          0.0);
                EXPECT_EQ(cv::norm(planeOf(*plain, 1, CV_8UC2), planeOf(*fast, 1, CV_8UC2), cv::NORM_INF),
                          0.0);
            }
        }
    }
}

TEST(VideoRangeConverter, RefusesABufferThatDoesNotFitTheTurnedPicture) {
    const cv::Mat bgr(4, 6, CV_8UC3, cv::Scalar::all(0));
    auto landscape = CVPixelBuffer::make(6, 4);
    auto fullRange = CVPixelBuffer::make(6, 4, kCVPixelFormatType_420YpCbCr8BiPlanarFullRange);

    // Turned 90, the 6x4 picture needs a 4x6 buffer, so the 6x4 one is refused; the full-range
    // buffer has the right size but the wrong format.
    EXPECT_THROW(VideoRangeConverter::convert(bgr, 90, false, *landscape), std::invalid_argument);
    EXPECT_THROW(VideoRangeConverter::convert(bgr, 0, false, *fullRange), std::invalid_argument);
    EXPECT_THROW(VideoRangeConverter::convert(cv::Mat(4, 6, CV_8UC4), 0, false, *landscape),
                 std::invalid_argument);
}

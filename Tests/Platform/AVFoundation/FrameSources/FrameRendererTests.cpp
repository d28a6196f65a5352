/*
 * Holds FrameRenderer to the exact bytes of an OpenCV reference. For each picture size, output
 * format, quarter turn and mirror setting, render must give planes of the same size as
 * referenceRender, with no byte different. The reference turns and flips into new pixels, then
 * pads odd sides, converts and interleaves the chroma. planeOf reads the renderer's buffer in
 * place for the comparison. A last test checks that convert refuses a picture whose size or type
 * does not match the buffer.
 */
#include <AVFoundation/FrameSources/FrameRenderer.hpp>
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

namespace {

// What a connection delivered before its conversion was rewritten: OpenCV turns and
// mirrors the picture, then converts it (4:2:0 from the I420 conversion, full range from
// YCrCb with the chroma averaged over each 2 x 2 block). The renderer must give these
// very bytes.
struct ReferencePlanes {
    std::vector<cv::Mat> planes; // the pixel area of each plane, no row padding
};

ReferencePlanes referenceRender(const cv::Mat& bgr, int clockwiseDegrees, bool mirrored, OSType format) {
    // Every step into new pixels: `bgr` itself stays as it is.
    cv::Mat picture;
    // Normalises any multiple of 90, including negative ones: -90 becomes (-90 + 360) % 360 = 270,
    // a counterclockwise quarter turn.
    switch (((clockwiseDegrees % 360) + 360) % 360) {
    case 90:
        cv::rotate(bgr, picture, cv::ROTATE_90_CLOCKWISE);
        break;
    case 180:
        cv::rotate(bgr, picture, cv::ROTATE_180);
        break;
    case 270:
        cv::rotate(bgr, picture, cv::ROTATE_90_COUNTERCLOCKWISE);
        break;
    default:
        picture = bgr;
        break;
    }
    // The mirror is a left-right flip applied after the turn, and the assertions compare the
    // renderer's bytes against this turn-then-flip order.
    if (mirrored) {
        cv::Mat flipped;
        cv::flip(picture, flipped, 1);
        picture = flipped;
    }
    ReferencePlanes out;
    if (format == kCVPixelFormatType_32BGRA) {
        cv::Mat bgra;
        cv::cvtColor(picture, bgra, cv::COLOR_BGR2BGRA);
        out.planes.push_back(bgra);
        return out;
    }
    const int width = picture.cols, height = picture.rows;
    cv::Mat even;
    // Replicating the last row and column makes both sides even, so every pixel falls in a full 2
    // x 2 chroma block. For example, 3 x 5 pads to 4 x 6 with a 2 x 3 chroma plane, while luma is
    // cropped back to 3 x 5.
    cv::copyMakeBorder(picture, even, 0, height % 2, 0, width % 2, cv::BORDER_REPLICATE);
    const int W = even.cols, H = even.rows;
    cv::Mat chroma(H / 2, W / 2, CV_8UC2);
    if (format == kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange) {
        cv::Mat yuv;
        // I420 lays out W x H luma, then a quarter-size U plane, then V. The u and v views below
        // point into it and are merged as Cb, Cr pairs for the biplanar layout.
        cv::cvtColor(even, yuv, cv::COLOR_BGR2YUV_I420);
        out.planes.push_back(yuv(cv::Rect(0, 0, width, height)).clone());
        const std::size_t quarter = std::size_t(W / 2) * std::size_t(H / 2);
        cv::Mat u(H / 2, W / 2, CV_8UC1, yuv.data + std::size_t(W) * H);
        cv::Mat v(H / 2, W / 2, CV_8UC1, yuv.data + std::size_t(W) * H + quarter);
        cv::Mat planes[] = {u, v};
        cv::merge(planes, 2, chroma);
    } else {
        cv::Mat ycrcb;
        // OpenCV's YCrCb order is Y, Cr, Cb, hence channels[0] for luma and the swap to channels
        // 2, 1 for Cb, Cr below.
        cv::cvtColor(even, ycrcb, cv::COLOR_BGR2YCrCb);
        cv::Mat channels[3];
        cv::split(ycrcb, channels);
        out.planes.push_back(channels[0](cv::Rect(0, 0, width, height)).clone());
        cv::Mat small;
        // INTER_AREA at exactly half size averages each 2 x 2 block.
        cv::resize(ycrcb, small, cv::Size(W / 2, H / 2), 0, 0, cv::INTER_AREA);
        cv::Mat smallChannels[3];
        cv::split(small, smallChannels);
        cv::Mat planes[] = {smallChannels[2], smallChannels[1]};
        cv::merge(planes, 2, chroma);
    }
    out.planes.push_back(chroma);
    return out;
}

// Wraps the plane's own memory without copying, using its bytesPerRow as the step so any row
// padding is skipped. The const_cast only satisfies cv::Mat, and the memory is only read here.
cv::Mat planeOf(const CVPixelBuffer& buffer, std::size_t plane, int type) {
    return cv::Mat(int(buffer.heightOfPlane(plane)), int(buffer.widthOfPlane(plane)), type,
                   const_cast<std::uint8_t*>(buffer.baseAddressOfPlane(plane)),
                   buffer.bytesPerRowOfPlane(plane));
}

// Noise exercises every colour the conversion meets; a flat area with a sharp edge shows
// a picture turned or mirrored the wrong way at once.
cv::Mat testPicture(cv::Size size, unsigned seed) {
    cv::Mat bgr(size, CV_8UC3);
    cv::RNG(seed).fill(bgr, cv::RNG::UNIFORM, 0, 256);
    // The top-left quarter, rounded up, is one flat colour set against the noise.
    bgr(cv::Rect(0, 0, (size.width + 1) / 2, (size.height + 1) / 2)).setTo(cv::Scalar(20, 200, 90));
    return bgr;
}

std::string formatName(OSType format) {
    switch (format) {
    case kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange:
        return "420v";
    case kCVPixelFormatType_420YpCbCr8BiPlanarFullRange:
        return "420f";
    default:
        return "BGRA";
    }
}

} // namespace

TEST(FrameRenderer, GivesTheReferenceBytesForEveryTurnMirrorFormatAndSize) {
    // Odd and even sides, single rows and columns, and sizes long enough for whole
    // vector widths plus a remainder.
    const cv::Size sizes[] = {{1, 1},    {2, 2},   {3, 5},   {5, 3},     {7, 4},
                              {1, 9},    {9, 1},   {16, 9},  {33, 17},   {64, 48},
                              {101, 67}, {130, 2}, {2, 130}, {641, 479}, {1282, 6}};
    const OSType formats[] = {kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange,
                              kCVPixelFormatType_420YpCbCr8BiPlanarFullRange, kCVPixelFormatType_32BGRA};
    // One renderer serves every case, so whatever it keeps between calls is exercised as sizes and
    // formats change.
    FrameRenderer renderer;
    unsigned seed = 1;

    // 15 sizes x 3 formats x 5 turns x 2 mirror settings give 450 comparisons, and each size gets
    // its own seeded picture.
    for (cv::Size size : sizes) {
        const cv::Mat picture = testPicture(size, seed++);
        for (OSType format : formats) {
            // -90 checks that a negative turn gives the same bytes as 270.
            for (int degrees : {0, 90, 180, 270, -90}) {
                for (bool mirrored : {false, true}) {
                    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " " +
                                 formatName(format) + " " + std::to_string(degrees) +
                                 (mirrored ? " mirrored" : ""));
                    const ReferencePlanes expected = referenceRender(picture, degrees, mirrored, format);

                    auto buffer = renderer.render(picture, degrees, mirrored, format);

                    ASSERT_TRUE(buffer);
                    // There are two planes for the 4:2:0 formats and one for BGRA.
                    ASSERT_EQ(buffer->planeCount(), expected.planes.size());
                    for (std::size_t plane = 0; plane < expected.planes.size(); ++plane) {
                        const cv::Mat& want = expected.planes[plane];
                        cv::Mat got = planeOf(*buffer, plane, want.type());
                        ASSERT_EQ(got.size(), want.size()) << "plane " << plane;
                        // An infinity norm of 0 means no byte differs.
                        EXPECT_EQ(cv::norm(got, want, cv::NORM_INF), 0.0) << "plane " << plane;
                    }
                }
            }
        }
    }
}

TEST(FrameRenderer, ConvertRejectsAPictureOfAnotherSizeOrType) {
    auto buffer = CVPixelBuffer::make(4, 4);

    // cv::Mat takes rows first, so this picture is 5 wide by 4 high against a 4 x 4 buffer. The
    // next one is the right size but single-channel.
    EXPECT_THROW(FrameRenderer::convert(cv::Mat(4, 5, CV_8UC3), *buffer), std::invalid_argument);
    EXPECT_THROW(FrameRenderer::convert(cv::Mat(4, 4, CV_8UC1), *buffer), std::invalid_argument);
}

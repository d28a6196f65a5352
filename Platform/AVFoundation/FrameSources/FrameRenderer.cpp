/*
 * Turns a BGR picture into a pixel buffer of the wanted format. `render` sends '420v' with a
 * right-angle turn straight to the one-pass converter. Any other case is turned and mirrored in
 * per-thread scratch images and then passed to `convert`, which fills the buffer by its format.
 * Buffers come from pools found by `poolFor`, which keeps a few recently used pools under a mutex.
 */
#include <AVFoundation/FrameSources/FrameRenderer.hpp>
#include <AVFoundation/FrameSources/VideoRangeConverter.hpp>

#include <opencv2/imgproc.hpp>

#include <stdexcept>

namespace {
// At most this many size and format combinations keep a pool; a fifth one evicts the least
// recently used.
constexpr std::size_t kMaximumPools = 4;

// Scratch images per thread: sources render on their own threads, and reusing these
// keeps a steady stream of frames from allocating.
struct Scratch {
    cv::Mat turned, mirrored, padded, yuv;
};
Scratch& scratch() {
    thread_local Scratch instance;
    return instance;
}

// '420f': BT.601 full range from OpenCV's YCrCb conversion, chroma averaged over each
// 2 x 2 block.
void convertFullRange(const cv::Mat& bgr, CVPixelBuffer& out) {
    auto& s = scratch();
    const int width = bgr.cols, height = bgr.rows;
    // 4:2:0 needs even sizes: an odd edge is repeated once, then cropped again.
    const cv::Mat* even = &bgr;
    // For example, 641 x 481 is padded to 642 x 482, so the chroma plane is 321 x 241.
    if (width % 2 || height % 2) {
        cv::copyMakeBorder(bgr, s.padded, 0, height % 2, 0, width % 2, cv::BORDER_REPLICATE);
        even = &s.padded;
    }
    const int W = even->cols, H = even->rows;
    // These Mats wrap the buffer's planes with its row strides, so the copy and merge below write
    // straight into the buffer.
    cv::Mat luma(height, width, CV_8UC1, out.baseAddressOfPlane(0), out.bytesPerRowOfPlane(0));
    cv::Mat chroma(H / 2, W / 2, CV_8UC2, out.baseAddressOfPlane(1), out.bytesPerRowOfPlane(1));
    cv::cvtColor(*even, s.yuv, cv::COLOR_BGR2YCrCb);
    cv::Mat channels[3];
    cv::split(s.yuv, channels);
    channels[0](cv::Rect(0, 0, width, height)).copyTo(luma);
    cv::Mat small;
    // INTER_AREA at exactly half size averages each 2 x 2 block of the padded picture.
    cv::resize(s.yuv, small, cv::Size(W / 2, H / 2), 0, 0, cv::INTER_AREA);
    cv::Mat smallChannels[3];
    cv::split(small, smallChannels);
    // YCrCb orders channels Y, Cr, Cb, so indices 2 and 1 give the interleaved Cb, Cr pairs of the
    // second plane.
    cv::Mat planes[] = {smallChannels[2], smallChannels[1]}; // Cb, Cr
    cv::merge(planes, 2, chroma);
}
} // namespace

void FrameRenderer::convert(const cv::Mat& bgr, CVPixelBuffer& out) {
    // The buffer must already have the picture's size; `render` ensures this by choosing the pool
    // from the turned picture.
    if (bgr.type() != CV_8UC3 || std::size_t(bgr.cols) != out.width() ||
        std::size_t(bgr.rows) != out.height()) {
        throw std::invalid_argument("FrameRenderer::convert needs an 8-bit BGR picture of the buffer's size");
    }
    switch (out.pixelFormat()) {
    case kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange:
        detail::VideoRangeConverter::convert(bgr, 0, false, out);
        break;
    case kCVPixelFormatType_420YpCbCr8BiPlanarFullRange:
        convertFullRange(bgr, out);
        break;
    case kCVPixelFormatType_32BGRA: {
        cv::Mat bgra(bgr.rows, bgr.cols, CV_8UC4, out.baseAddress(), out.bytesPerRow());
        cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
        break;
    }
    default:
        throw std::invalid_argument("FrameRenderer::convert: unsupported pixel format");
    }
}

CVPixelBufferRef FrameRenderer::render(const cv::Mat& bgr, int clockwiseDegrees, bool mirrored,
                                       OSType format) {
    // Odd multiples of 90 swap width and height. For example, -90 gives ((-90 % 180) + 180) % 180
    // = 90, and so does 270.
    if (format == kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange && bgr.type() == CV_8UC3 &&
        clockwiseDegrees % 90 == 0) {
        // The camera's own format, and every preview's: turned, mirrored and converted in
        // one pass.
        const bool quarter = ((clockwiseDegrees % 180) + 180) % 180 == 90;
        auto buffer = poolFor(std::size_t(quarter ? bgr.rows : bgr.cols),
                              std::size_t(quarter ? bgr.cols : bgr.rows), format)
                          ->createPixelBuffer();
        detail::VideoRangeConverter::convert(bgr, clockwiseDegrees, mirrored, *buffer);
        return buffer;
    }
    auto& s = scratch();
    const cv::Mat* picture = &bgr;
    // Normalises to 0..359, so -90 becomes 270 and turns counterclockwise; angles that are not
    // right angles fall to the default and stay unturned.
    switch (((clockwiseDegrees % 360) + 360) % 360) {
    case 90:
        cv::rotate(bgr, s.turned, cv::ROTATE_90_CLOCKWISE);
        picture = &s.turned;
        break;
    case 180:
        cv::rotate(bgr, s.turned, cv::ROTATE_180);
        picture = &s.turned;
        break;
    case 270:
        cv::rotate(bgr, s.turned, cv::ROTATE_90_COUNTERCLOCKWISE);
        picture = &s.turned;
        break;
    default:
        break;
    }
    if (mirrored) {
        cv::flip(*picture, s.mirrored, 1);
        picture = &s.mirrored;
    }
    auto buffer =
        poolFor(std::size_t(picture->cols), std::size_t(picture->rows), format)->createPixelBuffer();
    convert(*picture, *buffer);
    return buffer;
}

// Most recently used is kept last: a hit moves its pool to the back, and a miss when full erases
// the front, the least recently used.
CVPixelBufferPoolRef FrameRenderer::poolFor(std::size_t width, std::size_t height, OSType format) {
    std::lock_guard lock(mutex_);
    for (auto it = pools_.begin(); it != pools_.end(); ++it) {
        if ((*it)->width() == width && (*it)->height() == height && (*it)->pixelFormat() == format) {
            auto pool = *it;
            pools_.erase(it);
            pools_.push_back(pool);
            return pool;
        }
    }
    if (pools_.size() == kMaximumPools) {
        pools_.erase(pools_.begin());
    }
    pools_.push_back(CVPixelBufferPool::make(width, height, format));
    return pools_.back();
}

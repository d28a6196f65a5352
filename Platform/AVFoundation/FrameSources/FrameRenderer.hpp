#pragma once

#include <CoreMedia/CVPixelBuffer.hpp>
#include <CoreMedia/CVPixelBufferPool.hpp>

#include <opencv2/core.hpp>

#include <mutex>
#include <vector>

// Turns a source picture into the pixel buffer a connection delivers: turned by a
// multiple of 90 degrees clockwise, then mirrored left to right when asked, then
// converted to the output's pixel format (BT.601; '420v' video range by default, done
// in one pass by detail::VideoRangeConverter; '420f' and 'BGRA' by OpenCV).
// Buffers come from pools kept per size and format. Thread-safe.
class FrameRenderer {
public:
    CVPixelBufferRef render(const cv::Mat& bgr, int clockwiseDegrees, bool mirrored, OSType format);

    // Writes `bgr` (8-bit, 3 channels, same size as `out`) into `out`.
    static void convert(const cv::Mat& bgr, CVPixelBuffer& out);

private:
    CVPixelBufferPoolRef poolFor(std::size_t width, std::size_t height, OSType format);

    std::mutex mutex_;
    std::vector<CVPixelBufferPoolRef> pools_; // most recently used last
};

#pragma once

#include <CoreMedia/CVPixelBuffer.hpp>

#include <opencv2/core.hpp>

namespace detail {

// Turns, mirrors and converts an 8-bit BGR picture into a bi-planar 4:2:0 video-range
// buffer ('420v') in one pass over the picture (two for a quarter turn: the planes are
// turned after the conversion, a third of the bytes of the picture).
//
// The bytes are exactly those of OpenCV's path: the picture turned and mirrored, then
// its BGR to I420 conversion (BT.601, 20-bit fixed point, chroma taken from the top-left
// pixel of each 2 x 2 block, odd edges repeated), the two chroma planes interleaved.
// The same arithmetic on the few pixels it needs makes the turning and the extra copies
// unnecessary; at 3840 x 2160 that is the difference between a third of a core at 30
// frames per second and a tenth.
//
// With AVX2 (checked at run time) sixteen pixels go at a time; `Path::portable` forces
// the plain loops, which give the same bytes, for tests. Thread-safe: scratch planes
// for quarter turns are per thread.
class VideoRangeConverter {
public:
    enum class Path { fastest, portable };

    VideoRangeConverter() = delete;

    // `bgr` turned by `clockwiseDegrees` (a multiple of 90, any sign), then mirrored left
    // to right when asked, into `out`, whose size must be that of the turned picture and
    // whose format is '420v'.
    static void convert(const cv::Mat& bgr, int clockwiseDegrees, bool mirrored, CVPixelBuffer& out,
                        Path path = Path::fastest);
};

} // namespace detail

#include <FaceDetection/BlazeFace/UprightImage.hpp>

#include <Support/CpuFeatures.hpp>

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

bool isBiPlanar(OSType format) {
    return format == kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange ||
           format == kCVPixelFormatType_420YpCbCr8BiPlanarFullRange;
}

// Views on the buffer's planes; no copy. The buffer is read, never written.
cv::Mat lumaPlane(const CVPixelBuffer& buffer) {
    return cv::Mat(int(buffer.heightOfPlane(0)), int(buffer.widthOfPlane(0)), CV_8UC1,
                   const_cast<std::uint8_t*>(buffer.baseAddressOfPlane(0)), buffer.bytesPerRowOfPlane(0));
}

cv::Mat chromaPlane(const CVPixelBuffer& buffer) {
    return cv::Mat(int(buffer.heightOfPlane(1)), int(buffer.widthOfPlane(1)), CV_8UC2,
                   const_cast<std::uint8_t*>(buffer.baseAddressOfPlane(1)), buffer.bytesPerRowOfPlane(1));
}

cv::Mat bgraPlane(const CVPixelBuffer& buffer) {
    return cv::Mat(int(buffer.height()), int(buffer.width()), CV_8UC4,
                   const_cast<std::uint8_t*>(buffer.baseAddress()), buffer.bytesPerRow());
}

// Full-size RGB of a bi-planar buffer. OpenCV converts even sizes only; an odd last
// row or column repeats its neighbour.
cv::Mat rgbFromBiPlanar(const CVPixelBuffer& buffer) {
    cv::Mat luma = lumaPlane(buffer);
    int evenWidth = luma.cols & ~1, evenHeight = luma.rows & ~1;
    cv::Mat rgb;
    if (evenWidth == 0 || evenHeight == 0) {
        cv::cvtColor(luma, rgb, cv::COLOR_GRAY2RGB);
        return rgb;
    }
    cv::Mat chroma = chromaPlane(buffer)(cv::Rect(0, 0, evenWidth / 2, evenHeight / 2));
    cv::cvtColorTwoPlane(luma(cv::Rect(0, 0, evenWidth, evenHeight)), chroma, rgb, cv::COLOR_YUV2RGB_NV12);
    if (evenWidth != luma.cols || evenHeight != luma.rows) {
        cv::copyMakeBorder(rgb, rgb, 0, luma.rows - evenHeight, 0, luma.cols - evenWidth,
                           cv::BORDER_REPLICATE);
    }
    return rgb;
}

// Above this many pixels a frame is first shrunk by a whole factor: OpenCV's area resize
// by a fractional factor costs several milliseconds there (3 at 1920 x 1080).
constexpr int largeFrame = 1280 * 720;

// sums[i] += row[i] (or sums[i] = row[i] for the first row), sixteen bytes at a time.
void addRow(const std::uint8_t* row, std::uint16_t* sums, int count, bool first) {
    int i = 0;
#if CV_SIMD128
    for (; i + 16 <= count; i += 16) {
        cv::v_uint16x8 low, high;
        cv::v_expand(cv::v_load(row + i), low, high);
        if (!first) {
            low += cv::v_load(sums + i);
            high += cv::v_load(sums + i + 8);
        }
        cv::v_store(sums + i, low);
        cv::v_store(sums + i + 8, high);
    }
#endif
    for (; i < count; ++i) {
        sums[i] = std::uint16_t((first ? 0 : sums[i]) + row[i]);
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same, thirty-two bytes at a time: the box filter reads every byte of the frame, and
// at 3840 x 2160 this loop is most of its work.
__attribute__((target("avx2"))) void addRowAvx2(const std::uint8_t* row, std::uint16_t* sums, int count,
                                                bool first) {
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
        __m256i low = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes));
        __m256i high = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1));
        auto* target = reinterpret_cast<__m256i*>(sums + i);
        if (!first) {
            low = _mm256_add_epi16(low, _mm256_loadu_si256(target));
            high = _mm256_add_epi16(high, _mm256_loadu_si256(target + 1));
        }
        _mm256_storeu_si256(target, low);
        _mm256_storeu_si256(target + 1, high);
    }
    // Clean upper halves, or the SSE code that follows (ours, OpenCV's) pays for them.
    _mm256_zeroupper();
    for (; i < count; ++i) {
        sums[i] = std::uint16_t((first ? 0 : sums[i]) + row[i]);
    }
}
#endif

void sumRow(const std::uint8_t* row, std::uint16_t* sums, int count, bool first) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (detail::processorHasAvx2()) {
        addRowAvx2(row, sums, count, first);
        return;
    }
#endif
    addRow(row, sums, count, first);
}

// Each pixel of `out` the mean of a k x k block of `in` (8-bit, `Channels` channels),
// rounded as OpenCV's area resize rounds for a whole factor of 3 or more, so that the two
// give the same pixels. Rows and columns past the last whole block are left out.
// 2 <= k <= 257 (the column sums must fit in 16 bits).
template <int Channels> void boxShrink(const cv::Mat& in, int k, cv::Mat& out) {
    const int width = in.cols / k, height = in.rows / k;
    const int used = width * k * Channels; // bytes of a row that take part
    const float scale = 1.f / float(k * k);
    out.create(height, width, in.type());
    std::vector<std::uint16_t> sums(std::size_t(used), 0);
    for (int y = 0; y < height; ++y) {
        for (int row = 0; row < k; ++row) {
            sumRow(in.ptr<std::uint8_t>(y * k + row), sums.data(), used, row == 0);
        }
        std::uint8_t* target = out.ptr<std::uint8_t>(y);
        for (int x = 0; x < width; ++x) {
            const std::uint16_t* block = sums.data() + std::size_t(x) * k * Channels;
            int sum[Channels] = {};
            for (int i = 0; i < k; ++i) {
                for (int c = 0; c < Channels; ++c) {
                    sum[c] += block[i * Channels + c];
                }
            }
            for (int c = 0; c < Channels; ++c) {
                target[x * Channels + c] = cv::saturate_cast<std::uint8_t>(float(sum[c]) * scale);
            }
        }
    }
}

// Planes come with one (luma), two (chroma) or four (BGRA) channels.
bool boxShrink(const cv::Mat& in, int k, cv::Mat& out) {
    switch (in.channels()) {
    case 1:
        boxShrink<1>(in, k, out);
        return true;
    case 2:
        boxShrink<2>(in, k, out);
        return true;
    case 4:
        boxShrink<4>(in, k, out);
        return true;
    default:
        return false;
    }
}

} // namespace

void UprightImage::shrink(const cv::Mat& plane, cv::Size size, bool large, cv::Mat& out) {
    const int factor = plane.cols / size.width;
    const bool whole = plane.cols == size.width * factor && plane.rows == size.height * factor;
    if (whole && factor >= 3 && factor <= 257 && boxShrink(plane, factor, out)) {
        return;
    }
    // The box filter leaves OpenCV's area resize a factor of 1.5 or more, so that it still
    // averages parts of two or more of its pixels into each one: close to one area resize.
    const double factor2 = std::min(double(plane.cols) / size.width, double(plane.rows) / size.height);
    const int part = std::min(int(factor2 / 1.5), 257);
    cv::Mat shrunk;
    if (large && part >= 2 && boxShrink(plane, part, shrunk)) {
        cv::resize(shrunk, out, size, 0, 0, cv::INTER_AREA);
        return;
    }
    cv::resize(plane, out, size, 0, 0, cv::INTER_AREA);
}

bool UprightImage::swapsSides(UIImageOrientation orientation) {
    switch (orientation) {
    case UIImageOrientation::left:
    case UIImageOrientation::right:
    case UIImageOrientation::leftMirrored:
    case UIImageOrientation::rightMirrored:
        return true;
    default:
        return false;
    }
}

cv::Mat UprightImage::orient(const cv::Mat& image, UIImageOrientation orientation) {
    cv::Mat out;
    switch (orientation) {
    case UIImageOrientation::down:
        cv::rotate(image, out, cv::ROTATE_180);
        return out;
    case UIImageOrientation::left:
        cv::rotate(image, out, cv::ROTATE_90_COUNTERCLOCKWISE);
        return out;
    case UIImageOrientation::right:
        cv::rotate(image, out, cv::ROTATE_90_CLOCKWISE);
        return out;
    case UIImageOrientation::upMirrored:
        cv::flip(image, out, 1);
        return out;
    case UIImageOrientation::downMirrored:
        cv::flip(image, out, 0);
        return out;
    case UIImageOrientation::leftMirrored:
        // Mirrored, then turned a quarter counter-clockwise: the transpose.
        cv::transpose(image, out);
        return out;
    case UIImageOrientation::rightMirrored:
        // Mirrored, then turned a quarter clockwise: the transpose turned half round.
        cv::transpose(image, out);
        cv::flip(out, out, -1);
        return out;
    case UIImageOrientation::up:
    default:
        return image;
    }
}

cv::Rect UprightImage::storedRect(const cv::Rect& r, UIImageOrientation orientation, cv::Size stored) {
    const int W = stored.width, H = stored.height;
    switch (orientation) {
    case UIImageOrientation::down: // upright (x, y) is stored (W-1-x, H-1-y)
        return {W - r.x - r.width, H - r.y - r.height, r.width, r.height};
    case UIImageOrientation::left: // upright (x, y) is stored (W-1-y, x)
        return {W - r.y - r.height, r.x, r.height, r.width};
    case UIImageOrientation::right: // upright (x, y) is stored (y, H-1-x)
        return {r.y, H - r.x - r.width, r.height, r.width};
    case UIImageOrientation::upMirrored: // upright (x, y) is stored (W-1-x, y)
        return {W - r.x - r.width, r.y, r.width, r.height};
    case UIImageOrientation::downMirrored: // upright (x, y) is stored (x, H-1-y)
        return {r.x, H - r.y - r.height, r.width, r.height};
    case UIImageOrientation::leftMirrored: // upright (x, y) is stored (y, x)
        return {r.y, r.x, r.height, r.width};
    case UIImageOrientation::rightMirrored: // upright (x, y) is stored (W-1-y, H-1-x)
        return {W - r.y - r.height, H - r.x - r.width, r.height, r.width};
    case UIImageOrientation::up:
    default:
        return r;
    }
}

cv::Mat UprightImage::grayCopy(const CVPixelBuffer& buffer, const cv::Rect& stored) {
    const cv::Rect inside = stored & cv::Rect(0, 0, int(buffer.width()), int(buffer.height()));
    cv::Mat gray;
    if (isBiPlanar(buffer.pixelFormat())) {
        lumaPlane(buffer)(inside).copyTo(gray);
    } else if (buffer.pixelFormat() == kCVPixelFormatType_32BGRA) {
        cv::cvtColor(bgraPlane(buffer)(inside), gray, cv::COLOR_BGRA2GRAY);
    }
    return gray;
}

std::optional<UprightImage> UprightImage::make(const CVPixelBuffer& buffer, UIImageOrientation orientation,
                                               int longestSide, std::string& error) {
    const OSType format = buffer.pixelFormat();
    const int storedWidth = int(buffer.width()), storedHeight = int(buffer.height());
    const double scale = std::min(1.0, double(longestSide) / std::max(storedWidth, storedHeight));
    // Reducing before converting keeps the colour conversion small: at 1280 x 720 it
    // costs a tenth of converting the whole frame.
    const bool large = storedWidth * storedHeight > largeFrame;
    cv::Mat rgb;
    if (isBiPlanar(format)) {
        // Bi-planar conversion needs even sizes; a reduced image is made even.
        const int reducedWidth = int(std::lround(storedWidth * scale)) & ~1;
        const int reducedHeight = int(std::lround(storedHeight * scale)) & ~1;
        if (scale < 1.0 && reducedWidth >= 2 && reducedHeight >= 2) {
            cv::Mat luma, chroma;
            shrink(lumaPlane(buffer), cv::Size(reducedWidth, reducedHeight), large, luma);
            shrink(chromaPlane(buffer), cv::Size(reducedWidth / 2, reducedHeight / 2), large, chroma);
            cv::cvtColorTwoPlane(luma, chroma, rgb, cv::COLOR_YUV2RGB_NV12);
        } else {
            rgb = rgbFromBiPlanar(buffer);
        }
    } else if (format == kCVPixelFormatType_32BGRA) {
        cv::Mat bgra = bgraPlane(buffer), reduced = bgra;
        if (scale < 1.0) {
            shrink(bgra,
                   cv::Size(std::max(1, int(std::lround(storedWidth * scale))),
                            std::max(1, int(std::lround(storedHeight * scale)))),
                   large, reduced);
        }
        cv::cvtColor(reduced, rgb, cv::COLOR_BGRA2RGB);
    } else {
        error = "The face detector cannot read pixel format " + std::to_string(format) + ".";
        return std::nullopt;
    }

    UprightImage image;
    image.rgb = orient(rgb, orientation);
    const bool swap = swapsSides(orientation);
    image.width = swap ? storedHeight : storedWidth;
    image.height = swap ? storedWidth : storedHeight;
    image.scaleX = double(image.width) / image.rgb.cols;
    image.scaleY = double(image.height) / image.rgb.rows;
    return image;
}

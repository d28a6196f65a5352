#include <UIKit/Rendering/BackdropBlur.hpp>

#include <UIKit/Animation/AnimationCenter.hpp>
#include <UIKit/UIVisualEffectView.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace detail {

namespace {
// Averages `factor` x `factor` blocks of `area` (ARGB32 or RGB24 pixels, premultiplied)
// into `out`, a block a pixel, rounding up: a last, partial row or column of blocks
// repeats the one before it, which the blur that follows cannot tell apart. Without
// alpha in the area, the result is opaque.
void reduce(const cv::Mat& area, bool hasAlpha, int factor, cv::Mat& out) {
    const int fullWidth = area.cols / factor, fullHeight = area.rows / factor;
    const int width = (area.cols + factor - 1) / factor, height = (area.rows + factor - 1) / factor;
    static thread_local cv::Mat whole;
    if (fullWidth == 0 || fullHeight == 0) {
        // Smaller than a block: one average for all of it.
        cv::resize(area, whole, cv::Size(1, 1), 0, 0, cv::INTER_AREA);
    } else {
        // Whole blocks take OpenCV's fast path for whole factors.
        cv::resize(area(cv::Rect(0, 0, fullWidth * factor, fullHeight * factor)), whole,
                   cv::Size(fullWidth, fullHeight), 0, 0, cv::INTER_AREA);
    }
    if (whole.cols == width && whole.rows == height) {
        std::swap(whole, out);
    } else {
        cv::copyMakeBorder(whole, out, 0, height - whole.rows, 0, width - whole.cols, cv::BORDER_REPLICATE);
    }
    if (!hasAlpha) {
        for (int y = 0; y < out.rows; ++y) {
            auto* row = out.ptr<cv::Vec4b>(y);
            for (int x = 0; x < out.cols; ++x) {
                row[x][3] = 255;
            }
        }
    }
}

// Three box passes a direction (edges extended) approximate a Gaussian of `sigma`
// pixels.
void blur(cv::Mat& image, double sigma) {
    if (sigma < 0.5) {
        return;
    }
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    const int window = 2 * std::max(1, int(std::lround((ideal - 1) / 2))) + 1;
    static thread_local cv::Mat other;
    for (int round = 0; round < 3; ++round) {
        cv::blur(image, other, cv::Size(window, window), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        std::swap(image, other);
    }
}

// `from` moved `weight` / 256 of the way to `to`, both premultiplied ARGB32 pixels: two
// channels at a time, each in its own 16 bits.
inline std::uint32_t mix(std::uint32_t from, std::uint32_t to, std::uint32_t weight) {
    const std::uint32_t keep = 256 - weight;
    const std::uint32_t rb = ((from & 0x00ff00ffu) * keep + (to & 0x00ff00ffu) * weight + 0x00800080u) >> 8;
    const std::uint32_t ag =
        ((from >> 8) & 0x00ff00ffu) * keep + ((to >> 8) & 0x00ff00ffu) * weight + 0x00800080u;
    return (rb & 0x00ff00ffu) | (ag & 0xff00ff00u);
}

// `count` channel bytes, each `weight` / 256 of the way from `upper` to `lower`. This is
// where almost all of the enlarging's time goes (every pixel of the area, once), so it
// runs eight channels at a time where the compiler offers vector types.
void blendRows(const std::uint16_t* upper, const std::uint16_t* lower, std::uint16_t weight,
               std::uint8_t* out, std::size_t count) {
    const std::uint16_t keep = std::uint16_t(256 - weight);
    std::size_t k = 0;
#if defined(__GNUC__)
    using Lanes = std::uint16_t __attribute__((vector_size(16)));
    using Bytes = std::uint8_t __attribute__((vector_size(8)));
    for (; k + 8 <= count; k += 8) {
        Lanes u, l;
        std::memcpy(&u, upper + k, sizeof u);
        std::memcpy(&l, lower + k, sizeof l);
        const Lanes mixed = (u * keep + l * weight + 128) >> 8;
        const Bytes bytes = __builtin_convertvector(mixed, Bytes);
        std::memcpy(out + k, &bytes, sizeof bytes);
    }
#endif
    for (; k < count; ++k) {
        out[k] = std::uint8_t((upper[k] * keep + lower[k] * weight + 128) >> 8);
    }
}

// Enlarges `image` (pixels packed as ARGB32) by `factor` with bilinear interpolation
// (pixel centres aligned, edges extended) and writes the part [fromX, toX) x [fromY,
// toY) of the enlarged area, in its own pixels, to `out` (an ARGB32 bitmap whose first
// pixel is (fromX, fromY)). Each reduced row is widened once, then rows are blended down.
void enlarge(const std::vector<std::uint32_t>& image, int imageWidth, int imageHeight, int factor, int fromX,
             int fromY, int toX, int toY, unsigned char* out, std::ptrdiff_t outStride) {
    const int width = toX - fromX;
    // Where an output column or row lies: between reduced pixels i and i + 1, `fraction`
    // / 256 of the way.
    auto locate = [factor](int at, int count, int& index, std::uint16_t& fraction) {
        const double u = std::clamp((at + 0.5) / factor - 0.5, 0.0, double(count - 1));
        index = int(u);
        fraction = std::uint16_t(std::lround((u - index) * 256));
    };
    std::vector<int> left(static_cast<std::size_t>(width));
    std::vector<std::uint16_t> weight(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        locate(fromX + x, imageWidth, left[std::size_t(x)], weight[std::size_t(x)]);
    }
    // A reduced row across the output columns, one channel byte a lane, in memory order.
    const std::size_t channels = std::size_t(width) * 4;
    auto widen = [&](int row, std::vector<std::uint16_t>& into) {
        into.resize(channels);
        const std::uint32_t* line = image.data() + std::size_t(row) * std::size_t(imageWidth);
        for (int x = 0; x < width; ++x) {
            const int i = left[std::size_t(x)];
            const std::uint32_t pixel =
                mix(line[i], line[std::min(i + 1, imageWidth - 1)], weight[std::size_t(x)]);
            std::uint8_t bytes[4];
            std::memcpy(bytes, &pixel, 4);
            for (std::size_t c = 0; c < 4; ++c) {
                into[std::size_t(x) * 4 + c] = bytes[c];
            }
        }
    };
    std::vector<std::uint16_t> upper, lower;
    int upperRow = -1, lowerRow = -1;
    for (int y = 0; y < toY - fromY; ++y) {
        int j;
        std::uint16_t fraction;
        locate(fromY + y, imageHeight, j, fraction);
        const int j1 = std::min(j + 1, imageHeight - 1);
        if (j != upperRow) {
            if (j == lowerRow) {
                std::swap(upper, lower);
                std::swap(upperRow, lowerRow);
            } else {
                widen(j, upper);
                upperRow = j;
            }
        }
        if (j1 != lowerRow) {
            widen(j1, lower);
            lowerRow = j1;
        }
        blendRows(upper.data(), lower.data(), fraction, out + std::ptrdiff_t(y) * outStride, channels);
    }
}

// The device-space bounding box of `rect` (user space), in whole pixels.
void deviceBox(cairo_t* cr, const CGRect& rect, int& x0, int& y0, int& x1, int& y1) {
    double xs[4] = {rect.minX(), rect.maxX(), rect.minX(), rect.maxX()};
    double ys[4] = {rect.minY(), rect.minY(), rect.maxY(), rect.maxY()};
    double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
    for (int i = 0; i < 4; ++i) {
        cairo_user_to_device(cr, &xs[i], &ys[i]);
        left = std::min(left, xs[i]), top = std::min(top, ys[i]);
        right = std::max(right, xs[i]), bottom = std::max(bottom, ys[i]);
    }
    x0 = int(std::floor(left)), y0 = int(std::floor(top));
    x1 = int(std::ceil(right)), y1 = int(std::ceil(bottom));
}
} // namespace

double BackdropBlur::amountOnScreen(const UIVisualEffectView& view) {
    if (auto value =
            detail::AnimationCenter::shared().presentationValue(&view, detail::AnimatableProperty::effect)) {
        if (const auto* amount = std::get_if<double>(&*value)) {
            return std::clamp(*amount, 0.0, 1.0);
        }
    }
    return view.effect() ? 1.0 : 0.0;
}

void BackdropBlur::draw(cairo_t* cr, const CGRect& bounds, double amount, double opacity) {
    amount = std::clamp(amount, 0.0, 1.0);
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (amount <= 0 || opacity <= 0 || bounds.isEmpty()) {
        return;
    }
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) {
        return;
    }
    const cairo_format_t format = cairo_image_surface_get_format(target);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
        return;
    }

    // The area to read: the bounds and the clip, in the target's pixels.
    int x0, y0, x1, y1;
    deviceBox(cr, bounds, x0, y0, x1, y1);
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    int kx0, ky0, kx1, ky1;
    deviceBox(cr, {cx0, cy0, cx1 - cx0, cy1 - cy0}, kx0, ky0, kx1, ky1);
    double offsetX, offsetY;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    const int dx = int(std::lround(offsetX)), dy = int(std::lround(offsetY));
    x0 = std::max({x0, kx0, -dx}), y0 = std::max({y0, ky0, -dy});
    x1 = std::min({x1, kx1, cairo_image_surface_get_width(target) - dx});
    y1 = std::min({y1, ky1, cairo_image_surface_get_height(target) - dy});
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) {
        return;
    }

    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const double sigma = lightSigmaPoints * amount * std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
    if (sigma < faintestSigmaPixels) {
        // Too faint to see blurred (the last frames of a fade out): the veil alone,
        // white over the area, as the full path would paint it.
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, bounds.minX(), bounds.minY(), bounds.width(), bounds.height());
        cairo_set_source_rgba(cr, 1, 1, 1, lightVeilAlpha * amount * opacity);
        cairo_fill(cr);
        cairo_restore(cr);
        return;
    }
    // Reduced so that the Gaussian spans four to eight of the reduced pixels, and to a
    // quarter a direction at least: a faint blur at full resolution (the first and last
    // frames of every fade) would cost ten frames' time on a phone screen. The price is a
    // blur of about six pixels at the least (one box of one reduced pixel), stronger than
    // asked for in a frame or two of a fade, under a veil of a few percent.
    const int factor = std::clamp(int(sigma / 4), 4, 16);

    cairo_surface_flush(target);
    // Scratch space kept from one pass to the next: a full-screen backdrop is megabytes
    // even reduced, which a fresh allocation would fault in again on every frame.
    static thread_local cv::Mat image;
    static thread_local std::vector<std::uint32_t> veiled;
    const cv::Mat area(h, w, CV_8UC4,
                       cairo_image_surface_get_data(target) +
                           std::ptrdiff_t(y0 + dy) * cairo_image_surface_get_stride(target) +
                           std::ptrdiff_t(x0 + dx) * 4,
                       std::size_t(cairo_image_surface_get_stride(target)));
    reduce(area, format == CAIRO_FORMAT_ARGB32, factor, image);
    blur(image, sigma / factor);

    // The veil, white, in 1/256 steps; the result packed as ARGB32 pixels.
    const int veil = int(std::lround(lightVeilAlpha * amount * 256));
    const int keep = 256 - veil, add = 255 * veil + 128;
    veiled.resize(std::size_t(image.cols) * std::size_t(image.rows));
    bool opaque = true;
    for (int y = 0; y < image.rows; ++y) {
        const auto* row = image.ptr<cv::Vec4b>(y);
        std::uint32_t* out = veiled.data() + std::size_t(y) * std::size_t(image.cols);
        for (int x = 0; x < image.cols; ++x) {
            std::uint32_t pixel = 0;
            for (int c = 0; c < 4; ++c) {
                pixel |= std::uint32_t(std::min((row[x][c] * keep + add) >> 8, 255)) << (8 * c);
            }
            opaque = opaque && (pixel >> 24) == 0xffu;
            out[x] = pixel;
        }
    }

    cairo_save(cr);
    cairo_identity_matrix(cr);
    // An opaque result at full opacity under a clip of one whole-pixel rectangle is
    // written straight into the target; anything else is composited through the clip.
    bool written = false;
    if (opacity >= 1 && opaque) {
        cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
        if (clip->status == CAIRO_STATUS_SUCCESS && clip->num_rectangles == 1) {
            const cairo_rectangle_t r = clip->rectangles[0];
            const bool whole = r.x == std::floor(r.x) && r.y == std::floor(r.y) &&
                               r.width == std::floor(r.width) && r.height == std::floor(r.height);
            if (whole) {
                const int rx0 = std::max(x0, int(r.x)), ry0 = std::max(y0, int(r.y));
                const int rx1 = std::min(x1, int(r.x + r.width)), ry1 = std::min(y1, int(r.y + r.height));
                if (rx1 > rx0 && ry1 > ry0) {
                    unsigned char* data = cairo_image_surface_get_data(target);
                    const int stride = cairo_image_surface_get_stride(target);
                    enlarge(veiled, image.cols, image.rows, factor, rx0 - x0, ry0 - y0, rx1 - x0, ry1 - y0,
                            data + std::ptrdiff_t(ry0 + dy) * stride + std::ptrdiff_t(rx0 + dx) * 4, stride);
                    cairo_surface_mark_dirty_rectangle(target, rx0 + dx, ry0 + dy, rx1 - rx0, ry1 - ry0);
                }
                written = true;
            }
        }
        cairo_rectangle_list_destroy(clip);
    }
    if (!written) {
        cairo_surface_t* result = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        if (cairo_surface_status(result) == CAIRO_STATUS_SUCCESS) {
            cairo_surface_flush(result);
            enlarge(veiled, image.cols, image.rows, factor, 0, 0, w, h, cairo_image_surface_get_data(result),
                    cairo_image_surface_get_stride(result));
            cairo_surface_mark_dirty(result);
            cairo_set_source_surface(cr, result, x0, y0);
            cairo_new_path(cr);
            cairo_rectangle(cr, x0, y0, w, h);
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, opacity);
        }
        cairo_surface_destroy(result);
    }
    cairo_restore(cr);
}

} // namespace detail

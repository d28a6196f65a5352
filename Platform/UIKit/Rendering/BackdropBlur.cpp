#include <UIKit/Rendering/BackdropBlur.hpp>

#include <UIKit/Animation/AnimationCenter.hpp>
#include <UIKit/UIVisualEffectView.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace detail {

namespace {
// Premultiplied ARGB pixels of the reduced backdrop, one int per channel.
struct Channels {
    int width = 0;
    int height = 0;
    std::vector<int> values; // (y * width + x) * 4 + channel; channel 3 is alpha

    int* at(int x, int y) {
        return values.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
    }
};

// Averages `factor` x `factor` blocks of the device rectangle (x0, y0, w, h) of an
// ARGB32 or RGB24 surface (`stride` bytes a row) into `out`. Large blocks are sampled
// on a grid a third of the block apart: the Gaussian that follows spans several
// blocks, so what the skipped pixels would add is smoothed away.
void reduce(const unsigned char* data, int stride, bool hasAlpha, int x0, int y0, int w, int h, int factor,
            Channels& out) {
    out.width = (w + factor - 1) / factor;
    out.height = (h + factor - 1) / factor;
    // Every value is written below.
    out.values.resize(std::size_t(out.width) * std::size_t(out.height) * 4);
    const int step = std::max(1, factor / 3);
    const std::uint32_t alphaFill = hasAlpha ? 0u : 0xff000000u;
    std::vector<std::uint32_t> sums(std::size_t(out.width) * 4);
    std::vector<std::uint32_t> counts(std::size_t(out.width));
    for (int by = 0; by < out.height; ++by) {
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(counts.begin(), counts.end(), 0);
        const int rowEnd = std::min(h, (by + 1) * factor);
        for (int y = by * factor; y < rowEnd; y += step) {
            const auto* row =
                reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y0 + y) * stride) + x0;
            for (int bx = 0; bx < out.width; ++bx) {
                std::uint32_t b = 0, g = 0, r = 0, a = 0, n = 0;
                const int end = std::min(w, (bx + 1) * factor);
                for (int x = bx * factor; x < end; x += step, ++n) {
                    const std::uint32_t p = row[x] | alphaFill;
                    b += p & 0xffu;
                    g += (p >> 8) & 0xffu;
                    r += (p >> 16) & 0xffu;
                    a += p >> 24;
                }
                std::uint32_t* s = sums.data() + std::size_t(bx) * 4;
                s[0] += b, s[1] += g, s[2] += r, s[3] += a;
                counts[std::size_t(bx)] += n;
            }
        }
        for (int bx = 0; bx < out.width; ++bx) {
            const std::uint32_t count = counts[std::size_t(bx)];
            const std::uint32_t* s = sums.data() + std::size_t(bx) * 4;
            int* o = out.at(bx, by);
            for (int c = 0; c < 4; ++c) {
                o[c] = int((s[c] + count / 2) / count);
            }
        }
    }
}

// One box pass of `radius` along `count` pixels of four channels, `step` ints apart;
// pixels beyond either end repeat the end pixel. `line` is scratch space.
void boxPass(int* start, int count, std::ptrdiff_t step, int radius, std::vector<int>& line) {
    // The line with `radius` copies of each end pixel on either side.
    line.resize(std::size_t(count + 2 * radius + 1) * 4);
    int* padded = line.data();
    for (int i = -radius; i < count + radius + 1; ++i) {
        const int* source = start + std::clamp(i, 0, count - 1) * step;
        int* target = padded + (i + radius) * 4;
        target[0] = source[0], target[1] = source[1], target[2] = source[2], target[3] = source[3];
    }
    const int window = 2 * radius + 1;
    // Division by the window as a multiplication: exact to well under one level.
    const int reciprocal = ((1 << 16) + window / 2) / window;
    int sum[4] = {0, 0, 0, 0};
    for (int i = 0; i < window; ++i) {
        for (int c = 0; c < 4; ++c) {
            sum[c] += padded[i * 4 + c];
        }
    }
    for (int i = 0; i < count; ++i) {
        int* out = start + i * step;
        const int* leaving = padded + i * 4;
        const int* entering = padded + (i + window) * 4;
        for (int c = 0; c < 4; ++c) {
            out[c] = (sum[c] * reciprocal + (1 << 15)) >> 16;
            sum[c] += entering[c] - leaving[c];
        }
    }
}

// The same box pass down every column at once, a row at a time: the columns of a row lie
// side by side in memory, which a pass down one column after another would leave
// unused. Rows beyond either end repeat the end row. `source` and `sums` are scratch
// space.
void verticalBoxPass(Channels& image, int radius, std::vector<int>& source, std::vector<int>& sums) {
    const std::size_t rowInts = std::size_t(image.width) * 4;
    source = image.values;
    sums.assign(rowInts, 0);
    auto row = [&](int y) {
        return source.data() + std::size_t(std::clamp(y, 0, image.height - 1)) * rowInts;
    };
    const int window = 2 * radius + 1;
    const int reciprocal = ((1 << 16) + window / 2) / window;
    for (int y = -radius; y <= radius; ++y) {
        const int* entering = row(y);
        for (std::size_t k = 0; k < rowInts; ++k) {
            sums[k] += entering[k];
        }
    }
    for (int y = 0; y < image.height; ++y) {
        int* out = image.at(0, y);
        const int* leaving = row(y - radius);
        const int* entering = row(y + radius + 1);
        for (std::size_t k = 0; k < rowInts; ++k) {
            out[k] = (sums[k] * reciprocal + (1 << 15)) >> 16;
            sums[k] += entering[k] - leaving[k];
        }
    }
}

// Three box passes a direction approximate a Gaussian of `sigma` pixels.
void blur(Channels& image, double sigma) {
    if (sigma < 0.5) {
        return;
    }
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    const int radius = std::max(1, int(std::lround((ideal - 1) / 2)));
    static thread_local std::vector<int> line, source, sums;
    for (int round = 0; round < 3; ++round) {
        for (int y = 0; y < image.height; ++y) {
            boxPass(image.at(0, y), image.width, 4, radius, line);
        }
        verticalBoxPass(image, radius, source, sums);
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
    static thread_local Channels image;
    static thread_local std::vector<std::uint32_t> veiled;
    reduce(cairo_image_surface_get_data(target), cairo_image_surface_get_stride(target),
           format == CAIRO_FORMAT_ARGB32, x0 + dx, y0 + dy, w, h, factor, image);
    blur(image, sigma / factor);

    // The veil, white, in 1/256 steps; the result packed as ARGB32 pixels.
    const int veil = int(std::lround(lightVeilAlpha * amount * 256));
    const int keep = 256 - veil, add = 255 * veil + 128;
    veiled.resize(std::size_t(image.width) * std::size_t(image.height));
    bool opaque = true;
    for (std::size_t i = 0; i < veiled.size(); ++i) {
        std::uint32_t pixel = 0;
        for (std::size_t c = 0; c < 4; ++c) {
            const int v = image.values[i * 4 + c];
            pixel |= std::uint32_t(std::clamp((v * keep + add) >> 8, 0, 255)) << (8 * c);
        }
        opaque = opaque && (pixel >> 24) == 0xffu;
        veiled[i] = pixel;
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
                    enlarge(veiled, image.width, image.height, factor, rx0 - x0, ry0 - y0, rx1 - x0, ry1 - y0,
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
            enlarge(veiled, image.width, image.height, factor, 0, 0, w, h,
                    cairo_image_surface_get_data(result), cairo_image_surface_get_stride(result));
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

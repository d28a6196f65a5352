#include <AVFoundation/FrameSources/VideoRangeConverter.hpp>

#include <Support/CpuFeatures.hpp>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ORVALEN_X86_VECTORS 1
#endif

namespace detail {

namespace {

// OpenCV's BGR to I420 coefficients (BT.601, video range), 20-bit fixed point. Every sum
// stays positive and within range, so no clamping is needed: luma 16 to 235, chroma 16
// to 240.
constexpr int shift = 20;
constexpr int redToY = 269484, greenToY = 528482, blueToY = 102760;
constexpr int redToU = -155188, greenToU = -305135, blueToU = 460324;
constexpr int redToV = 460324, greenToV = -385875, blueToV = -74448;
constexpr int lumaBias = (16 << shift) + (1 << (shift - 1));
constexpr int chromaBias = (128 << shift) + (1 << (shift - 1));

std::uint8_t lumaOf(const std::uint8_t* bgr) {
    return std::uint8_t((redToY * bgr[2] + greenToY * bgr[1] + blueToY * bgr[0] + lumaBias) >> shift);
}

void chromaOf(const std::uint8_t* bgr, std::uint8_t* uv) {
    const int blue = bgr[0], green = bgr[1], red = bgr[2];
    uv[0] = std::uint8_t((redToU * red + greenToU * green + blueToU * blue + chromaBias) >> shift);
    uv[1] = std::uint8_t((redToV * red + greenToV * green + blueToV * blue + chromaBias) >> shift);
}

// A row's lumas: pixel i of `bgr` to out[i], or to out[count - 1 - i] backward. Pixels
// from `first` on.
void lumaRowFrom(int first, const std::uint8_t* bgr, int count, std::uint8_t* out, bool backward) {
    for (int i = first; i < count; ++i) {
        out[backward ? count - 1 - i : i] = lumaOf(bgr + 3 * i);
    }
}

// Chroma of every other pixel: pixel 2i of `bgr` to pair i of `uv`, or to pair
// count - 1 - i backward. Samples from `first` on.
void chromaRowFrom(int first, const std::uint8_t* bgr, int count, std::uint8_t* uv, bool backward) {
    for (int i = first; i < count; ++i) {
        chromaOf(bgr + 6 * i, uv + 2 * (backward ? count - 1 - i : i));
    }
}

void lumaRow(const std::uint8_t* bgr, int count, std::uint8_t* out, bool backward) {
    lumaRowFrom(0, bgr, count, out, backward);
}

void chromaRow(const std::uint8_t* bgr, int count, std::uint8_t* uv, bool backward) {
    chromaRowFrom(0, bgr, count, uv, backward);
}

#ifdef ORVALEN_X86_VECTORS

#define ORVALEN_AVX2 __attribute__((target("avx2")))
// Small helpers must be inlined: vectors passed between functions go through memory.
#define ORVALEN_AVX2_INLINE inline __attribute__((target("avx2"), always_inline))

// Eight pixels, 0-3 in the low lane and 4-7 in the high one, twelve bytes each; reads
// four bytes past the eighth pixel.
ORVALEN_AVX2_INLINE __m256i loadEightPixels(const std::uint8_t* bgr) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 12));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// One byte of each of the lane's four pixels into 32-bit slots.
ORVALEN_AVX2_INLINE __m256i channel(__m256i pixels, char c) {
    const __m256i pick = _mm256_setr_epi8(c, -1, -1, -1, char(c + 3), -1, -1, -1, char(c + 6), -1, -1, -1,
                                          char(c + 9), -1, -1, -1, c, -1, -1, -1, char(c + 3), -1, -1, -1,
                                          char(c + 6), -1, -1, -1, char(c + 9), -1, -1, -1);
    return _mm256_shuffle_epi8(pixels, pick);
}

ORVALEN_AVX2_INLINE __m256i weigh(__m256i red, __m256i green, __m256i blue, int r, int g, int b, int bias) {
    const __m256i sum = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(red, _mm256_set1_epi32(r)),
                         _mm256_mullo_epi32(green, _mm256_set1_epi32(g))),
        _mm256_add_epi32(_mm256_mullo_epi32(blue, _mm256_set1_epi32(b)), _mm256_set1_epi32(bias)));
    return _mm256_srli_epi32(sum, shift);
}

// Lumas of eight pixels as loaded by loadEightPixels, in 32-bit slots, in pixel order.
ORVALEN_AVX2_INLINE __m256i eightLumas(__m256i pixels) {
    return weigh(channel(pixels, 2), channel(pixels, 1), channel(pixels, 0), redToY, greenToY, blueToY,
                 lumaBias);
}

// Sixteen values below 256 in two vectors of 32-bit slots, to sixteen bytes in order.
ORVALEN_AVX2_INLINE __m128i sixteenBytes(__m256i first, __m256i second) {
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(first, second), 0xD8);
    return _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
}

ORVALEN_AVX2 void lumaRowAvx2(const std::uint8_t* bgr, int count, std::uint8_t* out, bool backward) {
    const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    int i = 0;
    // Sixteen pixels read 52 bytes: stay two pixels clear of the row's end.
    for (; i + 18 <= count; i += 16) {
        const std::uint8_t* pixels = bgr + 3 * i;
        const __m128i lumas =
            sixteenBytes(eightLumas(loadEightPixels(pixels)), eightLumas(loadEightPixels(pixels + 24)));
        if (backward) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + count - 16 - i),
                             _mm_shuffle_epi8(lumas, reverse));
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), lumas);
        }
    }
    // Clean upper halves, or the SSE code that follows (ours, OpenCV's) pays for them.
    _mm256_zeroupper();
    lumaRowFrom(i, bgr, count, out, backward);
}

// Pixels 0 and 2 of each lane's four into two 32-bit slots: slots 0 and 1 when `low`,
// else 2 and 3.
ORVALEN_AVX2_INLINE __m256i evenPixelsChannel(__m256i pixels, char c, bool low) {
    const char a = c, b = char(c + 6), z = -1;
    const __m256i pick = low ? _mm256_setr_epi8(a, z, z, z, b, z, z, z, z, z, z, z, z, z, z, z, a, z, z, z, b,
                                                z, z, z, z, z, z, z, z, z, z, z)
                             : _mm256_setr_epi8(z, z, z, z, z, z, z, z, a, z, z, z, b, z, z, z, z, z, z, z, z,
                                                z, z, z, a, z, z, z, b, z, z, z);
    return _mm256_shuffle_epi8(pixels, pick);
}

// Chroma pairs (u | v << 8) of pixels 0, 2, ..., 14 of sixteen, in the slot order
// 0 1 4 5 | 2 3 6 7.
ORVALEN_AVX2_INLINE __m256i eightChromas(const std::uint8_t* bgr) {
    const __m256i first = loadEightPixels(bgr), second = loadEightPixels(bgr + 24);
    __m256i colours[3];
    for (char c = 0; c < 3; ++c) {
        colours[int(c)] =
            _mm256_or_si256(evenPixelsChannel(first, c, true), evenPixelsChannel(second, c, false));
    }
    const __m256i u = weigh(colours[2], colours[1], colours[0], redToU, greenToU, blueToU, chromaBias);
    const __m256i v = weigh(colours[2], colours[1], colours[0], redToV, greenToV, blueToV, chromaBias);
    return _mm256_or_si256(u, _mm256_slli_epi32(v, 8));
}

ORVALEN_AVX2 void chromaRowAvx2(const std::uint8_t* bgr, int count, std::uint8_t* uv, bool backward) {
    // Two groups of eight in 16-bit slots come out as 0 1 4 5 8 9 12 13 | 2 3 6 7 10 11
    // 14 15; pairs of slots are put in order (or backward, then swapped in each pair).
    const __m256i inOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256i backwardOrder = _mm256_setr_epi32(7, 3, 6, 2, 5, 1, 4, 0);
    const __m256i swapHalves = _mm256_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13, 2, 3, 0,
                                                1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13);
    int i = 0;
    // Sixteen samples read 100 bytes from the first: stay clear of the row's end.
    for (; i + 18 <= count; i += 16) {
        const std::uint8_t* pixels = bgr + 6 * i;
        const __m256i pairs = _mm256_packus_epi32(eightChromas(pixels), eightChromas(pixels + 48));
        if (backward) {
            const __m256i reversed =
                _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(pairs, backwardOrder), swapHalves);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(uv + 2 * (count - 16 - i)), reversed);
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(uv + 2 * i),
                                _mm256_permutevar8x32_epi32(pairs, inOrder));
        }
    }
    _mm256_zeroupper();
    chromaRowFrom(i, bgr, count, uv, backward);
}

// Transposes, in place, a block of N rows of N elements held in N vectors: N = 16 bytes
// or 8 16-bit values. Interleaving row k with row k + N/2, log2(N) times over, does it.
template <int N, typename Interleave> void transposeBlock(__m128i (&rows)[N], Interleave interleave) {
    for (int round = 1; round < N; round *= 2) {
        __m128i next[N];
        for (int k = 0; k < N / 2; ++k) {
            interleave(rows[k], rows[k + N / 2], next[2 * k], next[2 * k + 1]);
        }
        for (int k = 0; k < N; ++k) {
            rows[k] = next[k];
        }
    }
}

#endif // ORVALEN_X86_VECTORS

// out[r][c] = in[rowsForward ? c : inRows - 1 - c][colsForward ? r : inCols - 1 - r]: the
// plane turned a quarter (or mirrored across a diagonal). Strides in elements.
template <typename Element>
void transpose(const Element* in, int inRows, int inCols, std::size_t inStride, Element* out,
               std::size_t outStride, bool rowsForward, bool colsForward) {
    auto inRow = [&](int c) { return rowsForward ? c : inRows - 1 - c; };
    auto inCol = [&](int r) { return colsForward ? r : inCols - 1 - r; };
    int blockRows = 0, blockCols = 0; // the part done in whole vector blocks
#ifdef ORVALEN_X86_VECTORS
    constexpr int N = 16 / int(sizeof(Element));
    blockRows = inCols / N * N;
    blockCols = inRows / N * N;
    // Tiles of 64 x 64 elements, so that the cache lines read down the columns of the
    // plane are used whole before they are let go.
    constexpr int tile = 64;
    for (int tileRow = 0; tileRow < blockRows; tileRow += tile) {
        for (int tileCol = 0; tileCol < blockCols; tileCol += tile) {
            for (int r0 = tileRow; r0 < std::min(blockRows, tileRow + tile); r0 += N) {
                // The in-plane columns of these out rows, lowest first.
                const int firstCol = colsForward ? r0 : inCols - r0 - N;
                for (int c0 = tileCol; c0 < std::min(blockCols, tileCol + tile); c0 += N) {
                    __m128i rows[N];
                    for (int i = 0; i < N; ++i) {
                        rows[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(
                            in + std::size_t(inRow(c0 + i)) * inStride + firstCol));
                    }
                    if constexpr (N == 16) {
                        transposeBlock(rows, [](__m128i a, __m128i b, __m128i& low, __m128i& high) {
                            low = _mm_unpacklo_epi8(a, b);
                            high = _mm_unpackhi_epi8(a, b);
                        });
                    } else {
                        transposeBlock(rows, [](__m128i a, __m128i b, __m128i& low, __m128i& high) {
                            low = _mm_unpacklo_epi16(a, b);
                            high = _mm_unpackhi_epi16(a, b);
                        });
                    }
                    for (int j = 0; j < N; ++j) {
                        const int r = colsForward ? r0 + j : r0 + N - 1 - j;
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + std::size_t(r) * outStride + c0),
                                         rows[j]);
                    }
                }
            }
        }
    }
#endif
    const int outRows = inCols, outCols = inRows;
    for (int r = 0; r < outRows; ++r) {
        Element* target = out + std::size_t(r) * outStride;
        const Element* source = in + inCol(r);
        // Whole blocks covered rows below blockRows up to column blockCols.
        for (int c = r < blockRows ? blockCols : 0; c < outCols; ++c) {
            target[c] = source[std::size_t(inRow(c)) * inStride];
        }
    }
}

// Planes in the picture's own orientation, for quarter turns; per thread, kept between
// frames.
struct Scratch {
    std::vector<std::uint8_t> luma;
    std::vector<std::uint8_t> chroma;
};

Scratch& scratch() {
    thread_local Scratch instance;
    return instance;
}

} // namespace

void VideoRangeConverter::convert(const cv::Mat& bgr, int clockwiseDegrees, bool mirrored, CVPixelBuffer& out,
                                  Path path) {
    const int degrees = ((clockwiseDegrees % 360) + 360) % 360;
    const bool quarter = degrees == 90 || degrees == 270;
    const int width = bgr.cols, height = bgr.rows;
    const int outWidth = quarter ? height : width, outHeight = quarter ? width : height;
    if (bgr.type() != CV_8UC3 || degrees % 90 != 0 || std::size_t(outWidth) != out.width() ||
        std::size_t(outHeight) != out.height() ||
        out.pixelFormat() != kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange) {
        throw std::invalid_argument(
            "VideoRangeConverter::convert needs an 8-bit BGR picture and a '420v' buffer of its turned size");
    }
    auto luma = lumaRow;
    auto chroma = chromaRow;
#ifdef ORVALEN_X86_VECTORS
    if (path == Path::fastest && processorHasAvx2()) {
        luma = lumaRowAvx2;
        chroma = chromaRowAvx2;
    }
#else
    (void)path;
#endif
    std::uint8_t* lumaPlane = out.baseAddressOfPlane(0);
    std::uint8_t* chromaPlane = out.baseAddressOfPlane(1);
    const std::size_t lumaStride = out.bytesPerRowOfPlane(0), chromaStride = out.bytesPerRowOfPlane(1);
    const int chromaWidth = (width + 1) / 2;

    if (!quarter) {
        // Each out row is a picture row, read forward or backward; its chroma comes from
        // the pixels at even out columns, which are the picture's odd ones when a row of
        // even width is read backward.
        const bool backward = (degrees == 180) != mirrored;
        const int firstChroma = backward ? (width - 1) % 2 : 0;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = bgr.ptr<std::uint8_t>(degrees == 180 ? height - 1 - y : y);
            luma(row, width, lumaPlane + std::size_t(y) * lumaStride, backward);
            if (y % 2 == 0) {
                chroma(row + 3 * firstChroma, chromaWidth, chromaPlane + std::size_t(y / 2) * chromaStride,
                       backward);
            }
        }
        return;
    }

    // A quarter turn: out row r is picture column r (90) or width - 1 - r (270); along it
    // the picture's rows run forward when the turn and the mirror cancel out.
    const bool rowsForward = (degrees == 90) == mirrored;
    const bool colsForward = degrees == 90;
    // Chroma comes from the picture pixels at even out rows and columns.
    const int firstChromaRow = rowsForward ? 0 : (height - 1) % 2;
    const int firstChromaCol = colsForward ? 0 : (width - 1) % 2;
    const int chromaRows = (height - firstChromaRow + 1) / 2, chromaCols = (width - firstChromaCol + 1) / 2;
    Scratch& planes = scratch();
    planes.luma.resize(std::size_t(width) * std::size_t(height));
    planes.chroma.resize(std::size_t(chromaRows) * std::size_t(chromaCols) * 2);
    for (int y = 0; y < height; ++y) {
        luma(bgr.ptr<std::uint8_t>(y), width, planes.luma.data() + std::size_t(y) * std::size_t(width),
             false);
    }
    for (int a = 0; a < chromaRows; ++a) {
        chroma(bgr.ptr<std::uint8_t>(firstChromaRow + 2 * a) + 3 * firstChromaCol, chromaCols,
               planes.chroma.data() + std::size_t(a) * std::size_t(chromaCols) * 2, false);
    }
    transpose(planes.luma.data(), height, width, std::size_t(width), lumaPlane, lumaStride, rowsForward,
              colsForward);
    // Chroma pairs move as 16-bit values; the planes' row strides are even.
    transpose(reinterpret_cast<const std::uint16_t*>(planes.chroma.data()), chromaRows, chromaCols,
              std::size_t(chromaCols), reinterpret_cast<std::uint16_t*>(chromaPlane), chromaStride / 2,
              rowsForward, colsForward);
}

} // namespace detail

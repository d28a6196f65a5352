/*
 * Allocates pixel buffers as one zero-filled byte vector, with the plane layout recorded
 * alongside. make returns a shared buffer, while allocate returns a uniquely owned one to callers
 * holding a PassKey for the pool. Both go through allocateBuffer, which throws for a zero size or
 * an unsupported format.
 */
#include <CoreMedia/CVPixelBuffer.hpp>

#include <stdexcept>

namespace {
// Rows start on 64-byte boundaries, as camera buffers usually do.
std::size_t alignedRow(std::size_t bytes) {
    // Rounds up to a multiple of 64: 100 gives 128, and 64 stays 64.
    return (bytes + 63) & ~std::size_t(63);
}
} // namespace

std::shared_ptr<CVPixelBuffer> CVPixelBuffer::make(std::size_t width, std::size_t height, OSType format) {
    return std::shared_ptr<CVPixelBuffer>(allocateBuffer(width, height, format));
}

std::unique_ptr<CVPixelBuffer> CVPixelBuffer::allocate(detail::PassKey<CVPixelBufferPool>, std::size_t width,
                                                       std::size_t height, OSType format) {
    return allocateBuffer(width, height, format);
}

std::unique_ptr<CVPixelBuffer> CVPixelBuffer::allocateBuffer(std::size_t width, std::size_t height,
                                                             OSType format) {
    if (width == 0 || height == 0) {
        throw std::invalid_argument("a pixel buffer needs a positive width and height");
    }
    auto buffer = std::unique_ptr<CVPixelBuffer>(new CVPixelBuffer());
    buffer->width_ = width;
    buffer->height_ = height;
    buffer->format_ = format;
    std::size_t offset = 0;
    switch (format) {
    case kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange:
    case kCVPixelFormatType_420YpCbCr8BiPlanarFullRange: {
        std::size_t lumaRow = alignedRow(width);
        buffer->planes_.push_back({0, lumaRow, width, height});
        offset = lumaRow * height;
        // Odd sizes round chroma up: width 641 and height 481 give 321 x 241 CbCr pairs, each row
        // of 642 bytes padded to 704.
        std::size_t cw = (width + 1) / 2, ch = (height + 1) / 2;
        std::size_t chromaRow = alignedRow(cw * 2);
        buffer->planes_.push_back({offset, chromaRow, cw, ch});
        offset += chromaRow * ch;
        break;
    }
    case kCVPixelFormatType_32BGRA: {
        std::size_t row = alignedRow(width * 4);
        buffer->planes_.push_back({0, row, width, height});
        offset = row * height;
        break;
    }
    default:
        throw std::invalid_argument("unsupported pixel format");
    }
    // offset has accumulated the size of every plane, so the storage holds all planes back to
    // back.
    buffer->storage_.assign(offset, 0);
    return buffer;
}

/*
 * Wraps Cairo ARGB32 image surfaces as shared bitmaps. make and fromSurface create them, and each
 * image holds its own reference to its surface, dropped in the destructor. pixel and data read the
 * premultiplied bytes that Cairo keeps, and writePNG saves them as a file.
 */
#include <CoreGraphics/CGImage.hpp>

std::shared_ptr<CGImage> CGImage::make(std::size_t width, std::size_t height) {
    // Zero sizes and sizes above 32767 give no image.
    if (width == 0 || height == 0 || width > 32767 || height > 32767) {
        return nullptr;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height));
    auto image = fromSurface(surface);
    // fromSurface took its own reference, so releasing the creation reference leaves the image as
    // the sole owner.
    cairo_surface_destroy(surface);
    return image;
}

std::shared_ptr<CGImage> CGImage::fromSurface(cairo_surface_t* surface) {
    // Only a valid ARGB32 image surface is accepted.
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
        return nullptr;
    }
    return std::shared_ptr<CGImage>(new CGImage(cairo_surface_reference(surface)));
}

CGImage::CGImage(cairo_surface_t* surface)
    : surface_(surface), width_(std::size_t(cairo_image_surface_get_width(surface))),
      height_(std::size_t(cairo_image_surface_get_height(surface))) {}

CGImage::~CGImage() {
    cairo_surface_destroy(surface_);
}

std::size_t CGImage::bytesPerRow() const {
    return std::size_t(cairo_image_surface_get_stride(surface_));
}

const std::uint8_t* CGImage::data() const {
    // Flushing makes drawing that Cairo may still hold back visible in the returned bytes.
    cairo_surface_flush(surface_);
    return cairo_image_surface_get_data(surface_);
}

CGImage::Pixel CGImage::pixel(std::size_t x, std::size_t y) const {
    if (x >= width_ || y >= height_) {
        return {};
    }
    const auto* row = data() + y * bytesPerRow();
    // Reading a whole uint32 in native byte order gives the ARGB value whatever the machine's
    // endianness.
    std::uint32_t argb = reinterpret_cast<const std::uint32_t*>(row)[x];
    std::uint8_t a = std::uint8_t(argb >> 24);
    if (a == 0) {
        return {};
    }
    // Rounded division undoes premultiplication: with a = 128, a stored 64 gives (64 x 255 + 64) /
    // 128 = 128.
    auto unpremultiply = [a](std::uint32_t c) { return std::uint8_t((c * 255 + a / 2) / a); };
    return {unpremultiply((argb >> 16) & 0xff), unpremultiply((argb >> 8) & 0xff), unpremultiply(argb & 0xff),
            a};
}

bool CGImage::writePNG(const std::string& path, std::string* error) const {
    cairo_status_t status = cairo_surface_write_to_png(surface_, path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        if (error) {
            *error = "Could not write the PNG file \"" + path + "\": " + cairo_status_to_string(status) + ".";
        }
        return false;
    }
    return true;
}

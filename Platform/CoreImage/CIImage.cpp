#include <CoreImage/CIImage.hpp>

#include <opencv2/imgproc.hpp>

std::shared_ptr<CIImage> CIImage::imageWithCVImageBuffer(CVImageBufferRef buffer) {
    if (!buffer) {
        return nullptr;
    }
    return std::shared_ptr<CIImage>(new CIImage(std::move(buffer)));
}

CGRect CIImage::extent() const {
    return {0, 0, double(pixelBuffer_->width()), double(pixelBuffer_->height())};
}

bool CIImage::renderBGRA(std::uint8_t* destination, std::size_t stride, std::size_t width,
                         std::size_t height) const {
    const auto& buffer = *pixelBuffer_;
    if (!destination || width != buffer.width() || height != buffer.height() || stride < width * 4) {
        return false;
    }
    cv::Mat out(int(height), int(width), CV_8UC4, destination, stride);
    const int w = int(buffer.width()), h = int(buffer.height());
    if (buffer.isPlanar()) {
        cv::Mat luma(h, w, CV_8UC1, const_cast<std::uint8_t*>(buffer.baseAddressOfPlane(0)),
                     buffer.bytesPerRowOfPlane(0));
        cv::Mat chroma(int(buffer.heightOfPlane(1)), int(buffer.widthOfPlane(1)), CV_8UC2,
                       const_cast<std::uint8_t*>(buffer.baseAddressOfPlane(1)), buffer.bytesPerRowOfPlane(1));
        // An odd width or height has a chroma sample of its own for the last column or
        // row; the luma plane is padded to even (repeating its edge) to convert, and
        // the padding is cut off again.
        const int paddedWidth = (w + 1) & ~1, paddedHeight = (h + 1) & ~1;
        if (paddedWidth == w && paddedHeight == h) {
            cv::cvtColorTwoPlane(luma, chroma, out, cv::COLOR_YUV2BGRA_NV12);
        } else {
            cv::Mat paddedLuma, converted;
            cv::copyMakeBorder(luma, paddedLuma, 0, paddedHeight - h, 0, paddedWidth - w,
                               cv::BORDER_REPLICATE);
            cv::cvtColorTwoPlane(paddedLuma, chroma(cv::Rect(0, 0, paddedWidth / 2, paddedHeight / 2)),
                                 converted, cv::COLOR_YUV2BGRA_NV12);
            converted(cv::Rect(0, 0, w, h)).copyTo(out);
        }
    } else {
        cv::Mat bgra(h, w, CV_8UC4, const_cast<std::uint8_t*>(buffer.baseAddress()), buffer.bytesPerRow());
        bgra.copyTo(out);
    }
    // Camera frames are opaque: force alpha, which also makes them validly premultiplied.
    for (int y = 0; y < h; ++y) {
        auto* row = out.ptr<std::uint8_t>(y);
        for (int x = 0; x < w; ++x) {
            row[x * 4 + 3] = 255;
        }
    }
    return true;
}

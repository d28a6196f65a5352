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
        if ((w % 2) == 0 && (h % 2) == 0) {
            cv::cvtColorTwoPlane(luma, chroma, out, cv::COLOR_YUV2BGRA_NV12);
        } else {
            // Odd sizes: convert the even part and repeat the last row/column.
            cv::Mat even;
            int ew = std::max(2, w & ~1), eh = std::max(2, h & ~1);
            cv::Mat lumaEven, chromaEven;
            cv::resize(luma, lumaEven, {ew, eh});
            cv::resize(chroma, chromaEven, {ew / 2, eh / 2});
            cv::cvtColorTwoPlane(lumaEven, chromaEven, even, cv::COLOR_YUV2BGRA_NV12);
            cv::resize(even, out, {w, h}, 0, 0, cv::INTER_NEAREST);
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

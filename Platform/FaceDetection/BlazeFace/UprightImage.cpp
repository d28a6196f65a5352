#include <FaceDetection/BlazeFace/UprightImage.hpp>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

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

} // namespace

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
    cv::Mat rgb;
    if (isBiPlanar(format)) {
        // Bi-planar conversion needs even sizes; a reduced image is made even.
        const int reducedWidth = int(std::lround(storedWidth * scale)) & ~1;
        const int reducedHeight = int(std::lround(storedHeight * scale)) & ~1;
        if (scale < 1.0 && reducedWidth >= 2 && reducedHeight >= 2) {
            cv::Mat luma, chroma;
            cv::resize(lumaPlane(buffer), luma, cv::Size(reducedWidth, reducedHeight), 0, 0, cv::INTER_AREA);
            cv::resize(chromaPlane(buffer), chroma, cv::Size(reducedWidth / 2, reducedHeight / 2), 0, 0,
                       cv::INTER_AREA);
            cv::cvtColorTwoPlane(luma, chroma, rgb, cv::COLOR_YUV2RGB_NV12);
        } else {
            rgb = rgbFromBiPlanar(buffer);
        }
    } else if (format == kCVPixelFormatType_32BGRA) {
        cv::Mat bgra = bgraPlane(buffer), reduced = bgra;
        if (scale < 1.0) {
            cv::resize(bgra, reduced,
                       cv::Size(std::max(1, int(std::lround(storedWidth * scale))),
                                std::max(1, int(std::lround(storedHeight * scale)))),
                       0, 0, cv::INTER_AREA);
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

#pragma once

#include <CoreMedia/CVPixelBuffer.hpp>
#include <UIKit/UIImageOrientation.hpp>

#include <opencv2/core.hpp>

#include <optional>
#include <string>

// A frame's pixels as the detector analyses them: turned and mirrored upright by the
// image orientation, in RGB at a reduced size for the network and, when asked, in grey
// at full size for the classification cascades.
//
// Supported buffers: bi-planar 4:2:0 ('420v', '420f') and 'BGRA'. The reduced copy is
// made before the turn, so turning costs little; both copies share one upright geometry.
struct UprightImage {
    // Upright RGB, 8-bit, its longer side at most the `longestSide` asked for.
    cv::Mat rgb;
    // Upright grey, 8-bit, full size; empty unless asked for.
    cv::Mat gray;
    // Size of the upright image at full size, in pixels.
    int width = 0;
    int height = 0;
    // Full-size pixels per `rgb` pixel, along x and y.
    double scaleX = 1;
    double scaleY = 1;

    // Fails (null, with a sentence in `error`) only for an unsupported pixel format.
    static std::optional<UprightImage> make(const CVPixelBuffer& buffer, UIImageOrientation orientation,
                                            int longestSide, bool withGray, std::string& error);

    // `image` turned and mirrored as `orientation` says, as a new matrix (or `image`
    // itself for `up` and unknown values).
    static cv::Mat orient(const cv::Mat& image, UIImageOrientation orientation);
    // Whether the orientation swaps width and height.
    static bool swapsSides(UIImageOrientation orientation);
};

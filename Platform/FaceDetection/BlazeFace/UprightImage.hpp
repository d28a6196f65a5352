#pragma once

#include <CoreMedia/CVPixelBuffer.hpp>
#include <UIKit/UIImageOrientation.hpp>

#include <opencv2/core.hpp>

#include <optional>
#include <string>

// A frame's pixels as the detector analyses them: turned and mirrored upright by the
// image orientation, in RGB at a reduced size for the network. Grey pixels at full size,
// for the classification cascades, are copied out of the buffer one region at a time
// (`storedRect`, `grayCopy`, then `orient`).
//
// Supported buffers: bi-planar 4:2:0 ('420v', '420f') and 'BGRA'. The reduced copy is
// made before the turn, so turning costs little.
struct UprightImage {
    // Upright RGB, 8-bit, its longer side at most the `longestSide` asked for.
    cv::Mat rgb;
    // Size of the upright image at full size, in pixels.
    int width = 0;
    int height = 0;
    // Full-size pixels per `rgb` pixel, along x and y.
    double scaleX = 1;
    double scaleY = 1;

    // Fails (null, with a sentence in `error`) only for an unsupported pixel format.
    static std::optional<UprightImage> make(const CVPixelBuffer& buffer, UIImageOrientation orientation,
                                            int longestSide, std::string& error);

    // Where the rectangle `upright` of the upright picture lies in the stored picture of
    // `storedSize`: turning `grayCopy` of that rectangle by `orient` gives exactly the
    // upright picture's pixels in `upright`.
    static cv::Rect storedRect(const cv::Rect& upright, UIImageOrientation orientation, cv::Size storedSize);
    // A grey copy of a rectangle of the stored picture (within the buffer): the luma of a
    // bi-planar buffer, or a BGRA buffer converted as OpenCV converts to grey. Empty for
    // another pixel format.
    static cv::Mat grayCopy(const CVPixelBuffer& buffer, const cv::Rect& stored);

    // `plane` (8-bit, any channel count) reduced to `size` by averaging areas, as OpenCV's
    // area resize does, at a cost that stays well under a millisecond up to 3840 x 2160:
    // - by a whole factor of 3 or more: the very pixels OpenCV's area resize gives, from a
    //   box filter of our own (OpenCV's own takes milliseconds at large factors);
    // - by a fractional factor, for a `large` frame (above 1280 x 720): first a box filter
    //   by the whole part of half the factor, then OpenCV's area resize of the rest (close
    //   to, not the same as, one area resize; OpenCV's alone takes 3 ms at 1920 x 1080);
    // - otherwise OpenCV's area resize.
    static void shrink(const cv::Mat& plane, cv::Size size, bool large, cv::Mat& out);

    // `image` turned and mirrored as `orientation` says, as a new matrix (or `image`
    // itself for `up` and unknown values).
    static cv::Mat orient(const cv::Mat& image, UIImageOrientation orientation);
    // Whether the orientation swaps width and height.
    static bool swapsSides(UIImageOrientation orientation);
};

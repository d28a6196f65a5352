/*
 * Opens a V4L2 camera through OpenCV when the source is made, then hands out its frames. The open_
 * flag links the two: open sets it only on success, and readImage returns nothing while it is
 * false.
 */
#include <AVFoundation/FrameSources/WebcamFrameSource.hpp>

#include <filesystem>
#include <system_error>

WebcamFrameSource::WebcamFrameSource(std::string devicePath, double frameRate)
    : FrameSource(devicePath, frameRate), devicePath_(std::move(devicePath)) {}

std::shared_ptr<WebcamFrameSource> WebcamFrameSource::make(const std::string& devicePath, double frameRate) {
    auto source = std::shared_ptr<WebcamFrameSource>(new WebcamFrameSource(devicePath, frameRate));
    source->open();
    return source;
}

void WebcamFrameSource::open() {
    std::error_code error;
    // The error_code form does not throw, and a lookup error counts as no device.
    if (!std::filesystem::exists(devicePath_, error)) {
        reportProblem("there is no camera device at " + devicePath_ + ".");
        return;
    }
    try {
        if (capture_.open(devicePath_, cv::CAP_V4L2)) {
            capture_.set(cv::CAP_PROP_FPS, frameRate());
            open_ = true;
            return;
        }
    } catch (const cv::Exception&) {
    }
    reportProblem("the camera device " + devicePath_ + " cannot be opened (busy, or not a capture device).");
}

std::optional<cv::Mat> WebcamFrameSource::readImage() {
    if (!open_) {
        return std::nullopt;
    }
    cv::Mat frame;
    try {
        if (capture_.read(frame) && !frame.empty()) {
            return frame;
        }
    } catch (const cv::Exception&) {
    }
    // Clearing open_ after the release makes every later read return at once, so the loss is
    // reported only once.
    capture_.release();
    open_ = false;
    reportProblem("the camera " + devicePath_ +
                  " stopped delivering frames (unplugged?); it shows nothing from now on.");
    return std::nullopt;
}

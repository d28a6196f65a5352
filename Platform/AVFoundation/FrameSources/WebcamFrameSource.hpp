#pragma once

#include <AVFoundation/FrameSources/FrameSource.hpp>

#include <opencv2/videoio.hpp>

#include <memory>
#include <string>

// A V4L2 camera of the machine (/dev/videoN), read through OpenCV. The device is
// opened when the source is made; `isOpen()` tells whether that worked. A camera that
// stops answering (unplugged) is reported once and the source goes quiet; it is not
// reopened.
class WebcamFrameSource final : public FrameSource {
public:
    static std::shared_ptr<WebcamFrameSource> make(const std::string& devicePath = "/dev/video0",
                                                   double frameRate = 30.0);

    const std::string& devicePath() const { return devicePath_; }
    bool isOpen() const { return open_.load(); }

protected:
    std::optional<cv::Mat> readImage() override;

private:
    WebcamFrameSource(std::string devicePath, double frameRate);
    void open();

    const std::string devicePath_;
    cv::VideoCapture capture_;
    std::atomic<bool> open_{false};
};

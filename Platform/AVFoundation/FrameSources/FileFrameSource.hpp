#pragma once

#include <AVFoundation/FrameSources/FrameSource.hpp>

#include <opencv2/videoio.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A camera that shows a file: a still image, a folder of images (in name order) or a
// video, played in a loop at a frame rate.
//
// The file is opened when the source is made; `isReadable()` tells whether anything
// can be shown. Images larger than 1280 pixels on their long side are scaled down
// once, at load time, to keep per-frame work camera-like; a side never shrinks below
// one pixel. A video that breaks mid-run is reopened once; if that fails too the source
// reports it and goes quiet. Nothing here throws: an image or folder that fails
// half-way through opening makes the source unreadable, with its one-line message.
class FileFrameSource final : public FrameSource {
public:
    enum class Kind { unreadable, stillImage, imageFolder, video };

    // `frameRate`: frames per second; by default the video's own rate, else 30.
    static std::shared_ptr<FileFrameSource> make(const std::string& path,
                                                 std::optional<double> frameRate = std::nullopt);

    const std::string& path() const { return path_; }
    Kind kind() const { return kind_; }
    bool isReadable() const { return kind_ != Kind::unreadable; }

protected:
    std::optional<cv::Mat> readImage() override;

private:
    FileFrameSource(std::string path, double frameRate);
    void open();
    bool openVideo();

    const std::string path_;
    Kind kind_ = Kind::unreadable;
    std::vector<cv::Mat> images_;
    std::size_t nextImage_ = 0;
    cv::VideoCapture video_;
    bool videoBroken_ = false;
};

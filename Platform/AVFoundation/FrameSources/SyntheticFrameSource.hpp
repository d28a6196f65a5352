#pragma once

#include <AVFoundation/FrameSources/FrameSource.hpp>

#include <functional>
#include <memory>
#include <mutex>

// A source that draws its pictures: for tests (stepped by hand, fully deterministic)
// and as the host application's last resort when no clip can be read.
//
// By default each frame shows a moving pattern of the chosen size; a fixed picture or
// a generator may replace it, and frames may be made to carry no picture at all.
class SyntheticFrameSource final : public FrameSource {
public:
    using Generator = std::function<cv::Mat(std::uint64_t index)>;

    static std::shared_ptr<SyntheticFrameSource>
    make(int width = 64, int height = 48, double frameRate = 30.0, std::string name = "synthetic");

    int width() const { return width_; }
    int height() const { return height_; }

    // Every frame shows this BGR picture (of any size).
    void setImage(cv::Mat image);
    // Frame `index` shows `generator(index)`, a BGR picture of any size.
    void setGenerator(Generator generator);
    // False: frames carry no picture (their sample buffers have no image buffer).
    void setDeliversImages(bool delivers);
    // True: the source behaves like a camera that stopped working: a message, then
    // no frames until it is set back to false.
    void setFailing(bool failing);

    // The default picture: colour bars with a bright square that moves each frame.
    static cv::Mat movingPattern(int width, int height, std::uint64_t index);

protected:
    std::optional<cv::Mat> readImage() override;

private:
    SyntheticFrameSource(int width, int height, double frameRate, std::string name);

    const int width_, height_;
    std::mutex mutex_;
    cv::Mat image_;
    Generator generator_;
    bool deliversImages_ = true;
    bool failing_ = false;
    std::uint64_t next_ = 0;
};

/*
 * Produces pictures without a device. `readImage`, run under the base class's read lock, picks its
 * result in this order: a failure, an empty frame, the generator's picture, the fixed image, then
 * a moving test pattern. The setters change that choice under `mutex_`, so they may be called from
 * any thread while frames are being read.
 */
#include <AVFoundation/FrameSources/SyntheticFrameSource.hpp>

#include <opencv2/imgproc.hpp>

#include <stdexcept>

SyntheticFrameSource::SyntheticFrameSource(int width, int height, double frameRate, std::string name)
    : FrameSource(std::move(name), frameRate), width_(width), height_(height) {}

std::shared_ptr<SyntheticFrameSource> SyntheticFrameSource::make(int width, int height, double frameRate,
                                                                 std::string name) {
    if (width <= 0 || height <= 0) {
        throw std::invalid_argument("a synthetic frame source needs a positive width and height");
    }
    return std::shared_ptr<SyntheticFrameSource>(
        new SyntheticFrameSource(width, height, frameRate, std::move(name)));
}

// Setting an image and setting a generator each clear the other, so the newest call decides.
void SyntheticFrameSource::setImage(cv::Mat image) {
    std::lock_guard lock(mutex_);
    image_ = std::move(image);
    generator_ = nullptr;
}

void SyntheticFrameSource::setGenerator(Generator generator) {
    std::lock_guard lock(mutex_);
    generator_ = std::move(generator);
    image_.release();
}

void SyntheticFrameSource::setDeliversImages(bool delivers) {
    std::lock_guard lock(mutex_);
    deliversImages_ = delivers;
}

void SyntheticFrameSource::setFailing(bool failing) {
    std::lock_guard lock(mutex_);
    failing_ = failing;
}

cv::Mat SyntheticFrameSource::movingPattern(int width, int height, std::uint64_t index) {
    static const cv::Scalar bars[] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
                                      {255, 0, 255},   {0, 0, 255},   {255, 0, 0},   {40, 40, 40}};
    cv::Mat image(height, width, CV_8UC3);
    const int count = int(std::size(bars));
    for (int i = 0; i < count; ++i) {
        // Integer division spreads the eight bars over any width; a bar narrower than one pixel is
        // skipped.
        int x0 = width * i / count, x1 = width * (i + 1) / count;
        if (x1 > x0) {
            image(cv::Rect(x0, 0, x1 - x0, height)).setTo(bars[i]);
        }
    }
    const int side = std::max(1, std::min(width, height) / 4);
    const int travelX = std::max(1, width - side), travelY = std::max(1, height - side);
    // The square bounces on a path twice its travel long. For example, at 640 x 480 the side is
    // 120, travelX is 520 and travelY is 360. At index 100, x = 700 % 1040 = 700 reflects to 340,
    // and y = 500 % 720 = 500 reflects to 220.
    const int x = int((index * 7) % std::uint64_t(2 * travelX));
    const int y = int((index * 5) % std::uint64_t(2 * travelY));
    cv::Rect square(x < travelX ? x : 2 * travelX - x, y < travelY ? y : 2 * travelY - y, side, side);
    // The intersection clips the square when a side of one pixel or a small picture lets it
    // overhang.
    image(square & cv::Rect(0, 0, width, height)).setTo(cv::Scalar(30, 30, 30));
    return image;
}

std::optional<cv::Mat> SyntheticFrameSource::readImage() {
    std::lock_guard lock(mutex_);
    if (failing_) {
        // The base class drops repeats, so a failing source prints this once.
        reportProblem("the camera stopped delivering frames.");
        return std::nullopt;
    }
    // The index advances even for empty frames, so the pattern and the generator still see frame
    // positions after delivery resumes.
    const std::uint64_t index = next_++;
    if (!deliversImages_) {
        return cv::Mat();
    }
    if (generator_) {
        return generator_(index);
    }
    if (!image_.empty()) {
        return image_;
    }
    return movingPattern(width_, height_, index);
}

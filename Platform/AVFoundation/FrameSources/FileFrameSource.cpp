#include <AVFoundation/FrameSources/FileFrameSource.hpp>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace {
constexpr int kLongestSide = 1280;

// Scales each side by the same factor, but never below one pixel: a sliver 2,560 or
// more times longer than it is wide would otherwise scale to an empty picture.
cv::Mat limitSize(cv::Mat image) {
    const int longest = std::max(image.cols, image.rows);
    if (longest <= kLongestSide) {
        return image;
    }
    const double scale = double(kLongestSide) / longest;
    const cv::Size size(std::clamp(int(std::lround(image.cols * scale)), 1, kLongestSide),
                        std::clamp(int(std::lround(image.rows * scale)), 1, kLongestSide));
    cv::Mat smaller;
    cv::resize(image, smaller, size, 0, 0, cv::INTER_AREA);
    return smaller;
}

bool hasImageReader(const fs::path& path) {
    try {
        return cv::haveImageReader(path.string());
    } catch (const cv::Exception&) {
        return false;
    }
}

// Decodes an image file without letting OpenCV's own messages or exceptions out.
cv::Mat readImageFile(const fs::path& path) {
    try {
        if (!hasImageReader(path)) {
            return {};
        }
        return cv::imread(path.string(), cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
        return {};
    }
}

// FFmpeg reports every damaged packet of a broken file on stderr, many lines a second
// for as long as the file plays. A source says once what is wrong with its file, so
// FFmpeg is kept quiet. OpenCV reads this setting once, when it first uses FFmpeg, and
// a value the host set itself is left alone.
void quietenFFmpeg() {
    static std::once_flag once;
    std::call_once(once, [] { setenv("OPENCV_FFMPEG_LOGLEVEL", "-8", 0); });
}

double videoFrameRate(const std::string& path) {
    quietenFFmpeg();
    cv::VideoCapture probe;
    try {
        if (probe.open(path, cv::CAP_FFMPEG)) {
            double fps = probe.get(cv::CAP_PROP_FPS);
            if (fps > 0 && fps < 241) {
                return fps;
            }
        }
    } catch (const cv::Exception&) {
    }
    return 30.0;
}

std::string fileName(const std::string& path) {
    auto name = fs::path(path).filename().string();
    return name.empty() ? path : name;
}
} // namespace

FileFrameSource::FileFrameSource(std::string path, double frameRate)
    : FrameSource(fileName(path), frameRate), path_(std::move(path)) {}

std::shared_ptr<FileFrameSource> FileFrameSource::make(const std::string& path,
                                                       std::optional<double> frameRate) {
    double rate = frameRate.value_or(0.0);
    std::error_code error;
    if (rate <= 0) {
        rate = fs::is_regular_file(path, error) && !hasImageReader(path) ? videoFrameRate(path) : 30.0;
    }
    auto source = std::shared_ptr<FileFrameSource>(new FileFrameSource(path, rate));
    try {
        source->open();
    } catch (const std::exception& error) {
        // A folder that changes while it is listed, or a decoder that gives up
        // half-way: the source is as unreadable as any other.
        source->images_.clear();
        source->kind_ = Kind::unreadable;
        source->reportProblem("cannot read \"" + path + "\": " + error.what());
    }
    return source;
}

void FileFrameSource::open() {
    std::error_code error;
    const fs::path path(path_);
    if (!fs::exists(path, error)) {
        reportProblem("cannot open \"" + path_ + "\": there is no such file or folder.");
        return;
    }
    if (fs::is_directory(path, error)) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(path, error)) {
            if (entry.is_regular_file(error)) {
                files.push_back(entry.path());
            }
        }
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            cv::Mat image = readImageFile(file);
            if (image.empty()) {
                reportProblem("skipping \"" + file.string() + "\": it is not a readable image.");
                continue;
            }
            images_.push_back(limitSize(std::move(image)));
        }
        if (images_.empty()) {
            reportProblem("the folder \"" + path_ + "\" holds no readable image.");
            return;
        }
        kind_ = Kind::imageFolder;
        return;
    }
    if (cv::Mat image = readImageFile(path); !image.empty()) {
        images_.push_back(limitSize(std::move(image)));
        kind_ = Kind::stillImage;
        return;
    }
    if (openVideo()) {
        kind_ = Kind::video;
        return;
    }
    reportProblem("cannot read \"" + path_ + "\": it is neither a readable image nor a readable video.");
}

bool FileFrameSource::openVideo() {
    try {
        video_.release();
        quietenFFmpeg();
        if (!video_.open(path_, cv::CAP_FFMPEG)) {
            return false;
        }
        // A file that opens but yields no picture is as good as unreadable.
        cv::Mat first;
        if (!video_.read(first) || first.empty()) {
            video_.release();
            return false;
        }
        video_.set(cv::CAP_PROP_POS_FRAMES, 0);
        return true;
    } catch (const cv::Exception&) {
        video_.release();
        return false;
    }
}

std::optional<cv::Mat> FileFrameSource::readImage() {
    switch (kind_) {
    case Kind::unreadable:
        return std::nullopt;
    case Kind::stillImage:
    case Kind::imageFolder: {
        cv::Mat image = images_[nextImage_];
        nextImage_ = (nextImage_ + 1) % images_.size();
        return image;
    }
    case Kind::video:
        break;
    }
    if (videoBroken_) {
        return std::nullopt;
    }
    cv::Mat frame;
    try {
        if (video_.read(frame) && !frame.empty()) {
            return frame;
        }
        // End of the clip: loop. A clip that cannot rewind is reopened.
        video_.set(cv::CAP_PROP_POS_FRAMES, 0);
        if (video_.read(frame) && !frame.empty()) {
            return frame;
        }
        if (openVideo() && video_.read(frame) && !frame.empty()) {
            return frame;
        }
    } catch (const cv::Exception&) {
    }
    videoBroken_ = true;
    reportProblem("\"" + path_ + "\" stopped delivering frames; the camera shows nothing from now on.");
    return std::nullopt;
}

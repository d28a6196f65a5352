#pragma once

// The project's test photos as camera frames: loaded, placed into a frame of a chosen
// size and stored in a pixel buffer of a chosen format, as a camera would deliver them.
// Header-only; the detector benchmark uses it too.

#include <CoreMedia/CMSampleBuffer.hpp>
#include <CoreMedia/CVPixelBuffer.hpp>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

struct PhotoFrames {
    // Where the main subject's face is in a face photo (its own pixels), read off the
    // photo by eye: centre and height.
    struct ExpectedFace {
        const char* photo;
        double centerX, centerY, size;
    };
    static const std::vector<ExpectedFace>& expectedFaces() {
        static const std::vector<ExpectedFace> faces{
            {"faces/astronaut.jpg", 225, 126, 100},    {"faces/cameraman.jpg", 218, 162, 75},
            {"faces/curie.jpg", 191, 202, 85},         {"faces/einstein.jpg", 191, 159, 100},
            {"faces/grace_hopper.jpg", 268, 238, 198},
        };
        return faces;
    }

    static std::filesystem::path dataDirectory() { return ORVALEN_TEST_DATA_DIR; }

    // The photos of Tests/data/<folder> ("faces" or "nofaces"), sorted by name.
    static std::vector<std::filesystem::path> photos(const std::string& folder) {
        std::vector<std::filesystem::path> paths;
        for (const auto& entry : std::filesystem::directory_iterator(dataDirectory() / folder)) {
            if (entry.path().extension() == ".jpg") {
                paths.push_back(entry.path());
            }
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    static cv::Mat loadRGB(const std::filesystem::path& path) {
        cv::Mat bgr = cv::imread(path.string(), cv::IMREAD_COLOR);
        if (bgr.empty()) {
            throw std::runtime_error("cannot read test photo " + path.string());
        }
        cv::Mat rgb;
        cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
        return rgb;
    }

    // The photo scaled to fit inside `frame`, centred on mid grey. `placement` receives
    // the photo's rectangle within the frame.
    static cv::Mat fitInto(const cv::Mat& rgb, cv::Size frame, cv::Rect2d* placement = nullptr) {
        double scale = std::min(double(frame.width) / rgb.cols, double(frame.height) / rgb.rows);
        cv::Size size(std::max(1, int(rgb.cols * scale)), std::max(1, int(rgb.rows * scale)));
        cv::Mat out(frame, CV_8UC3, cv::Scalar::all(128));
        cv::Rect where((frame.width - size.width) / 2, (frame.height - size.height) / 2, size.width,
                       size.height);
        cv::resize(rgb, out(where), size, 0, 0, scale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
        if (placement) {
            *placement = where;
        }
        return out;
    }

    // A face photo as a front camera shows it at arm's length: cut around the expected
    // face so that the face is `faceShare` of the frame's height, scaled to `frame`. Where
    // the cut reaches past the photo, the frame is mid grey.
    static cv::Mat selfie(const cv::Mat& rgb, const ExpectedFace& face, cv::Size frame,
                          double faceShare = 0.4) {
        const double cutHeight = face.size / faceShare;
        const double cutWidth = cutHeight * frame.width / frame.height;
        const cv::Rect cut(int(std::lround(face.centerX - cutWidth / 2)),
                           int(std::lround(face.centerY - cutHeight / 2)), int(std::lround(cutWidth)),
                           int(std::lround(cutHeight)));
        cv::Mat canvas(cut.size(), CV_8UC3, cv::Scalar::all(128));
        const cv::Rect inside = cut & cv::Rect(0, 0, rgb.cols, rgb.rows);
        rgb(inside).copyTo(canvas(inside - cut.tl()));
        cv::Mat out;
        cv::resize(canvas, out, frame, 0, 0, canvas.rows > frame.height ? cv::INTER_AREA : cv::INTER_LINEAR);
        return out;
    }

    // An RGB image in a new pixel buffer: bi-planar 4:2:0 video range or BGRA.
    static CVPixelBufferRef makeBuffer(const cv::Mat& rgb,
                                       OSType format = kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange) {
        auto buffer = CVPixelBuffer::make(std::size_t(rgb.cols), std::size_t(rgb.rows), format);
        if (format == kCVPixelFormatType_32BGRA) {
            cv::Mat plane(rgb.rows, rgb.cols, CV_8UC4, buffer->baseAddress(), buffer->bytesPerRow());
            cv::cvtColor(rgb, plane, cv::COLOR_RGB2BGRA);
            return buffer;
        }
        // OpenCV converts even sizes only: pad odd ones by repeating the edge. (Large
        // frames are slow to copy on fresh memory, so even ones are not copied.)
        cv::Mat even = rgb;
        if (rgb.rows % 2 || rgb.cols % 2) {
            cv::copyMakeBorder(rgb, even, 0, rgb.rows % 2, 0, rgb.cols % 2, cv::BORDER_REPLICATE);
        }
        cv::Mat i420;
        cv::cvtColor(even, i420, cv::COLOR_RGB2YUV_I420);
        const int w = even.cols, h = even.rows;
        for (int y = 0; y < rgb.rows; ++y) {
            std::memcpy(buffer->baseAddressOfPlane(0) + y * buffer->bytesPerRowOfPlane(0), i420.ptr(y),
                        std::size_t(rgb.cols));
        }
        const std::uint8_t* u = i420.ptr(h);
        const std::uint8_t* v = u + (w / 2) * (h / 2);
        for (int y = 0; y < h / 2; ++y) {
            std::uint8_t* row = buffer->baseAddressOfPlane(1) + y * buffer->bytesPerRowOfPlane(1);
            for (int x = 0; x < w / 2; ++x) {
                row[2 * x] = u[y * (w / 2) + x];
                row[2 * x + 1] = v[y * (w / 2) + x];
            }
        }
        return buffer;
    }

    static CMSampleBufferRef makeSample(const cv::Mat& rgb,
                                        OSType format = kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange) {
        return CMSampleBuffer::make(makeBuffer(rgb, format));
    }
};

#pragma once

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// One face the network found, in pixels of the image it was given.
struct BlazeFaceDetection {
    cv::Rect2f box;
    float score = 0;
    // Right eye, left eye, nose tip, mouth centre, right ear, left ear (the subject's
    // right and left: a subject's right eye is on the image's left in a photo).
    std::array<cv::Point2f, 6> keypoints;
};

// One loaded instance of a BlazeFace network (MediaPipe's face detector, as ONNX) run by
// OpenCV's dnn module. Not thread-safe: each worker thread owns its own instance.
//
// The networks take an NHWC [1, S, S, 3] tensor of RGB scaled to [-1, 1] and answer
// with 896 anchors in two grids (16 x 16 cells with 2 anchors, 8 x 8 cells with 6),
// each a raw score (logit) and 16 regressions: box centre offset, box size and six
// keypoint offsets, in input pixels relative to the anchor's cell centre.
class BlazeFaceNetwork {
public:
    struct Parameters {
        // Sigmoid score a candidate needs to count as a face.
        float scoreThreshold = 0.5f;
        // Candidates that overlap the best one by at least this intersection over union
        // are merged into it (weighted) or dropped (plain).
        float overlapThreshold = 0.3f;
        // Weighted suppression averages the overlapping candidates by score, which
        // steadies the box from frame to frame; plain keeps only the best.
        bool weightedSuppression = true;
    };

    // Reads the model at `path` for input size `inputSize` (128 or 256). On failure
    // returns null and puts a sentence naming the file into `error`.
    static std::unique_ptr<BlazeFaceNetwork> load(const std::filesystem::path& path, int inputSize,
                                                  std::string& error);

    int inputSize() const { return inputSize_; }

    // Faces in an upright RGB image (8-bit, 3 channels, any size), best score first.
    // The image is letterboxed into the input square; boxes come back in its pixels.
    std::vector<BlazeFaceDetection> detect(const cv::Mat& rgb, const Parameters& parameters);

private:
    BlazeFaceNetwork(cv::dnn::Net net, int inputSize);

    cv::dnn::Net net_;
    int inputSize_;
    std::vector<cv::String> outputNames_;
    cv::Mat letterbox_; // S x S x 3, 8-bit
    cv::Mat input_;     // S x S x 3, float, shares its data with the NHWC blob
    std::vector<cv::Mat> outputs_;
};

#pragma once

#include <FaceDetection/BlazeFace/BlazeFaceNetwork.hpp>

#include <opencv2/objdetect.hpp>

#include <filesystem>
#include <memory>
#include <string>

// Cheap smile and open-eye estimates for a found face, from OpenCV's Haar cascades
// (Debian's opencv-data) run only inside the face: the eye cascade around each eye
// the network located, the smile cascade on the mouth region. Each estimate grows with
// the number of overlapping cascade hits n as n^2 / (n^2 + k^2), with k = 10 for eyes and
// 60 for smiles (measured on the test photos: open eyes give 30 to 70 hits, eyes behind
// glasses or closed few or none; a broad smile about 90, a closed mouth 30 to 55).
// Not thread-safe: each worker owns one.
class FaceClassifier {
public:
    struct Estimates {
        double smiling = 0;
        double leftEyeOpen = 0;  // the subject's left eye
        double rightEyeOpen = 0; // the subject's right eye
    };

    // Null, with a sentence naming the file in `error`, when a cascade is missing or
    // unreadable.
    static std::unique_ptr<FaceClassifier> load(const std::filesystem::path& eyeCascade,
                                                const std::filesystem::path& smileCascade,
                                                std::string& error);

    // `gray` is the upright grey image; `face` is in its pixels.
    Estimates classify(const cv::Mat& gray, const BlazeFaceDetection& face);

private:
    FaceClassifier() = default;
    double eyeOpen(const cv::Mat& face, cv::Point2f eye, float faceWidth);

    cv::CascadeClassifier eyes_;
    cv::CascadeClassifier smiles_;
};

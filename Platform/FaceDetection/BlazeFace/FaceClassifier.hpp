#pragma once

#include <FaceDetection/BlazeFace/BlazeFaceNetwork.hpp>
#include <FaceDetection/Classification/FaceEstimates.hpp>

#include <CoreMedia/CVPixelBuffer.hpp>
#include <UIKit/UIImageOrientation.hpp>

#include <opencv2/objdetect.hpp>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

// Cheap smile and open-eye estimates for a found face, from OpenCV's Haar cascades
// (Debian's opencv-data) run only inside the face: the eye cascade around each eye
// the network located, the smile cascade on the mouth region. Each estimate grows with
// the number of overlapping cascade hits n as n^2 / (n^2 + k^2), with k = 10 for eyes and
// 60 for smiles (measured on the test photos: open eyes give 30 to 70 hits, eyes behind
// glasses or closed few or none; a broad smile about 90, a closed mouth 30 to 55).
//
// The work is split in two: on the detector's worker, `sample` copies the grey pixels
// around the face out of the frame (cheap, and the frame can go back to its pool); the
// cascades run only when somebody reads the face's estimates (`estimatesLater`).
// Thread-safe: the cascades run one face at a time.
class FaceClassifier {
public:
    using Estimates = detail::FaceEstimates::Values;

    // What a face keeps for its estimates.
    struct Sample {
        // Grey copy of `region`, as the buffer stores it (not yet turned upright).
        cv::Mat storedGray;
        UIImageOrientation orientation = UIImageOrientation::up;
        // The face widened a little, within the upright picture; full-size upright pixels.
        cv::Rect region;
        // The face in full-size upright pixels.
        BlazeFaceDetection face;
    };

    // Null, with a sentence naming the file in `error`, when a cascade is missing or
    // unreadable.
    static std::shared_ptr<FaceClassifier> load(const std::filesystem::path& eyeCascade,
                                                const std::filesystem::path& smileCascade,
                                                std::string& error);

    // What `face` (in the upright picture of `uprightSize`) needs from `buffer` (bi-planar
    // or BGRA). Any thread.
    static Sample sample(const CVPixelBuffer& buffer, UIImageOrientation orientation, cv::Size uprightSize,
                         const BlazeFaceDetection& face);

    // The estimates of a sampled face, worked out now. Any thread.
    Estimates estimate(const Sample& sample);

    // Estimates worked out on their first read, by `classifier`, which they keep until
    // then.
    static std::shared_ptr<const detail::FaceEstimates>
    estimatesLater(std::shared_ptr<FaceClassifier> classifier, Sample sample);

private:
    FaceClassifier() = default;
    double eyeOpen(const cv::Mat& face, cv::Point2f eye, float faceWidth);

    std::mutex mutex_; // the cascades keep state while they run
    cv::CascadeClassifier eyes_;
    cv::CascadeClassifier smiles_;
};

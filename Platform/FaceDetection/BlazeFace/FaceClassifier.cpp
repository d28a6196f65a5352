#include <FaceDetection/BlazeFace/FaceClassifier.hpp>
#include <FaceDetection/BlazeFace/UprightImage.hpp>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <system_error>

namespace {

// Faces are brought to this width before the cascades run, which bounds their cost and
// makes the window sizes below mean the same at every distance.
constexpr int normalizedFaceWidth = 128;

// Overlapping hits of a cascade grow with how clearly the feature is there. `halfPoint`
// hits give 0.5; none gives a floor rather than 0, since a cascade miss is weak evidence.
double likelihood(int hits, double halfPoint) {
    double h = hits;
    return std::max(0.05, h * h / (h * h + halfPoint * halfPoint));
}

int strongestHit(const std::vector<int>& neighbours) {
    return neighbours.empty() ? 0 : *std::max_element(neighbours.begin(), neighbours.end());
}

bool loadCascade(cv::CascadeClassifier& cascade, const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "Face classification cascade not found: " + path.string();
        return false;
    }
    try {
        if (cascade.load(path.string()) && !cascade.empty()) {
            return true;
        }
    } catch (const cv::Exception&) {
    }
    error = "Face classification cascade could not be read: " + path.string();
    return false;
}

// The network's box runs from the brows to the chin; widened a little, the eyes and the
// mouth corners are whole.
cv::Rect regionAround(const BlazeFaceDetection& face, cv::Size picture) {
    const cv::Rect2f box = face.box;
    const float margin = box.width * 0.1f;
    return cv::Rect(
               cv::Rect2f(box.x - margin, box.y - margin, box.width + 2 * margin, box.height + 2 * margin)) &
           cv::Rect(0, 0, picture.width, picture.height);
}

bool tooSmall(const cv::Rect& region) {
    return region.width < 8 || region.height < 8;
}

} // namespace

std::shared_ptr<FaceClassifier> FaceClassifier::load(const std::filesystem::path& eyeCascade,
                                                     const std::filesystem::path& smileCascade,
                                                     std::string& error) {
    // Like the networks, loaded one at a time: OpenCV's lazy statics are not built for
    // concurrent first use.
    static std::mutex loading;
    std::lock_guard lock(loading);
    std::shared_ptr<FaceClassifier> classifier(new FaceClassifier());
    if (!loadCascade(classifier->eyes_, eyeCascade, error) ||
        !loadCascade(classifier->smiles_, smileCascade, error)) {
        return nullptr;
    }
    return classifier;
}

FaceClassifier::Sample FaceClassifier::sample(const CVPixelBuffer& buffer, UIImageOrientation orientation,
                                              cv::Size uprightSize, const BlazeFaceDetection& face) {
    Sample sample;
    sample.orientation = orientation;
    sample.face = face;
    sample.region = regionAround(face, uprightSize);
    if (!tooSmall(sample.region)) {
        const cv::Size storedSize(int(buffer.width()), int(buffer.height()));
        sample.storedGray =
            UprightImage::grayCopy(buffer, UprightImage::storedRect(sample.region, orientation, storedSize));
    }
    return sample;
}

FaceClassifier::Estimates FaceClassifier::estimate(const Sample& sample) {
    Estimates estimates;
    const cv::Rect& region = sample.region;
    if (tooSmall(region)) {
        return estimates;
    }
    // The region turned upright: the very pixels of the upright picture there.
    const cv::Mat gray = UprightImage::orient(sample.storedGray, sample.orientation);
    const BlazeFaceDetection& face = sample.face;
    double scale = double(normalizedFaceWidth) / region.width;
    cv::Mat normalized;
    cv::resize(gray, normalized, cv::Size(), scale, scale, scale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);

    auto local = [&](cv::Point2f p) {
        return cv::Point2f(float((p.x - region.x) * scale), float((p.y - region.y) * scale));
    };
    const float width = float(face.box.width * scale);
    std::lock_guard lock(mutex_);
    estimates.rightEyeOpen = eyeOpen(normalized, local(face.keypoints[0]), width);
    estimates.leftEyeOpen = eyeOpen(normalized, local(face.keypoints[1]), width);

    // Mouth region: centred on the mouth point, as wide as the face's middle half and
    // reaching from just under the nose to the chin.
    cv::Point2f mouth = local(face.keypoints[3]);
    cv::Rect mouthRegion =
        cv::Rect(cv::Rect2f(mouth.x - width * 0.35f, mouth.y - width * 0.2f, width * 0.7f, width * 0.4f)) &
        cv::Rect(0, 0, normalized.cols, normalized.rows);
    if (mouthRegion.width >= 24 && mouthRegion.height >= 12) {
        std::vector<cv::Rect> hits;
        std::vector<int> neighbours;
        smiles_.detectMultiScale(normalized(mouthRegion), hits, neighbours, 1.1, 1, 0,
                                 cv::Size(int(width * 0.25f), int(width * 0.12f)));
        estimates.smiling = likelihood(strongestHit(neighbours), 60.0);
    }
    return estimates;
}

std::shared_ptr<const detail::FaceEstimates>
FaceClassifier::estimatesLater(std::shared_ptr<FaceClassifier> classifier, Sample sample) {
    return std::make_shared<const detail::FaceEstimates>(
        [classifier = std::move(classifier), sample = std::move(sample)]() -> std::optional<Estimates> {
            return classifier->estimate(sample);
        });
}

double FaceClassifier::eyeOpen(const cv::Mat& face, cv::Point2f eye, float faceWidth) {
    float side = faceWidth * 0.4f;
    cv::Rect window = cv::Rect(cv::Rect2f(eye.x - side / 2, eye.y - side / 2, side, side)) &
                      cv::Rect(0, 0, face.cols, face.rows);
    if (window.width < 12 || window.height < 12) {
        return likelihood(0, 10.0);
    }
    std::vector<cv::Rect> hits;
    std::vector<int> neighbours;
    eyes_.detectMultiScale(face(window), hits, neighbours, 1.1, 1, 0,
                           cv::Size(int(faceWidth * 0.12f), int(faceWidth * 0.12f)));
    return likelihood(strongestHit(neighbours), 10.0);
}

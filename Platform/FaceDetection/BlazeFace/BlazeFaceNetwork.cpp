/*
 * Finds faces in an RGB picture with a BlazeFace ONNX network. `load` reads and test-runs the
 * model under a process-wide lock. `detect` letterboxes the picture into the input square, runs
 * the net and decodes each anchor's logit and sixteen regressions into candidate boxes. `suppress`
 * then merges overlapping candidates, and the survivors are mapped back to the picture's pixels.
 * The letterbox, input and output buffers belong to the instance and every `detect` call reuses
 * them, so an instance serves one thread at a time.
 */
#include <FaceDetection/BlazeFace/BlazeFaceNetwork.hpp>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <system_error>

namespace {

// Anchors are numbered cell by cell, row by row, and `anchorsPerCell` consecutive anchors share
// one cell centre.
struct AnchorGrid {
    int cells; // per side
    int anchorsPerCell;
};
// The same two grids serve both networks: the 128 network has strides 8 and 16, the
// 256 network strides 16 and 32, and both end up with 16 x 16 and 8 x 8 cells.
constexpr std::array<AnchorGrid, 2> grids{{{16, 2}, {8, 6}}};

float sigmoid(float logit) {
    // Clipping as MediaPipe does keeps exp() finite for wild logits.
    logit = std::clamp(logit, -100.0f, 100.0f);
    // A logit of 0 gives 0.5, so the default threshold of 0.5 keeps exactly the non-negative
    // logits.
    return 1.0f / (1.0f + std::exp(-logit));
}

float overlap(const cv::Rect2f& a, const cv::Rect2f& b) {
    float intersection = (a & b).area();
    float unionArea = a.area() + b.area() - intersection;
    // Two empty boxes give 0 instead of dividing by zero. Example: 2 x 2 boxes shifted by 1 share
    // 2 of a union of 6, which is 0.33 and counts as overlapping at 0.3.
    return unionArea > 0 ? intersection / unionArea : 0.0f;
}

std::vector<BlazeFaceDetection> suppress(std::vector<BlazeFaceDetection> candidates,
                                         const BlazeFaceNetwork::Parameters& parameters) {
    // Sorting best first makes the first unused candidate the best of its cluster, and `kept`
    // comes out best first.
    std::sort(candidates.begin(), candidates.end(),
              [](const auto& a, const auto& b) { return a.score > b.score; });
    std::vector<BlazeFaceDetection> kept;
    // Marks candidates already taken by an earlier cluster, so each joins at most one. Clusters
    // are judged against their best box, not the growing mean.
    std::vector<bool> used(candidates.size(), false);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (used[i]) {
            continue;
        }
        const BlazeFaceDetection& best = candidates[i];
        if (!parameters.weightedSuppression) {
            for (std::size_t j = i + 1; j < candidates.size(); ++j) {
                if (!used[j] && overlap(best.box, candidates[j].box) >= parameters.overlapThreshold) {
                    used[j] = true;
                }
            }
            kept.push_back(best);
            continue;
        }
        // Score-weighted mean of the cluster; the cluster keeps the best score.
        float total = 0, x = 0, y = 0, w = 0, h = 0;
        std::array<cv::Point2f, 6> points{};
        // Starting at `i` puts the best candidate into its own cluster, so `total` includes its
        // score.
        for (std::size_t j = i; j < candidates.size(); ++j) {
            if (used[j] || (j != i && overlap(best.box, candidates[j].box) < parameters.overlapThreshold)) {
                continue;
            }
            used[j] = true;
            const BlazeFaceDetection& c = candidates[j];
            total += c.score;
            x += c.box.x * c.score;
            y += c.box.y * c.score;
            w += c.box.width * c.score;
            h += c.box.height * c.score;
            for (std::size_t k = 0; k < points.size(); ++k) {
                points[k] += c.keypoints[k] * c.score;
            }
        }
        BlazeFaceDetection merged;
        // The merged face keeps the top score rather than the mean.
        merged.score = best.score;
        merged.box = {x / total, y / total, w / total, h / total};
        for (std::size_t k = 0; k < points.size(); ++k) {
            merged.keypoints[k] = points[k] / total;
        }
        kept.push_back(merged);
    }
    return kept;
}

} // namespace

std::unique_ptr<BlazeFaceNetwork> BlazeFaceNetwork::load(const std::filesystem::path& path, int inputSize,
                                                         std::string& error) {
    std::error_code ec;
    // The error_code overload does not throw, so an unreachable path also reports "not found".
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "Face detection model not found: " + path.string();
        return nullptr;
    }
    // OpenCV's dnn module builds its layer registry lazily, without a lock that holds
    // for a second thread: loads (and the first run, which makes the layers) take turns.
    static std::mutex loading;
    // Held through both the read and the dry run below.
    std::lock_guard lock(loading);
    cv::dnn::Net net;
    try {
        net = cv::dnn::readNetFromONNX(path.string());
    } catch (const cv::Exception& e) {
        error = "Face detection model could not be read: " + path.string() + " (" + e.msg + ")";
        return nullptr;
    }
    // Catches a read that returns an empty net without throwing.
    if (net.empty()) {
        error = "Face detection model could not be read: " + path.string();
        return nullptr;
    }
    net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    auto network = std::unique_ptr<BlazeFaceNetwork>(new BlazeFaceNetwork(std::move(net), inputSize));
    // One dry run settles the network's buffers and proves that the file is the network
    // we expect, so a wrong file fails here rather than on the first frame.
    try {
        // The blank square already has the input size, so `detect` copies it without resizing. An
        // output mismatch raised by `CV_Error` lands in the catch below.
        cv::Mat blank(inputSize, inputSize, CV_8UC3, cv::Scalar::all(0));
        network->detect(blank, Parameters{});
    } catch (const cv::Exception& e) {
        error = "Face detection model could not be run: " + path.string() + " (" + e.msg + ")";
        return nullptr;
    }
    return network;
}

// `outputNames_` reads `net_` after the move, which holds only because `net_` is declared first.
BlazeFaceNetwork::BlazeFaceNetwork(cv::dnn::Net net, int inputSize)
    : net_(std::move(net)), inputSize_(inputSize), outputNames_(net_.getUnconnectedOutLayersNames()),
      letterbox_(inputSize, inputSize, CV_8UC3), input_(inputSize, inputSize, CV_32FC3) {}

std::vector<BlazeFaceDetection> BlazeFaceNetwork::detect(const cv::Mat& rgb, const Parameters& parameters) {
    CV_Assert(rgb.type() == CV_8UC3 && !rgb.empty());
    const int size = inputSize_;

    // Letterbox: keep the aspect ratio, centre the picture, pad with black.
    double scale = double(size) / std::max(rgb.cols, rgb.rows);
    // The clamp keeps at least one pixel for a very thin picture and stops rounding from
    // overrunning the square.
    int width = std::clamp(int(std::lround(rgb.cols * scale)), 1, size);
    int height = std::clamp(int(std::lround(rgb.rows * scale)), 1, size);
    int left = (size - width) / 2, top = (size - height) / 2;
    // Cleared on every call because the previous picture may have left pixels where the padding
    // now is.
    letterbox_.setTo(cv::Scalar::all(0));
    cv::Mat inner = letterbox_(cv::Rect(left, top, width, height));
    if (width == rgb.cols && height == rgb.rows) {
        rgb.copyTo(inner);
    } else {
        cv::resize(rgb, inner, inner.size(), 0, 0, cv::INTER_AREA);
    }
    // Maps 0 to -1 and 255 to 1.
    letterbox_.convertTo(input_, CV_32FC3, 1.0 / 127.5, -1.0);

    const int shape[] = {1, size, size, 3};
    // The 4-D header points at `input_`'s data without copying; interleaved CV_32FC3 rows are
    // already NHWC.
    net_.setInput(cv::Mat(4, shape, CV_32F, input_.ptr<float>()));
    net_.forward(outputs_, outputNames_);

    // Sort the four outputs by role: scores have one value per anchor, boxes sixteen;
    // the 16 x 16 grid has 512 anchors, the 8 x 8 grid 384.
    const cv::Mat* scores[2] = {nullptr, nullptr};
    const cv::Mat* boxes[2] = {nullptr, nullptr};
    for (const cv::Mat& out : outputs_) {
        if (out.dims != 3) {
            continue;
        }
        // Outputs are recognised by anchor count and value count, not by name or order.
        int anchors = out.size[1], values = out.size[2];
        int grid = anchors == grids[0].cells * grids[0].cells * grids[0].anchorsPerCell   ? 0
                   : anchors == grids[1].cells * grids[1].cells * grids[1].anchorsPerCell ? 1
                                                                                          : -1;
        if (grid < 0) {
            continue;
        }
        (values == 1 ? scores : boxes)[grid] = &out;
    }
    for (int g = 0; g < 2; ++g) {
        if (!scores[g] || !boxes[g]) {
            // Throws cv::Exception; `load` turns it into its "could not be run" error.
            CV_Error(cv::Error::StsUnmatchedSizes, "the network's outputs are not BlazeFace's anchor grids");
        }
    }

    std::vector<BlazeFaceDetection> candidates;
    const float inverseSize = 1.0f / size;
    for (int g = 0; g < 2; ++g) {
        const AnchorGrid& grid = grids[g];
        const float* score = scores[g]->ptr<float>();
        const float* box = boxes[g]->ptr<float>();
        int count = grid.cells * grid.cells * grid.anchorsPerCell;
        for (int a = 0; a < count; ++a) {
            float probability = sigmoid(score[a]);
            if (probability < parameters.scoreThreshold) {
                continue;
            }
            int cell = a / grid.anchorsPerCell;
            // Example: anchor 35 of the 16 x 16 grid is cell 17, centred at (1.5/16, 1.5/16).
            float anchorX = (float(cell % grid.cells) + 0.5f) / grid.cells;
            float anchorY = (float(cell / grid.cells) + 0.5f) / grid.cells;
            const float* r = box + std::size_t(a) * 16;
            // Normalised to the input square.
            float cx = anchorX + r[0] * inverseSize, cy = anchorY + r[1] * inverseSize;
            float w = r[2] * inverseSize, h = r[3] * inverseSize;
            BlazeFaceDetection d;
            d.score = probability;
            d.box = {cx - w / 2, cy - h / 2, w, h};
            for (int k = 0; k < 6; ++k) {
                d.keypoints[k] = {anchorX + r[4 + 2 * k] * inverseSize, anchorY + r[5 + 2 * k] * inverseSize};
            }
            candidates.push_back(d);
        }
    }
    std::vector<BlazeFaceDetection> faces = suppress(std::move(candidates), parameters);

    // From the input square back to the picture's pixels.
    const cv::Rect2f bounds(0, 0, float(rgb.cols), float(rgb.rows));
    auto toPicture = [&](cv::Point2f p) {
        // Undoes the letterbox. Example: with the 640 x 480 picture, y = 0.5 is 64 in the square,
        // 48 after top, and 240 after scale, the picture's middle row.
        return cv::Point2f(float((p.x * size - left) / scale), float((p.y * size - top) / scale));
    };
    for (BlazeFaceDetection& face : faces) {
        cv::Point2f topLeft = toPicture(face.box.tl()), bottomRight = toPicture(face.box.br());
        // Clipping to the picture empties boxes that lie wholly in the padding. Keypoints are left
        // unclipped.
        face.box = cv::Rect2f(topLeft, bottomRight) & bounds;
        for (cv::Point2f& point : face.keypoints) {
            point = toPicture(point);
        }
    }
    faces.erase(std::remove_if(faces.begin(), faces.end(), [](const auto& f) { return f.box.area() <= 0; }),
                faces.end());
    return faces;
}

// Detections and estimates on the project's test photos, recorded from the detector as
// it stood before its frame preparation and classification were made cheaper. They must
// stay: the same faces at every frame size, and the same smile and eye estimates.

#include "Platform/FaceDetection/Support/AnswerLog.hpp"
#include "Platform/FaceDetection/Support/PhotoFrames.hpp"

#include <FaceDetection/BlazeFace/BlazeFaceDetector.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace {

constexpr auto fast = FaceDetectorPerformanceMode::fast;
constexpr auto accurate = FaceDetectorPerformanceMode::accurate;

// How a photo becomes a frame: fitted whole into it, or cut around its main face as a
// front camera shows it (PhotoFrames::selfie).
enum Framing { fitted, selfie };

// Three probabilities of one face, in the order expectEstimates reads them: smiling, left eye
// open, right eye open.
struct Estimates {
    double smiling, leftEyeOpen, rightEyeOpen;
};

// One detector run on one frame. Mode, frame height, photo and framing pick the input; faces is
// how many faces the detector returns, best is the first face's frame in frame pixels, and
// confidence is its score. Rows with no faces leave best and confidence zero, and the test never
// reads them.
struct RecordedDetection {
    FaceDetectorPerformanceMode mode;
    int frameHeight; // 480: 640x480, 720: 1280x720, 1080: 1920x1080, 2160: 3840x2160
    const char* photo;
    Framing framing;
    std::size_t faces;
    CGRect best;
    double confidence;
};

// The detection test builds a frame only for each fast row, then checks against it every row, fast
// or accurate, with the same height, photo and framing. So an accurate row is checked only if a
// fast row with those same three values exists.
const RecordedDetection recordedDetections[] = {
    {fast, 480, "astronaut", fitted, 1, {246.3, 69.0, 89.9, 89.9}, 0.879},
    {fast, 480, "cameraman", fitted, 0, {}, 0},
    {fast, 480, "curie", fitted, 1, {141.5, 52.5, 93.1, 93.1}, 0.862},
    {fast, 480, "einstein", fitted, 1, {280.1, 104.8, 103.2, 103.2}, 0.863},
    {fast, 480, "grace_hopper", fitted, 1, {251.0, 117.6, 153.7, 153.7}, 0.932},
    {fast, 480, "solvay_group", fitted, 0, {}, 0},
    {fast, 480, "astronaut", selfie, 1, {226.9, 136.1, 200.8, 200.8}, 0.956},
    {fast, 480, "cameraman", selfie, 1, {247.4, 143.5, 178.4, 178.4}, 0.926},
    {fast, 480, "curie", selfie, 1, {229.1, 145.1, 191.7, 191.7}, 0.908},
    {fast, 480, "einstein", selfie, 1, {228.1, 145.0, 197.0, 197.0}, 0.918},
    {fast, 480, "grace_hopper", selfie, 1, {222.8, 147.7, 192.8, 192.8}, 0.952},
    {fast, 720, "astronaut", fitted, 0, {}, 0},
    {fast, 720, "cameraman", fitted, 0, {}, 0},
    {fast, 720, "curie", fitted, 0, {}, 0},
    {fast, 720, "einstein", fitted, 0, {}, 0},
    {fast, 720, "grace_hopper", fitted, 1, {531.2, 174.5, 240.6, 240.6}, 0.958},
    {fast, 720, "solvay_group", fitted, 0, {}, 0},
    {fast, 720, "astronaut", selfie, 1, {502.6, 221.9, 282.0, 282.0}, 0.929},
    {fast, 720, "cameraman", selfie, 1, {525.5, 218.8, 270.8, 270.8}, 0.918},
    {fast, 720, "curie", selfie, 1, {496.9, 201.1, 291.1, 291.1}, 0.892},
    {fast, 720, "einstein", selfie, 1, {482.8, 204.1, 310.5, 310.5}, 0.896},
    {fast, 720, "grace_hopper", selfie, 1, {482.7, 215.9, 302.4, 302.4}, 0.918},
    {fast, 1080, "astronaut", fitted, 0, {}, 0},
    {fast, 1080, "cameraman", fitted, 0, {}, 0},
    {fast, 1080, "curie", fitted, 0, {}, 0},
    {fast, 1080, "einstein", fitted, 0, {}, 0},
    {fast, 1080, "grace_hopper", fitted, 1, {795.2, 260.4, 362.4, 362.4}, 0.958},
    {fast, 1080, "solvay_group", fitted, 0, {}, 0},
    {fast, 1080, "astronaut", selfie, 1, {754.0, 332.3, 423.3, 423.3}, 0.930},
    {fast, 1080, "cameraman", selfie, 1, {788.2, 328.1, 406.9, 406.9}, 0.916},
    {fast, 1080, "curie", selfie, 1, {745.0, 301.3, 436.6, 436.6}, 0.893},
    {fast, 1080, "einstein", selfie, 1, {724.0, 306.3, 465.6, 465.6}, 0.897},
    {fast, 1080, "grace_hopper", selfie, 1, {723.9, 323.1, 454.2, 454.2}, 0.918},
    {fast, 2160, "astronaut", fitted, 0, {}, 0},
    {fast, 2160, "cameraman", fitted, 0, {}, 0},
    {fast, 2160, "curie", fitted, 0, {}, 0},
    {fast, 2160, "einstein", fitted, 0, {}, 0},
    {fast, 2160, "grace_hopper", fitted, 1, {1592.5, 522.5, 722.6, 722.6}, 0.958},
    {fast, 2160, "solvay_group", fitted, 0, {}, 0},
    {fast, 2160, "astronaut", selfie, 1, {1507.6, 664.3, 846.9, 846.9}, 0.930},
    {fast, 2160, "cameraman", selfie, 1, {1576.6, 656.5, 812.5, 812.5}, 0.917},
    {fast, 2160, "curie", selfie, 1, {1490.4, 602.6, 873.1, 873.1}, 0.893},
    {fast, 2160, "einstein", selfie, 1, {1448.4, 612.0, 931.5, 931.5}, 0.897},
    {fast, 2160, "grace_hopper", selfie, 1, {1446.3, 646.1, 909.9, 909.9}, 0.918},
    {accurate, 480, "astronaut", fitted, 1, {247.7, 73.0, 90.7, 90.7}, 0.936},
    {accurate, 480, "cameraman", fitted, 1, {254.4, 116.3, 65.7, 65.7}, 0.865},
    {accurate, 480, "curie", fitted, 2, {137.8, 59.6, 88.8, 88.8}, 0.949},
    {accurate, 480, "einstein", fitted, 2, {280.2, 108.1, 104.2, 104.2}, 0.865},
    {accurate, 480, "grace_hopper", fitted, 1, {254.4, 116.2, 151.8, 151.8}, 0.932},
    {accurate, 480, "solvay_group", fitted, 0, {}, 0},
    {accurate, 480, "astronaut", selfie, 1, {220.9, 138.7, 198.2, 198.2}, 0.930},
    {accurate, 480, "cameraman", selfie, 1, {240.8, 138.6, 185.0, 185.0}, 0.953},
    {accurate, 480, "curie", selfie, 1, {222.4, 143.3, 197.6, 197.6}, 0.871},
    {accurate, 480, "einstein", selfie, 1, {220.9, 142.3, 195.9, 195.9}, 0.908},
    {accurate, 480, "grace_hopper", selfie, 1, {225.2, 145.1, 190.4, 190.4}, 0.948},
    {accurate, 720, "astronaut", fitted, 1, {531.8, 108.4, 138.0, 138.0}, 0.953},
    {accurate, 720, "cameraman", fitted, 1, {542.5, 175.4, 101.6, 101.6}, 0.891},
    {accurate, 720, "curie", fitted, 2, {363.1, 92.4, 135.9, 135.9}, 0.918},
    {accurate, 720, "einstein", fitted, 2, {583.2, 163.2, 151.9, 151.9}, 0.934},
    {accurate, 720, "grace_hopper", fitted, 1, {530.7, 170.3, 241.6, 241.6}, 0.853},
    {accurate, 720, "solvay_group", fitted, 4, {541.1, 208.8, 79.7, 79.7}, 0.883},
    {accurate, 720, "astronaut", selfie, 1, {488.4, 209.7, 301.8, 301.8}, 0.924},
    {accurate, 720, "cameraman", selfie, 1, {515.4, 208.1, 286.6, 286.6}, 0.883},
    {accurate, 720, "curie", selfie, 1, {494.1, 214.5, 294.0, 294.0}, 0.880},
    {accurate, 720, "einstein", selfie, 1, {492.5, 213.9, 297.2, 297.2}, 0.902},
    {accurate, 720, "grace_hopper", selfie, 1, {489.9, 217.6, 293.7, 293.7}, 0.914},
    {accurate, 1080, "astronaut", fitted, 1, {797.3, 162.4, 207.6, 207.6}, 0.954},
    {accurate, 1080, "cameraman", fitted, 1, {814.1, 262.9, 152.4, 152.4}, 0.889},
    {accurate, 1080, "curie", fitted, 2, {544.6, 138.6, 204.0, 204.0}, 0.918},
    {accurate, 1080, "einstein", fitted, 2, {874.6, 244.9, 228.1, 228.1}, 0.933},
    {accurate, 1080, "grace_hopper", fitted, 1, {794.6, 255.9, 362.9, 362.9}, 0.855},
    {accurate, 1080, "solvay_group", fitted, 4, {811.9, 313.3, 119.4, 119.4}, 0.883},
    {accurate, 1080, "astronaut", selfie, 1, {732.5, 314.3, 452.7, 452.7}, 0.923},
    {accurate, 1080, "cameraman", selfie, 1, {773.0, 311.7, 429.6, 429.6}, 0.884},
    {accurate, 1080, "curie", selfie, 1, {741.3, 322.1, 440.3, 440.3}, 0.879},
    {accurate, 1080, "einstein", selfie, 1, {738.2, 320.4, 446.7, 446.7}, 0.902},
    {accurate, 1080, "grace_hopper", selfie, 1, {736.4, 327.9, 438.7, 438.7}, 0.912},
    {accurate, 2160, "astronaut", fitted, 1, {1594.0, 324.4, 415.6, 415.6}, 0.953},
    {accurate, 2160, "cameraman", fitted, 1, {1628.2, 526.8, 304.1, 304.1}, 0.891},
    {accurate, 2160, "curie", fitted, 2, {1089.4, 277.6, 407.4, 407.4}, 0.918},
    {accurate, 2160, "einstein", fitted, 2, {1749.8, 489.3, 456.4, 456.4}, 0.933},
    {accurate, 2160, "grace_hopper", fitted, 1, {1589.7, 511.2, 725.3, 725.3}, 0.852},
    {accurate, 2160, "solvay_group", fitted, 3, {1624.2, 626.8, 238.8, 238.8}, 0.885},
    {accurate, 2160, "astronaut", selfie, 1, {1466.0, 629.8, 903.5, 903.5}, 0.922},
    {accurate, 2160, "cameraman", selfie, 1, {1545.1, 622.9, 861.1, 861.1}, 0.884},
    {accurate, 2160, "curie", selfie, 1, {1482.5, 644.1, 880.6, 880.6}, 0.879},
    {accurate, 2160, "einstein", selfie, 1, {1476.5, 641.3, 893.0, 893.0}, 0.901},
    {accurate, 2160, "grace_hopper", selfie, 1, {1472.1, 654.9, 878.8, 878.8}, 0.913},
};

// Estimates of the best face, recorded where the frame preparation was to stay as it
// was (frames up to 1280x720).
struct RecordedEstimates {
    FaceDetectorPerformanceMode mode;
    int frameHeight;
    const char* photo;
    Framing framing;
    Estimates estimates;
};

// Each row needs the detector to find at least one face on that frame, because the test asserts a
// non-empty result and checks the first face. Unlike in the detection table, every row here builds
// its own frame.
const RecordedEstimates recordedEstimates[] = {
    {fast, 480, "astronaut", fitted, {0.400100, 0.050000, 0.958403}},
    {fast, 480, "curie", fitted, {0.370189, 0.050000, 0.328859}},
    {fast, 480, "einstein", fitted, {0.066390, 0.924528, 0.954874}},
    {fast, 480, "grace_hopper", fitted, {0.339328, 0.390244, 0.082569}},
    {fast, 480, "astronaut", selfie, {0.742931, 0.979428, 0.975424}},
    {fast, 480, "cameraman", selfie, {0.050000, 0.050000, 0.050000}},
    {fast, 480, "curie", selfie, {0.456604, 0.137931, 0.200000}},
    {fast, 480, "einstein", selfie, {0.158092, 0.920382, 0.975424}},
    {fast, 480, "grace_hopper", selfie, {0.483056, 0.264706, 0.050000}},
    {fast, 720, "grace_hopper", fitted, {0.622206, 0.050000, 0.050000}},
    {fast, 720, "astronaut", selfie, {0.696995, 0.978831, 0.978831}},
    {fast, 720, "cameraman", selfie, {0.050000, 0.050000, 0.050000}},
    {fast, 720, "curie", selfie, {0.318311, 0.082569, 0.082569}},
    {fast, 720, "einstein", selfie, {0.137931, 0.893730, 0.952941}},
    {fast, 720, "grace_hopper", selfie, {0.640000, 0.264706, 0.050000}},
    {accurate, 480, "astronaut", fitted, {0.706098, 0.981075, 0.973829}},
    {accurate, 480, "cameraman", fitted, {0.050000, 0.050000, 0.050000}},
    {accurate, 480, "curie", fitted, {0.318311, 0.082569, 0.328859}},
    {accurate, 480, "einstein", fitted, {0.210699, 0.905749, 0.950884}},
    {accurate, 480, "grace_hopper", fitted, {0.339328, 0.050000, 0.050000}},
    {accurate, 480, "astronaut", selfie, {0.701592, 0.976168, 0.978209}},
    {accurate, 480, "cameraman", selfie, {0.050000, 0.050000, 0.050000}},
    {accurate, 480, "curie", selfie, {0.390244, 0.082569, 0.200000}},
    {accurate, 480, "einstein", selfie, {0.128118, 0.928367, 0.938310}},
    {accurate, 480, "grace_hopper", selfie, {0.524376, 0.050000, 0.082569}},
    {accurate, 720, "astronaut", fitted, {0.742931, 0.979428, 0.974645}},
    {accurate, 720, "cameraman", fitted, {0.050000, 0.082569, 0.082569}},
    {accurate, 720, "curie", fitted, {0.297012, 0.137931, 0.500000}},
    {accurate, 720, "einstein", fitted, {0.082569, 0.911032, 0.961538}},
    {accurate, 720, "grace_hopper", fitted, {0.554951, 0.328859, 0.137931}},
    {accurate, 720, "solvay_group", fitted, {0.050000, 0.264706, 0.943852}},
    {accurate, 720, "astronaut", selfie, {0.764151, 0.979428, 0.978831}},
    {accurate, 720, "cameraman", selfie, {0.050000, 0.050000, 0.050000}},
    {accurate, 720, "curie", selfie, {0.400100, 0.082569, 0.082569}},
    {accurate, 720, "einstein", selfie, {0.158092, 0.943852, 0.954874}},
    {accurate, 720, "grace_hopper", selfie, {0.547511, 0.082569, 0.050000}},
};

// The same photo stored turned or mirrored, with the orientation tag the image carries; these are
// the estimates the detector must give once it has taken the tag into account.
struct RecordedOrientation {
    FaceDetectorPerformanceMode mode;
    UIImageOrientation orientation;
    Estimates estimates;
};

// The astronaut fitted into 640x480, stored as a camera would for each orientation.
const RecordedOrientation recordedOrientations[] = {
    {fast, UIImageOrientation::up, {0.400100, 0.050000, 0.958403}},
    {fast, UIImageOrientation::down, {0.539936, 0.050000, 0.972075}},
    {fast, UIImageOrientation::left, {0.465558, 0.050000, 0.964337}},
    {fast, UIImageOrientation::right, {0.539936, 0.050000, 0.964337}},
    {fast, UIImageOrientation::upMirrored, {0.539936, 0.050000, 0.964337}},
    {fast, UIImageOrientation::downMirrored, {0.465558, 0.050000, 0.964337}},
    {fast, UIImageOrientation::leftMirrored, {0.400100, 0.050000, 0.958403}},
    {fast, UIImageOrientation::rightMirrored, {0.539936, 0.050000, 0.972075}},
    {accurate, UIImageOrientation::up, {0.706098, 0.981075, 0.973829}},
    {accurate, UIImageOrientation::down, {0.701592, 0.975424, 0.972973}},
    {accurate, UIImageOrientation::left, {0.706098, 0.981075, 0.973829}},
    {accurate, UIImageOrientation::right, {0.706098, 0.981075, 0.973829}},
    {accurate, UIImageOrientation::upMirrored, {0.706098, 0.981075, 0.973829}},
    {accurate, UIImageOrientation::downMirrored, {0.706098, 0.981075, 0.973829}},
    {accurate, UIImageOrientation::leftMirrored, {0.706098, 0.981075, 0.973829}},
    {accurate, UIImageOrientation::rightMirrored, {0.701592, 0.975424, 0.972973}},
};

// Estimates for a photo delivered as a BGRA frame rather than in the default two-plane format. The
// values differ from the fitted 480 rows of the same photos, so the pixel format alone changes the
// results.
struct RecordedBGRA {
    FaceDetectorPerformanceMode mode;
    const char* photo;
    Estimates estimates;
};

// Face photos fitted into 640x480 BGRA frames.
const RecordedBGRA recordedBGRA[] = {
    {fast, "astronaut", {0.500000, 0.050000, 0.966844}},
    {fast, "einstein", {0.058824, 0.935233, 0.958403}},
    {accurate, "astronaut", {0.701592, 0.976879, 0.975424}},
    {accurate, "einstein", {0.210699, 0.920382, 0.941176}},
};

// 480 is the only height whose 4:3 width is 640, so only 480 gets 4:3. Every other height gets
// 16:9: 720 gives 1280, 1080 gives 1920 and 2160 gives 3840, all exact in integer arithmetic.
cv::Size frameSize(int height) {
    return {height * 4 / 3 == 640 ? 640 : height * 16 / 9, height};
}

// Returns a reference into PhotoFrames' list, so a name without an entry throws instead of
// returning; only selfie framing calls it.
const PhotoFrames::ExpectedFace& expectedFace(const std::string& photo) {
    for (const auto& face : PhotoFrames::expectedFaces()) {
        // Entries are keyed by their path under the data directory, in the form
        // "faces/<name>.jpg".
        if (std::string(face.photo) == "faces/" + photo + ".jpg") {
            return face;
        }
    }
    throw std::invalid_argument("no expected face for " + photo);
}

// Loads a test photo by name, as RGB, from the faces folder of the data directory.
cv::Mat photo(const std::string& name) {
    return PhotoFrames::loadRGB(PhotoFrames::dataDirectory() / "faces" / (name + ".jpg"));
}

// Fitted framing places the whole photo in the frame; selfie framing cuts around the photo's
// expected face, so the photo needs an entry there.
cv::Mat frameOf(int frameHeight, const std::string& name, Framing framing) {
    const cv::Size size = frameSize(frameHeight);
    return framing == fitted ? PhotoFrames::fitInto(photo(name), size)
                             : PhotoFrames::selfie(photo(name), expectedFace(name), size);
}

// Builds the SCOPED_TRACE label, so a failure names its table row.
std::string describe(FaceDetectorPerformanceMode mode, int frameHeight, const std::string& name,
                     Framing framing) {
    return std::string(mode == fast ? "fast " : "accurate ") + std::to_string(frameHeight) + " " + name +
           (framing == fitted ? " fitted" : " selfie");
}

// Runs one detection through an AnswerLog callback and waits for its answer. It uses EXPECT rather
// than ASSERT because gtest's ASSERT can only return from a void function. A missing face list
// comes back empty, so the caller's count check reports it.
std::vector<Face> detect(FaceDetector& detector, std::shared_ptr<VisionImage> image) {
    AnswerLog log;
    detector.process(std::move(image), log.record());
    EXPECT_TRUE(log.waitForAll());
    EXPECT_FALSE(log[0].error);
    return log[0].faces.value_or(std::vector<Face>{});
}

// Intersection over union of two boxes: the shared area over the area the two cover together, with
// negative overlaps clamped to 0 for boxes that do not meet. Two 10x10 boxes shifted by 1 in x
// share 90 of 110, giving 0.82, which is below the 0.95 the detection test requires.
double overlap(const CGRect& a, const CGRect& b) {
    const double w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    const double shared = std::max(0.0, w) * std::max(0.0, h);
    return shared / (a.width() * a.height() + b.width() * b.height() - shared);
}

void expectEstimates(const Face& face, const Estimates& recorded) {
    // The probabilities are optional and dereferenced below, so a missing one ends this helper.
    // Because it sits in a helper, this ASSERT returns only from here, and the calling loop goes
    // on to its next row.
    ASSERT_TRUE(face.smilingProbability() && face.leftEyeOpenProbability() && face.rightEyeOpenProbability());
    EXPECT_NEAR(*face.smilingProbability(), recorded.smiling, 1e-6);
    EXPECT_NEAR(*face.leftEyeOpenProbability(), recorded.leftEyeOpen, 1e-6);
    EXPECT_NEAR(*face.rightEyeOpenProbability(), recorded.rightEyeOpen, 1e-6);
}

// Keeps one detector per performance mode, made on first use, so all of a test's rows share it.
// gtest builds a fresh fixture for each test, so detectors are never shared between tests.
class RecordedResults : public testing::Test {
protected:
    std::shared_ptr<BlazeFaceDetector> detectorFor(FaceDetectorPerformanceMode mode) {
        auto& detector = detectors_[mode];
        if (!detector) {
            FaceDetectorOptions options;
            options.setPerformanceMode(mode);
            // Asks for the classifications that supply the smiling and eye-open probabilities that
            // expectEstimates reads.
            options.setClassificationMode(FaceDetectorClassificationMode::all);
            detector = BlazeFaceDetector::make(options);
        }
        return detector;
    }

private:
    std::map<FaceDetectorPerformanceMode, std::shared_ptr<BlazeFaceDetector>> detectors_;
};

} // namespace

TEST_F(RecordedResults, FacePhotosGiveTheRecordedFacesAtEveryFrameSize) {
    // Both modes look at each frame, which is made once: large frames are slow to make.
    for (const RecordedDetection& first : recordedDetections) {
        if (first.mode != fast) {
            continue;
        }
        auto image = VisionImage::make(
            PhotoFrames::makeSample(frameOf(first.frameHeight, first.photo, first.framing)));
        // The inner scan also meets the fast row itself, so the fast row and its accurate twin are
        // both checked on the same frame.
        for (const RecordedDetection& recorded : recordedDetections) {
            if (recorded.frameHeight != first.frameHeight || std::string(recorded.photo) != first.photo ||
                recorded.framing != first.framing) {
                continue;
            }
            SCOPED_TRACE(describe(recorded.mode, recorded.frameHeight, recorded.photo, recorded.framing));

            std::vector<Face> faces = detect(*detectorFor(recorded.mode), image);

            // A count mismatch ends the whole test at that row, so later rows go unchecked in that
            // run.
            ASSERT_EQ(faces.size(), recorded.faces);
            if (!faces.empty()) {
                // Only the first face is compared: its box may shift slightly as long as the
                // overlap stays at 0.95 or more, and its confidence may move by up to 0.02.
                EXPECT_GE(overlap(faces.front().frame, recorded.best), 0.95);
                EXPECT_NEAR(faces.front().confidence, recorded.confidence, 0.02);
            }
        }
    }
}

TEST_F(RecordedResults, FacePhotosGiveTheRecordedEstimates) {
    for (const RecordedEstimates& recorded : recordedEstimates) {
        SCOPED_TRACE(describe(recorded.mode, recorded.frameHeight, recorded.photo, recorded.framing));
        auto image = VisionImage::make(
            PhotoFrames::makeSample(frameOf(recorded.frameHeight, recorded.photo, recorded.framing)));

        std::vector<Face> faces = detect(*detectorFor(recorded.mode), image);

        // An empty result here also stops the remaining rows.
        ASSERT_FALSE(faces.empty());
        expectEstimates(faces.front(), recorded.estimates);
    }
}

TEST_F(RecordedResults, NoFacePhotosGiveNoFaceAtAnyFrameSize) {
    for (int height : {480, 720, 1080, 2160}) {
        // Each photo without a face is fitted once per frame size and shown to both modes.
        for (const auto& path : PhotoFrames::photos("nofaces")) {
            auto image = VisionImage::make(
                PhotoFrames::makeSample(PhotoFrames::fitInto(PhotoFrames::loadRGB(path), frameSize(height))));
            for (auto mode : {fast, accurate}) {
                SCOPED_TRACE(std::to_string(height) + " " + path.filename().string());

                std::vector<Face> faces = detect(*detectorFor(mode), image);

                EXPECT_TRUE(faces.empty());
            }
        }
    }
}

TEST_F(RecordedResults, EstimatesStayAsRecordedInEveryOrientation) {
    // The photo is fitted into 640x480, as in the fitted 480 estimate rows, and both up rows
    // repeat those rows' recorded values; each row then stores it turned or mirrored.
    const cv::Mat upright = PhotoFrames::fitInto(photo("astronaut"), {640, 480});

    for (const RecordedOrientation& recorded : recordedOrientations) {
        SCOPED_TRACE(std::string(recorded.mode == fast ? "fast " : "accurate ") +
                     std::to_string(int(recorded.orientation)));
        cv::Mat stored;
        // Each case stores the upright picture as a camera would for that tag: left is rotated
        // clockwise and right counterclockwise. upMirrored is flipped left to right and
        // downMirrored top to bottom. leftMirrored is transposed, and rightMirrored is transposed
        // and then turned half a turn.
        switch (recorded.orientation) {
        case UIImageOrientation::down:
            cv::rotate(upright, stored, cv::ROTATE_180);
            break;
        case UIImageOrientation::left:
            cv::rotate(upright, stored, cv::ROTATE_90_CLOCKWISE);
            break;
        case UIImageOrientation::right:
            cv::rotate(upright, stored, cv::ROTATE_90_COUNTERCLOCKWISE);
            break;
        case UIImageOrientation::upMirrored:
            cv::flip(upright, stored, 1);
            break;
        case UIImageOrientation::downMirrored:
            cv::flip(upright, stored, 0);
            break;
        case UIImageOrientation::leftMirrored:
            cv::transpose(upright, stored);
            break;
        case UIImageOrientation::rightMirrored:
            cv::transpose(upright, stored);
            cv::flip(stored, stored, -1);
            break;
        default:
            // up, and any other tag, stores the picture unchanged.
            stored = upright;
            break;
        }
        auto image = VisionImage::make(PhotoFrames::makeSample(stored));
        // The tag is set on the image while the pixels stay as stored, so the detector itself must
        // undo the turn.
        image->setOrientation(recorded.orientation);

        std::vector<Face> faces = detect(*detectorFor(recorded.mode), image);

        // Exactly one face is required in every orientation.
        ASSERT_EQ(faces.size(), 1u);
        expectEstimates(faces.front(), recorded.estimates);
    }
}

TEST_F(RecordedResults, EstimatesStayAsRecordedForBGRAFrames) {
    for (const RecordedBGRA& recorded : recordedBGRA) {
        SCOPED_TRACE(std::string(recorded.mode == fast ? "fast " : "accurate ") + recorded.photo);
        // The same 640x480 fitted frame, handed to makeSample with the BGRA pixel format instead
        // of the default.
        auto image = VisionImage::make(PhotoFrames::makeSample(
            PhotoFrames::fitInto(photo(recorded.photo), {640, 480}), kCVPixelFormatType_32BGRA));

        std::vector<Face> faces = detect(*detectorFor(recorded.mode), image);

        ASSERT_FALSE(faces.empty());
        expectEstimates(faces.front(), recorded.estimates);
    }
}

/*
 * Exercises the BlazeFace detector from the outside. Each test builds a detector from options and,
 * where needed, a Configuration, then wraps decoded photos in camera-style sample buffers through
 * PhotoFrames. It sends them with process and inspects what an AnswerLog or a hand-written
 * callback records. Answers arrive asynchronously, so every check first waits through
 * AnswerLog::waitForAll, pumpMainLoop or RunLoop::main().runUntil. Suspend and resume hold
 * requests in the backlog so that overload, ordering and teardown can be arranged before any work
 * starts. Broken installations point resourceDirectory at a fresh temporary directory with missing
 * or garbled files, while stderr is captured to count log lines.
 */
#include "Platform/FaceDetection/Support/AnswerLog.hpp"
#include "Platform/FaceDetection/Support/PhotoFrames.hpp"
#include "Support/TestClock.hpp"

#include <FaceDetection/BlazeFace/BlazeFaceDetector.hpp>
#include <FaceDetection/BlazeFace/FaceDetectorResources.hpp>
#include <FaceDetection/Testing/BlazeFaceDetectorTestApi.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Sets only the performance and classification modes; every other option keeps whatever
// FaceDetectorOptions starts with, so the minimum face size changes only where a test sets it
// afterwards.
FaceDetectorOptions
optionsFor(FaceDetectorPerformanceMode mode,
           FaceDetectorClassificationMode classification = FaceDetectorClassificationMode::none) {
    FaceDetectorOptions options;
    options.setPerformanceMode(mode);
    options.setClassificationMode(classification);
    return options;
}

// Re-encodes the RGB picture into a sample buffer of the given pixel format and tags it with the
// orientation the detector must undo. The defaults give an upright, bi-planar, video-range frame.
std::shared_ptr<VisionImage> imageOf(const cv::Mat& rgb,
                                     UIImageOrientation orientation = UIImageOrientation::up,
                                     OSType format = kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange) {
    auto image = VisionImage::make(PhotoFrames::makeSample(rgb, format));
    image->setOrientation(orientation);
    return image;
}

// One request, waited for.
RecordedAnswer detect(FaceDetector& detector, std::shared_ptr<VisionImage> image) {
    // A fresh log for each call, so the single recorded answer is always at index 0.
    AnswerLog log;
    detector.process(std::move(image), log.record());
    EXPECT_TRUE(log.waitForAll());
    return log[0];
}

// Photo names are relative to the shared test data directory, for example faces/astronaut.jpg.
cv::Mat photo(const std::string& name) {
    return PhotoFrames::loadRGB(PhotoFrames::dataDirectory() / name);
}

using ExpectedFace = PhotoFrames::ExpectedFace;
// Bound once to the list PhotoFrames supplies; each entry carries a photo name plus the centre and
// size that a found face must agree with.
const std::vector<ExpectedFace>& expectedFaces = PhotoFrames::expectedFaces();

// Tolerant match: the centre may be off by less than a quarter of the expected size on each axis,
// and the width must lie strictly between 0.7 and 1.3 times that size. For size 100 centred at
// (200, 150), a face centred at (220, 140) that is 90 wide matches; one that is 135 wide does not.
bool matches(const Face& face, double centerX, double centerY, double size) {
    return std::abs(face.frame.midX() - centerX) < size / 4 &&
           std::abs(face.frame.midY() - centerY) < size / 4 && face.frame.width() > size * 0.7 &&
           face.frame.width() < size * 1.3;
}

// True if at least one reported face passes matches, so extra faces elsewhere in the photo never
// fail a test; false on an empty list.
bool anyMatches(const std::vector<Face>& faces, double centerX, double centerY, double size) {
    return std::any_of(faces.begin(), faces.end(),
                       [&](const Face& f) { return matches(f, centerX, centerY, size); });
}

// Parameterised by performance mode, so each TEST_P below runs once per mode listed in the
// instantiation.
class BlazeFaceDetectorModes : public testing::TestWithParam<FaceDetectorPerformanceMode> {};

} // namespace

// Lets gtest show the mode as fast or accurate in failure output instead of its default rendering
// of the enum.
void PrintTo(FaceDetectorPerformanceMode mode, std::ostream* os) {
    *os << (mode == FaceDetectorPerformanceMode::fast ? "fast" : "accurate");
}

namespace {} // namespace

// SCOPED_TRACE adds the photo name to every failure inside the loop, and the ASSERTs end the whole
// test at the first photo that errors or returns no face list.
TEST_P(BlazeFaceDetectorModes, FindsTheFaceWhereItIsOnEveryFacePhoto) {
    auto detector = BlazeFaceDetector::make(optionsFor(GetParam()));

    for (const ExpectedFace& expected : expectedFaces) {
        SCOPED_TRACE(expected.photo);
        RecordedAnswer answer = detect(*detector, imageOf(photo(expected.photo)));

        // A streamed gtest message is only evaluated when the assertion fails, that is when error
        // holds a value, so error is only dereferenced then.
        ASSERT_FALSE(answer.error) << answer.error->message;
        ASSERT_TRUE(answer.faces);
        EXPECT_TRUE(anyMatches(*answer.faces, expected.centerX, expected.centerY, expected.size));
    }
}

// Every photo in the nofaces folder must give an empty face list rather than an error or a missing
// list.
TEST_P(BlazeFaceDetectorModes, FindsNoFaceOnPicturesWithoutFaces) {
    auto detector = BlazeFaceDetector::make(optionsFor(GetParam()));

    for (const auto& path : PhotoFrames::photos("nofaces")) {
        SCOPED_TRACE(path.filename().string());
        RecordedAnswer answer = detect(*detector, imageOf(PhotoFrames::loadRGB(path)));

        ASSERT_FALSE(answer.error) << answer.error->message;
        ASSERT_TRUE(answer.faces);
        // The message is built only on failure, when the list is non-empty, so front() reads an
        // existing face: the first one, which the sorting test expects to be the most confident.
        EXPECT_TRUE(answer.faces->empty())
            << answer.faces->size() << " faces, best " << answer.faces->front().confidence;
    }
}

// The lambda names the instances fast and accurate, giving test names such as
// BlazeFaceDetector/BlazeFaceDetectorModes.FindsNoFaceOnPicturesWithoutFaces/fast.
INSTANTIATE_TEST_SUITE_P(BlazeFaceDetector, BlazeFaceDetectorModes,
                         testing::Values(FaceDetectorPerformanceMode::fast,
                                         FaceDetectorPerformanceMode::accurate),
                         [](const auto& info) {
                             return info.param == FaceDetectorPerformanceMode::fast ? "fast" : "accurate";
                         });

// Requires at least three faces in non-increasing confidence order. With a > comparator, is_sorted
// fails only when a later face is more confident than an earlier one, so equal confidences are
// allowed.
TEST(BlazeFaceDetector, AccurateModeFindsSeveralFacesOfAGroupBestFirst) {
    auto detector = BlazeFaceDetector::make(optionsFor(FaceDetectorPerformanceMode::accurate));

    RecordedAnswer answer = detect(*detector, imageOf(photo("faces/solvay_group.jpg")));

    ASSERT_TRUE(answer.faces);
    EXPECT_GE(answer.faces->size(), 3u);
    EXPECT_TRUE(std::is_sorted(answer.faces->begin(), answer.faces->end(),
                               [](const Face& a, const Face& b) { return a.confidence > b.confidence; }));
}

TEST(BlazeFaceDetector, FacesSmallerThanTheMinimumSizeAreLeftOut) {
    // The group's faces are about 60 pixels high in a 540-pixel picture: 0.11 of it.
    auto options = optionsFor(FaceDetectorPerformanceMode::accurate);
    // 0.2 is above the roughly 0.11 that each face occupies, so every face must be dropped and the
    // list comes back empty rather than absent.
    options.setMinFaceSize(0.2);
    auto detector = BlazeFaceDetector::make(options);

    RecordedAnswer answer = detect(*detector, imageOf(photo("faces/solvay_group.jpg")));

    ASSERT_TRUE(answer.faces);
    EXPECT_TRUE(answer.faces->empty());
}

// The camera stores the picture turned or mirrored; with the matching orientation the
// face is found at the same place of the upright picture. `stored` makes what a camera
// would store for an upright picture under each orientation.
struct OrientationCase {
    UIImageOrientation orientation;
    const char* name;
    // Builds the stored pixels from the upright picture; it is called once per case with the same
    // upright matrix.
    cv::Mat (*stored)(const cv::Mat& upright);
};

// Thin wrappers that return a new matrix from cv::rotate, cv::flip and cv::transpose, so that each
// table entry can be a single expression.
cv::Mat turned(const cv::Mat& m, int code) {
    cv::Mat out;
    cv::rotate(m, out, code);
    return out;
}
// For cv::flip, code 1 mirrors left to right, 0 mirrors top to bottom, and -1 does both, which
// amounts to a half turn.
cv::Mat flipped(const cv::Mat& m, int code) {
    cv::Mat out;
    cv::flip(m, out, code);
    return out;
}
cv::Mat transposed(const cv::Mat& m) {
    cv::Mat out;
    cv::transpose(m, out);
    return out;
}

// One case for each of the eight UIImageOrientation values; the captureless lambdas convert to the
// stored function pointer. up clones, so each case gets its own matrix rather than a view of
// upright.
const OrientationCase orientationCases[] = {
    {UIImageOrientation::up, "up", [](const cv::Mat& m) { return m.clone(); }},
    {UIImageOrientation::down, "down", [](const cv::Mat& m) { return turned(m, cv::ROTATE_180); }},
    // Shown after a quarter turn counter-clockwise, so stored a quarter turn clockwise.
    {UIImageOrientation::left, "left", [](const cv::Mat& m) { return turned(m, cv::ROTATE_90_CLOCKWISE); }},
    {UIImageOrientation::right, "right",
     [](const cv::Mat& m) { return turned(m, cv::ROTATE_90_COUNTERCLOCKWISE); }},
    {UIImageOrientation::upMirrored, "upMirrored", [](const cv::Mat& m) { return flipped(m, 1); }},
    {UIImageOrientation::downMirrored, "downMirrored", [](const cv::Mat& m) { return flipped(m, 0); }},
    // Mirror then a quarter turn either way swaps the picture's axes.
    {UIImageOrientation::leftMirrored, "leftMirrored", [](const cv::Mat& m) { return transposed(m); }},
    {UIImageOrientation::rightMirrored, "rightMirrored",
     [](const cv::Mat& m) { return flipped(transposed(m), -1); }},
};

// A single accurate detector is reused for all eight orientations, and each must yield exactly one
// face at the upright position.
TEST(BlazeFaceDetector, TurnsEveryOrientationUprightAndReportsUprightCoordinates) {
    auto detector = BlazeFaceDetector::make(optionsFor(FaceDetectorPerformanceMode::accurate));
    // The astronaut off centre in a wide picture, so that any wrong turn or mirror moves
    // the face far from where it is expected.
    cv::Mat upright(420, 600, CV_8UC3, cv::Scalar::all(128));
    // The photo is shrunk with INTER_AREA into a 410 by 410 square at (20, 5) of a 600 by 420 grey
    // canvas, writing straight into the ROI view so the grey around it stays.
    cv::resize(photo("faces/astronaut.jpg"), upright(cv::Rect(20, 5, 410, 410)), cv::Size(410, 410), 0, 0,
               cv::INTER_AREA);
    // Face position in the original photo, scaled by 410/512 and offset by the ROI corner: about
    // (200.2, 105.9) with size 80.1, so matches allows roughly 20 pixels of error. Any wrong turn
    // or mirror moves the face well beyond that.
    const double scale = 410.0 / 512, faceX = 20 + 225 * scale, faceY = 5 + 126 * scale,
                 faceSize = 100 * scale;

    for (const OrientationCase& c : orientationCases) {
        SCOPED_TRACE(c.name);

        // The detector gets turned or mirrored pixels plus the orientation that undoes them, and
        // must report coordinates in the upright 600 by 420 frame.
        RecordedAnswer answer = detect(*detector, imageOf(c.stored(upright), c.orientation));

        ASSERT_TRUE(answer.faces);
        // Exactly one face is required, so matches is applied to that face directly rather than
        // through anyMatches.
        ASSERT_EQ(answer.faces->size(), 1u);
        EXPECT_TRUE(matches(answer.faces->front(), faceX, faceY, faceSize))
            << answer.faces->front().frame.midX() << ", " << answer.faces->front().frame.midY();
    }
}

// 42 is none of the eight enum values; the explicit conversion creates an out-of-range
// orientation, which must be handled like up, leaving the face where the upright photo has it.
TEST(BlazeFaceDetector, OrientationOutsideTheEightCountsAsUp) {
    auto detector = BlazeFaceDetector::make(optionsFor(FaceDetectorPerformanceMode::fast));
    const ExpectedFace& astronaut = expectedFaces[0];

    RecordedAnswer answer = detect(*detector, imageOf(photo(astronaut.photo), UIImageOrientation(42)));

    ASSERT_TRUE(answer.faces);
    EXPECT_TRUE(anyMatches(*answer.faces, astronaut.centerX, astronaut.centerY, astronaut.size));
}

// Same kind of check as the mode tests, but the sample is built as 32-bit BGRA instead of the
// bi-planar default, covering the second pixel-format path.
TEST(BlazeFaceDetector, ReadsBGRABuffersAsWellAsBiPlanarOnes) {
    auto detector = BlazeFaceDetector::make(optionsFor(FaceDetectorPerformanceMode::fast));
    const ExpectedFace& hopper = expectedFaces[4];

    RecordedAnswer answer =
        detect(*detector, imageOf(photo(hopper.photo), UIImageOrientation::up, kCVPixelFormatType_32BGRA));

    ASSERT_TRUE(answer.faces);
    EXPECT_TRUE(anyMatches(*answer.faces, hopper.centerX, hopper.centerY, hopper.size));
}

// A detector without classification must leave all three estimates empty. With classification all,
// the astronaut face must get estimates above 0.5, and the einstein.jpg face a lower smile
// estimate than the astronaut's.
TEST(BlazeFaceDetector, ClassificationAllAddsSmileAndEyeEstimates) {
    auto plain = BlazeFaceDetector::make(optionsFor(FaceDetectorPerformanceMode::accurate));
    auto classifying = BlazeFaceDetector::make(
        optionsFor(FaceDetectorPerformanceMode::accurate, FaceDetectorClassificationMode::all));

    RecordedAnswer withoutEstimates = detect(*plain, imageOf(photo("faces/astronaut.jpg")));
    RecordedAnswer smiling = detect(*classifying, imageOf(photo("faces/astronaut.jpg")));
    RecordedAnswer straight = detect(*classifying, imageOf(photo("faces/einstein.jpg")));

    ASSERT_TRUE(withoutEstimates.faces && smiling.faces && straight.faces);
    const Face& plainFace = withoutEstimates.faces->front();
    EXPECT_FALSE(plainFace.smilingProbability() || plainFace.leftEyeOpenProbability() ||
                 plainFace.rightEyeOpenProbability());
    const Face& astronaut = smiling.faces->front();
    ASSERT_TRUE(astronaut.smilingProbability() && astronaut.leftEyeOpenProbability() &&
                astronaut.rightEyeOpenProbability());
    EXPECT_GT(*astronaut.smilingProbability(), 0.5);
    EXPECT_GT(*astronaut.leftEyeOpenProbability(), 0.5);
    EXPECT_GT(*astronaut.rightEyeOpenProbability(), 0.5);
    ASSERT_TRUE(straight.faces->front().smilingProbability());
    EXPECT_LT(*straight.faces->front().smilingProbability(), *astronaut.smilingProbability());
}

// Three requests share one image. Reading answered() straight after the process calls shows that
// none is answered inside the call; pumping the main loop after waitForAll lets any duplicate
// delivery run before calls is checked.
TEST(BlazeFaceDetector, AnswersEveryRequestExactlyOnceOnTheMainThread) {
    auto detector = BlazeFaceDetector::make(optionsFor(FaceDetectorPerformanceMode::fast));
    auto image = imageOf(photo("faces/astronaut.jpg"));
    AnswerLog log;

    for (int i = 0; i < 3; ++i) {
        detector->process(image, log.record());
    }
    std::size_t answeredInsideTheCalls = log.answered();
    ASSERT_TRUE(log.waitForAll());
    pumpMainLoop();

    EXPECT_EQ(answeredInsideTheCalls, 0u);
    for (std::size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].calls, 1);
        EXPECT_TRUE(log[i].onMainThread);
        EXPECT_TRUE(log[i].faces && log[i].faces->size() == 1);
    }
}

// One worker, room for two waiting requests, and a suspended detector, so all four requests queue.
// Requests 2 and 3 push out 0 and 1, which are answered as overloaded while still suspended, hence
// two answers before resume; the two kept requests are analysed afterwards.
TEST(BlazeFaceDetector, FullBacklogAnswersTheOldestWaitingRequestAsOverloaded) {
    BlazeFaceDetector::Configuration configuration;
    configuration.workerCount = 1;
    configuration.backlogCapacity = 2;
    auto detector = BlazeFaceDetector::make(optionsFor(FaceDetectorPerformanceMode::fast), configuration);
    auto image = imageOf(photo("faces/astronaut.jpg"));
    AnswerLog log;
    detector->suspend();

    for (int i = 0; i < 4; ++i) {
        detector->process(image, log.record());
    }
    pumpMainLoop();
    std::size_t answeredWhileSuspended = log.answered();
    detector->resume();
    ASSERT_TRUE(log.waitForAll());

    EXPECT_EQ(answeredWhileSuspended, 2u);
    for (std::size_t i : {0u, 1u}) {
        ASSERT_TRUE(log[i].error);
        EXPECT_EQ(log[i].error->message, "detector overloaded");
        EXPECT_FALSE(log[i].faces);
    }
    for (std::size_t i : {2u, 3u}) {
        EXPECT_FALSE(log[i].error);
        EXPECT_TRUE(log[i].faces && log[i].faces->size() == 1);
    }
}

// Two requests wait in a suspended detector; destroying it must still answer both, with errors,
// once the main loop is pumped.
TEST(BlazeFaceDetector, DestroyingTheDetectorAnswersTheWaitingRequests) {
    auto detector = BlazeFaceDetector::make(optionsFor(FaceDetectorPerformanceMode::fast));
    AnswerLog log;
    detector->suspend();
    detector->process(imageOf(photo("faces/astronaut.jpg")), log.record());
    detector->process(imageOf(photo("faces/astronaut.jpg")), log.record());

    detector.reset();
    pumpMainLoop();

    ASSERT_EQ(log.answered(), 2u);
    EXPECT_TRUE(log[0].error && log[1].error);
}

// A sample without an image buffer must get exactly one answer, an error with no face list.
TEST(BlazeFaceDetector, FrameWithoutImageBufferIsAnErrorAnswer) {
    auto detector = BlazeFaceDetector::make(optionsFor(FaceDetectorPerformanceMode::fast));

    RecordedAnswer answer = detect(*detector, VisionImage::make(CMSampleBuffer::make(nullptr)));

    ASSERT_TRUE(answer.error);
    EXPECT_FALSE(answer.faces);
    EXPECT_EQ(answer.calls, 1);
}

TEST(BlazeFaceDetector, FacesKeepNoFrameAndGiveTheirEstimatesAfterTheDetectorIsGone) {
    auto detector = BlazeFaceDetector::make(
        optionsFor(FaceDetectorPerformanceMode::accurate, FaceDetectorClassificationMode::all));
    auto sample = PhotoFrames::makeSample(PhotoFrames::fitInto(photo("faces/astronaut.jpg"), {640, 480}));
    // The sample is then moved into the image, so this weak_ptr is the test's only view of the
    // frame and expires once nothing else holds it.
    std::weak_ptr<CMSampleBuffer> frame = sample;
    RecordedAnswer answer = detect(*detector, VisionImage::make(std::move(sample)));
    ASSERT_TRUE(answer.faces && !answer.faces->empty());

    detector.reset();
    // Copied after the detector is destroyed, so the estimates read below must come from data the
    // Face carries itself.
    const Face face = answer.faces->front();

    // The frame went back to the camera with the answer; the estimates come from what the
    // face kept, and are those the detector always gave for this photo.
    EXPECT_TRUE(frame.expired());
    ASSERT_TRUE(face.smilingProbability() && face.leftEyeOpenProbability() && face.rightEyeOpenProbability());
    // Fixed expected values within 1e-6, so estimates read late must equal what the detector
    // produces for this photo.
    EXPECT_NEAR(*face.smilingProbability(), 0.706098, 1e-6);
    EXPECT_NEAR(*face.leftEyeOpenProbability(), 0.981075, 1e-6);
    EXPECT_NEAR(*face.rightEyeOpenProbability(), 0.973829, 1e-6);
}

TEST(BlazeFaceDetector, EstimatesReadFromSeveralThreadsAtOnceAreTheSame) {
    auto detector = BlazeFaceDetector::make(
        optionsFor(FaceDetectorPerformanceMode::fast, FaceDetectorClassificationMode::all));
    RecordedAnswer answer = detect(*detector, imageOf(photo("faces/einstein.jpg")));
    ASSERT_TRUE(answer.faces && !answer.faces->empty());
    const Face face = answer.faces->front();
    std::vector<std::optional<double>> smiles(4);

    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < smiles.size(); ++i) {
        // Each thread captures its own copy of the face by value and writes a different element of
        // smiles, so the threads share no written memory; all are joined before the results are
        // read.
        readers.emplace_back([copy = face, &smiles, i] { smiles[i] = copy.smilingProbability(); });
    }
    for (std::thread& reader : readers) {
        reader.join();
    }

    ASSERT_TRUE(smiles[0]);
    for (const auto& smile : smiles) {
        EXPECT_EQ(smile, smiles[0]);
    }
    // The original face, read after the threads, must agree with every copy.
    EXPECT_EQ(face.smilingProbability(), smiles[0]);
}

TEST(BlazeFaceDetector, AnswersRunInTheOrderOfTheRequestsWhateverFinishesFirst) {
    BlazeFaceDetector::Configuration configuration;
    configuration.workerCount = 2;
    configuration.backlogCapacity = 8;
    auto detector = BlazeFaceDetector::make(optionsFor(FaceDetectorPerformanceMode::accurate), configuration);
    // A frame the network has to look at, then frames answered at once (no pixels), then
    // another real one: the quick answers are ready long before the first.
    std::vector<std::shared_ptr<VisionImage>> images{imageOf(photo("faces/astronaut.jpg"))};
    // Samples without an image buffer, which are answered at once as errors without running the
    // network.
    for (int i = 0; i < 4; ++i) {
        images.push_back(VisionImage::make(CMSampleBuffer::make(nullptr)));
    }
    images.push_back(imageOf(photo("faces/einstein.jpg")));
    // Both workers load their networks first; a few answers give them the time.
    AnswerLog warmUp;
    for (int i = 0; i < 8; ++i) {
        detector->process(images.front(), warmUp.record());
    }
    ASSERT_TRUE(warmUp.waitForAll());
    std::vector<std::size_t> order;
    std::size_t answered = 0;
    // Suspended so all six requests are queued before any work begins; six fits in the backlog of
    // eight, so none is pushed out.
    detector->suspend();
    for (std::size_t i = 0; i < images.size(); ++i) {
        detector->process(images[i], [&order, &answered, i](const auto&, const auto&) {
            order.push_back(i);
            ++answered;
        });
    }

    detector->resume();
    // Waits up to 60 seconds on the main run loop, where the callbacks update order and answered.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return answered == images.size(); }, 60));

    // Although indices 1 to 4 finish long before index 0, answers must be delivered in request
    // order.
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
}

TEST(BlazeFaceDetector, AnOverloadedAnswerWaitsForTheAnswersOfEarlierRequests) {
    BlazeFaceDetector::Configuration configuration;
    configuration.workerCount = 1;
    configuration.backlogCapacity = 1;
    auto detector = BlazeFaceDetector::make(optionsFor(FaceDetectorPerformanceMode::accurate), configuration);
    auto image = imageOf(photo("faces/astronaut.jpg"));
    std::vector<std::size_t> order;
    std::vector<bool> overloaded;
    // Returns a callback that records its index and whether the error carries the overloaded
    // message.
    auto record = [&](std::size_t i) {
        return [&, i](const auto&, const std::optional<FaceDetectionError>& error) {
            order.push_back(i);
            overloaded.push_back(error && error->message == BlazeFaceDetector::overloadedMessage);
        };
    };
    detector->process(image, record(0));
    // Spins (no sleep) until the worker holds the first request.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // waitingRequests dropping to zero means the single worker has taken request 0 out of the
    // backlog; the loop gives up after 60 seconds.
    while (BlazeFaceDetectorTestApi::waitingRequests(*detector) > 0 &&
           std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::yield();
    }

    // The third request pushes the second out of the backlog while the first is analysed.
    detector->process(image, record(1));
    detector->process(image, record(2));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return order.size() == 3; }, 60));

    // The overloaded answer for request 1 is ready at once but is held until request 0 has been
    // answered, so the order is still 0, 1, 2.
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(overloaded, (std::vector<bool>{false, true, false}));
}

// A missing or broken network: every answer is an error naming the file; the message is
// logged once, however many requests fail.
namespace {

// Named after the case and the process id so parallel test processes use separate directories;
// remove_all clears anything an earlier run left before the directory is recreated empty.
std::filesystem::path freshDirectory(const std::string& name) {
    auto dir =
        std::filesystem::temp_directory_path() / ("orvalen-face-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

void copyBundleFile(const std::filesystem::path& dir, const char* name) {
    // copy_file with default options fails if the target already exists, which the fresh directory
    // rules out.
    std::filesystem::copy_file(FaceDetectorResources::directory() / name, dir / name);
}

// One broken setup: the case name, the classification mode to request, a prepare step that fills
// the directory, and the file and message prefix every error must begin with.
struct BrokenInstallation {
    const char* name;
    FaceDetectorClassificationMode classification;
    void (*prepare)(const std::filesystem::path& dir);
    const char* missingFile;
    const char* messageStart;
};

// NoModel leaves the directory empty; GarbledModel writes plain text where the network file
// belongs. Both request no classification, so only the detection model matters.
const BrokenInstallation brokenInstallations[] = {
    {"NoModel", FaceDetectorClassificationMode::none, [](const std::filesystem::path&) {},
     "face_detection_front_128x128_barracuda.onnx", "Face detection model not found: "},
    {"GarbledModel", FaceDetectorClassificationMode::none,
     [](const std::filesystem::path& dir) {
         std::ofstream(dir / "face_detection_front_128x128_barracuda.onnx") << "not a network";
     },
     "face_detection_front_128x128_barracuda.onnx", "Face detection model could not be read: "},
};

class BlazeFaceDetectorBrokenInstallation : public testing::TestWithParam<BrokenInstallation> {};

void PrintTo(const BrokenInstallation& broken, std::ostream* os) {
    *os << broken.name;
}

// Counts non-overlapping occurrences, because each search resumes past the previous hit: searching
// aa in aaaa gives 2, not 3.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

} // namespace

TEST_P(BlazeFaceDetectorBrokenInstallation, AnswersWithAnErrorNamingTheFileLoggedOnce) {
    const BrokenInstallation& broken = GetParam();
    auto dir = freshDirectory(broken.name);
    broken.prepare(dir);
    BlazeFaceDetector::Configuration configuration;
    configuration.resourceDirectory = dir;
    auto image = imageOf(photo("faces/astronaut.jpg"));
    AnswerLog log;
    // Capture starts before the detector exists, so anything logged while it is created or loads
    // files is counted. The inner block destroys the detector before the capture is read.
    testing::internal::CaptureStderr();

    {
        auto detector = BlazeFaceDetector::make(
            optionsFor(FaceDetectorPerformanceMode::fast, broken.classification), configuration);
        for (int i = 0; i < 3; ++i) {
            detector->process(image, log.record());
        }
        ASSERT_TRUE(log.waitForAll());
    }
    std::string logged = testing::internal::GetCapturedStderr();
    std::filesystem::remove_all(dir);

    // Message start followed by the full path inside the fresh directory. rfind(expected, 0) == 0
    // is a starts-with test, so further text may follow the path.
    const std::string expected = std::string(broken.messageStart) + (dir / broken.missingFile).string();
    for (std::size_t i = 0; i < log.size(); ++i) {
        ASSERT_TRUE(log[i].error);
        EXPECT_EQ(log[i].error->message.rfind(expected, 0), 0u) << log[i].error->message;
        EXPECT_FALSE(log[i].faces);
    }
    // Three failing requests, yet the message must appear in the log exactly once.
    EXPECT_EQ(occurrences(logged, expected), 1u) << logged;
}

INSTANTIATE_TEST_SUITE_P(BlazeFaceDetector, BlazeFaceDetectorBrokenInstallation,
                         testing::ValuesIn(brokenInstallations),
                         [](const auto& info) { return info.param.name; });

// Without the cascades only the estimates are lost: faces are still found, and the
// log says once why they come without estimates.
TEST(BlazeFaceDetector, MissingOrUnreadableCascadeLeavesFacesWithoutEstimatesSaidOnce) {
    struct Case {
        const char* name;
        void (*prepare)(const std::filesystem::path& dir);
        const char* missingFile;
        const char* messageStart;
    };
    // NoCascade copies nothing but the model, so the eye cascade is the file reported missing.
    // GarbledCascade supplies the eye cascade and an unfinished XML document for the smile
    // cascade.
    const Case cases[] = {
        {"NoCascade", [](const std::filesystem::path&) {}, "haarcascade_eye.xml",
         "Face classification cascade not found: "},
        {"GarbledCascade",
         [](const std::filesystem::path& dir) {
             copyBundleFile(dir, "haarcascade_eye.xml");
             std::ofstream(dir / "haarcascade_smile.xml") << "<opencv_storage>";
         },
         "haarcascade_smile.xml", "Face classification cascade could not be read: "},
    };
    auto image = imageOf(photo("faces/astronaut.jpg"));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dir = freshDirectory(c.name);
        // The network is always present, so detection works and only classification can fail.
        copyBundleFile(dir, "face_detection_front_128x128_barracuda.onnx");
        c.prepare(dir);
        BlazeFaceDetector::Configuration configuration;
        configuration.resourceDirectory = dir;
        AnswerLog log;
        testing::internal::CaptureStderr();

        {
            auto detector = BlazeFaceDetector::make(
                optionsFor(FaceDetectorPerformanceMode::fast, FaceDetectorClassificationMode::all),
                configuration);
            for (int i = 0; i < 3; ++i) {
                detector->process(image, log.record());
            }
            ASSERT_TRUE(log.waitForAll());
        }
        std::string logged = testing::internal::GetCapturedStderr();
        std::filesystem::remove_all(dir);

        for (std::size_t i = 0; i < log.size(); ++i) {
            ASSERT_FALSE(log[i].error) << log[i].error->message;
            ASSERT_TRUE(log[i].faces && log[i].faces->size() == 1);
            const Face& face = log[i].faces->front();
            EXPECT_FALSE(face.smilingProbability() || face.leftEyeOpenProbability() ||
                         face.rightEyeOpenProbability());
        }
        // Both the general notice and the file-specific message must appear exactly once across
        // the three requests.
        EXPECT_EQ(occurrences(logged, "classification is unavailable"), 1u) << logged;
        EXPECT_EQ(occurrences(logged, std::string(c.messageStart) + (dir / c.missingFile).string()), 1u)
            << logged;
    }
}

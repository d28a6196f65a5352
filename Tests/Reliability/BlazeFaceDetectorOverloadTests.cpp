/*
 * Offers a face detector requests ten times faster than it analyses them. It then checks that
 * every request gets exactly one answer, either an analysis or the overloaded error, and that
 * resident memory does not grow. A warm-up runs first, and a Tally records each callback per
 * request slot while the main run loop is driven until the counts settle.
 */
#include "Platform/FaceDetection/Support/PhotoFrames.hpp"
#include "Reliability/ReliabilityRun.hpp"
#include "Support/TestClock.hpp"

#include <FaceDetection/BlazeFace/BlazeFaceDetector.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
// What came back, per request and in all. Main thread only: answers arrive there.
struct Tally {
    // Holds one counter per request, indexed by the slot record() hands out; a value above 1 marks
    // a duplicate answer.
    std::vector<int> calls;
    // Counts answers that carried faces and no error.
    long analysed = 0;
    // Counts error answers, keyed by message.
    std::map<std::string, long> errors;

    // Each call opens a new slot. The callback captures this, so the Tally must outlive every
    // answer it can receive. An answer with neither faces nor error is counted only in calls.
    FaceDetectionCallback record() {
        const std::size_t slot = calls.size();
        calls.push_back(0);
        return [this, slot](const std::optional<std::vector<Face>>& faces,
                            const std::optional<FaceDetectionError>& error) {
            ++calls[slot];
            if (error) {
                ++errors[error->message];
            } else if (faces) {
                ++analysed;
            }
        };
    }
    long answered() const {
        // Counts slots answered at least once, so duplicates do not raise it.
        return long(std::count_if(calls.begin(), calls.end(), [](int c) { return c > 0; }));
    }
    std::string errorsByKind() const {
        std::string text;
        for (const auto& [message, count] : errors) {
            // Builds items such as 3 "some message", joined by ", ".
            text += (text.empty() ? "" : ", ") + std::to_string(count) + " \"" + message + "\"";
        }
        return text.empty() ? "none" : text;
    }
};
} // namespace

// Frames offered ten times faster than the detector analyses them, as the view model
// would set it up: every request is answered exactly once, the excess as "detector
// overloaded" and nothing else, and memory stays flat.
TEST(BlazeFaceDetectorOverload, TenTimesItsSpeedAnswersEveryRequestOnceInFlatMemory) {
    const long offered = reliability::size("ORVALEN_OVERLOAD_REQUESTS", 200);
    FaceDetectorOptions options;
    options.setPerformanceMode(FaceDetectorPerformanceMode::accurate);
    options.setClassificationMode(FaceDetectorClassificationMode::all);
    auto detector = BlazeFaceDetector::make(options);
    auto image = VisionImage::make(
        PhotoFrames::makeSample(PhotoFrames::loadRGB(PhotoFrames::dataDirectory() / "faces/astronaut.jpg"),
                                kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange));
    // Every worker's first analysis sets up buffers that then stay: not growth.
    Tally warmUp;
    for (int i = 0; i < 2 * detector->workerCount(); ++i) {
        detector->process(image, warmUp.record());
    }
    // The memory baseline is read only after all warm-up answers are in.
    ASSERT_TRUE(
        RunLoop::main().runUntil([&] { return warmUp.answered() == long(warmUp.calls.size()); }, 120));
    Tally tally;
    const long residentAtStart = reliability::residentKiB();
    reliability::Stopwatch stopwatch;

    // Ten requests for every one analysed: the offered rate follows the detector's own.
    while (long(tally.calls.size()) < offered) {
        const long analysedBefore = tally.analysed;
        // Ten requests are due per analysis finished, capped at offered. With none analysed 10 are
        // offered, and after the first, 20.
        const long due = std::min(offered, 10 * (analysedBefore + 1));
        while (long(tally.calls.size()) < due) {
            detector->process(image, tally.record());
        }
        // Waits for one more analysis or for every request to be answered, so the loop cannot
        // stall when everything pending was rejected.
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] { return tally.analysed > analysedBefore || tally.answered() == long(tally.calls.size()); },
            120));
    }
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return tally.answered() == offered; }, 120));
    // A last pump lets any late duplicate callback land before the exactly-once check.
    pumpMainLoop();
    const double seconds = stopwatch.seconds();
    const long residentAtEnd = reliability::residentKiB();
    reliability::figures("detector overload",
                         "%ld requests in %.1f s: offered %.1f/s, analysed %.1f/s, answered %.1f/s; errors "
                         "by kind: %s; resident memory %ld KiB at start, %ld KiB at end",
                         offered, seconds, offered / seconds, tally.analysed / seconds,
                         tally.answered() / seconds, tally.errorsByKind().c_str(), residentAtStart,
                         residentAtEnd);

    EXPECT_TRUE(std::all_of(tally.calls.begin(), tally.calls.end(), [](int calls) { return calls == 1; }));
    EXPECT_GT(tally.analysed, 0);
    EXPECT_GT(tally.errors[BlazeFaceDetector::overloadedMessage], 0);
    // Analyses plus overload errors must cover every request, so any other error kind fails this;
    // errorsByKind lists them.
    EXPECT_EQ(tally.analysed + tally.errors[BlazeFaceDetector::overloadedMessage], offered)
        << tally.errorsByKind();
    if (reliability::residentMemoryMeansSomething()) {
        EXPECT_LT(residentAtEnd - residentAtStart, reliability::flatMemoryKiB);
    }
}

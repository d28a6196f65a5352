/*
 * Drives the view model through repeated stop, start and camera-flip cycles while a thread steps
 * two synthetic cameras and the scripted detector answers every request with one face. Every
 * eighth cycle also asks for a picture. Each cycle waits on the main run loop until a new detector
 * request arrives, which proves frames still flow. Afterwards the queues are drained in order and
 * the test checks four things: every flip completed exactly once, no detector request is
 * unanswered, the session holds one input, and resident memory stayed flat where it can be
 * measured.
 */
#include "Orvalen/ViewModels/OrvalenViewModel.hpp"
#include "Reliability/ReliabilityRun.hpp"
#include "Reliability/TwoCameras.hpp"
#include "Support/TestClock.hpp"

#include <FaceDetection/Testing/ScriptedFaceDetector.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {
// Only counts delegate calls; the counts go into the figures and are not asserted.
class CountingScreen final : public OrvalenViewModelDelegate {
public:
    void realTimeFaceDetection(bool, CGRect) override { ++reports; }
    void updateImageView() override { ++stills; }
    long reports = 0;
    long stills = 0;
};
} // namespace

// The view model's cycles with frames flowing and the scripted detector answering:
// every switch completes once, pictures keep arriving, and once the frames stop no
// detector request is left without its answer.
TEST(OrvalenViewModelCycles, StopStartSwitchAndPicturesLeaveNoRequestOutstanding) {
    const long cycles = reliability::size("ORVALEN_CYCLES", 300);
    auto script = ScriptedFaceDetector::install();
    script->setAnswer(ScriptedFaceDetector::Answer::found({CGRect(10, 10, 40, 40)}));
    reliability::TwoCameras cameras;
    auto screen = std::make_shared<CountingScreen>();
    auto viewModel = DefaultOrvalenViewModel::make(screen);
    viewModel->cameraManager()->setupCameraView(UIView::make({0, 0, 390, 844}));
    cameras.keepStepping();
    // One slot per cycle; only a slot equal to 1 counts, so a completion that never runs and one
    // that runs twice both fail.
    std::vector<int> completions(std::size_t(cycles), 0);
    // Measured after setup and once stepping has begun, so their first-use allocations fall
    // outside the growth check.
    const long residentAtStart = reliability::residentKiB();
    reliability::Stopwatch stopwatch;

    for (long i = 0; i < cycles; ++i) {
        viewModel->stopCameraFeed();
        viewModel->startCameraFeed();
        // Capturing i by value sends each completion to its own slot.
        viewModel->flipCamera([&completions, i] { ++completions[std::size_t(i)]; });
        // Cycles 0, 8, 16 and so on: with the default 300 cycles, that makes 38 picture requests.
        if (i % 8 == 0) {
            viewModel->setTakePicture(true);
        }
        // A detector request through every cycle (a condition wait): frames keep flowing.
        const std::size_t requestsBefore = script->requestCount();
        // The assertion ends the test if runUntil reports failure, instead of leaving later cycles
        // to wait on a stalled pipeline.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return script->requestCount() > requestsBefore; }, 60));
    }
    // The session queue is drained before stepping stops, so a pending flip can still finish. The
    // sample-buffer queue is drained after stepping stops, so no new frame arrives later, and the
    // main loop is pumped last to deliver the results.
    viewModel->cameraManager()->sessionQueue()->waitUntilIdle();
    cameras.stopStepping();
    viewModel->cameraManager()->dataOutput()->sampleBufferCallbackQueue()->waitUntilIdle();
    pumpMainLoop();
    const long residentAtEnd = reliability::residentKiB();
    const long completed = long(std::count(completions.begin(), completions.end(), 1));
    reliability::figures("view model cycles",
                         "%ld cycles, %ld completions, %zu detector requests, %ld face reports, %ld still "
                         "images, %.1f s, resident memory %ld KiB at start, %ld KiB at end",
                         cycles, completed, script->requestCount(), screen->reports, screen->stills,
                         stopwatch.seconds(), residentAtStart, residentAtEnd);

    EXPECT_EQ(completed, cycles);
    EXPECT_EQ(script->outstandingRequests(), 0u);
    EXPECT_GT(script->requestCount(), 0u);
    // After all flips the session must hold only the current camera's input, not one per switch.
    EXPECT_EQ(viewModel->cameraManager()->captureSession()->inputs().size(), 1u);
    if (reliability::residentMemoryMeansSomething()) {
        EXPECT_LT(residentAtEnd - residentAtStart, reliability::flatMemoryKiB);
    }
}

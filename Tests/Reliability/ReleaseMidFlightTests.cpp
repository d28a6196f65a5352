#include "Orvalen/ViewModels/OrvalenViewModel.hpp"
#include "Reliability/ReliabilityRun.hpp"
#include "Reliability/TwoCameras.hpp"
#include "Support/TestClock.hpp"

#include <FaceDetection/Testing/ScriptedFaceDetector.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {
// Counts what it is told, and what it is told once it no longer wants to hear.
class WatchingScreen final : public OrvalenViewModelDelegate {
public:
    void realTimeFaceDetection(bool, CGRect) override { (released ? callsAfterRelease : reports)++; }
    void updateImageView() override { (released ? callsAfterRelease : stills)++; }
    bool released = false;
    long reports = 0, stills = 0, callsAfterRelease = 0;
};
} // namespace

// The screen lets go of its view model while frames are on their way, a camera switch
// waits on the session queue, a still image is being handed over and detector answers
// are held back: everything is freed once the work drains, and nothing reaches the
// screen afterwards.
TEST(ReleaseMidFlight, ViewModelReleasedWithWorkInFlightIsFreedAndCallsNobody) {
    const long rounds = reliability::size("ORVALEN_RELEASE_ROUNDS", 40);
    auto script = ScriptedFaceDetector::install();
    script->setAnswer(ScriptedFaceDetector::Answer::found({CGRect(1, 2, 30, 30)}));
    reliability::TwoCameras cameras;
    long freed = 0, switchesCompleted = 0, callsAfterRelease = 0, answersHeld = 0;
    const long residentAtStart = reliability::residentKiB();
    reliability::Stopwatch stopwatch;

    for (long round = 0; round < rounds; ++round) {
        auto screen = std::make_shared<WatchingScreen>();
        auto viewModel = DefaultOrvalenViewModel::make(screen);
        auto manager = viewModel->cameraManager();
        manager->setupCameraView(UIView::make({0, 0, 390, 844}));
        std::weak_ptr<DefaultOrvalenViewModel> weakViewModel = viewModel;
        std::weak_ptr<CameraManager> weakManager = manager;
        std::weak_ptr<AVCaptureSession> weakSession = manager->captureSession();
        std::weak_ptr<UIView> weakContainer = manager->cameraView();
        auto sessionQueue = manager->sessionQueue();
        auto videoQueue = manager->dataOutput()->sampleBufferCallbackQueue();
        // Answers for the first sixteen frames, so that the screen hears from the model.
        for (int i = 0; i < 16; ++i) {
            cameras.front->step();
            videoQueue->waitUntilIdle();
        }
        pumpMainLoop();
        script->setHoldsAnswers(true);
        std::promise<void> switchMayRun;
        sessionQueue->async([gate = switchMayRun.get_future().share()] { gate.wait(); });
        bool switched = false;
        viewModel->flipCamera([&switched] { switched = true; });
        viewModel->setTakePicture(true);
        cameras.front->step();
        videoQueue->waitUntilIdle(); // the still image is now on its way to the main queue
        cameras.front->step();       // and this frame still on its way to the model
        answersHeld += long(script->heldRequests());

        screen->released = true;
        viewModel.reset();
        manager.reset();
        switchMayRun.set_value();
        sessionQueue->waitUntilIdle();
        videoQueue->waitUntilIdle();
        script->releaseAll();
        pumpMainLoop();

        ASSERT_GT(screen->reports, 0) << "round " << round;
        freed += weakViewModel.expired() && weakManager.expired() && weakSession.expired() &&
                 weakContainer.expired();
        switchesCompleted += switched;
        callsAfterRelease += screen->callsAfterRelease;
        script->setHoldsAnswers(false);
    }
    const long residentAtEnd = reliability::residentKiB();
    reliability::figures(
        "release mid-flight",
        "%ld rounds, %ld freed, %ld switches completed, %ld answers held at release, %ld calls "
        "after release, %.1f s, resident memory %ld KiB at start, %ld KiB at end",
        rounds, freed, switchesCompleted, answersHeld, callsAfterRelease, stopwatch.seconds(),
        residentAtStart, residentAtEnd);

    EXPECT_EQ(freed, rounds);
    EXPECT_EQ(switchesCompleted, rounds);
    EXPECT_EQ(callsAfterRelease, 0);
    EXPECT_EQ(script->outstandingRequests(), 0u);
    EXPECT_GE(answersHeld, rounds);
    if (reliability::residentMemoryMeansSomething()) {
        EXPECT_LT(residentAtEnd - residentAtStart, reliability::flatMemoryKiB);
    }
}

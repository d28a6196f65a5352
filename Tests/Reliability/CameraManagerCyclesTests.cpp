#include "Orvalen/Helpers/CameraManager.hpp"
#include "Reliability/ReliabilityRun.hpp"
#include "Reliability/TwoCameras.hpp"
#include "Support/TestClock.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// Counts the frames the manager hands on, and lets the test wait for the next one.
class CountingDelegate final : public CameraManagerDelegate {
public:
    void outputBufferImage(const CMSampleBufferRef&) override {
        {
            std::lock_guard lock(mutex_);
            ++frames_;
        }
        arrived_.notify_all();
    }
    long frames() const {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    // A condition wait, with a generous cap, for a frame after the `seen`-th.
    bool waitForFrameAfter(long seen) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::seconds(60), [&] { return frames_ > seen; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    long frames_ = 0;
};
} // namespace

// Stop, start and switch the camera again and again while two cameras deliver frames
// from their own thread: every switch completes exactly once, and the session ends as
// it began, with one camera input and one connection, in as much memory.
TEST(CameraManagerCycles, StopStartAndSwitchWithFramesFlowingCompleteEveryTime) {
    const long cycles = reliability::size("ORVALEN_CYCLES", 300);
    reliability::TwoCameras cameras;
    auto delegate = std::make_shared<CountingDelegate>();
    auto manager = CameraManager::make(delegate);
    manager->setupCameraView(UIView::make({0, 0, 390, 844}));
    cameras.keepStepping();
    std::vector<int> completions(std::size_t(cycles), 0);
    const long residentAtStart = reliability::residentKiB();
    reliability::Stopwatch stopwatch;

    for (long i = 0; i < cycles; ++i) {
        manager->stopCamera();
        manager->startCamera();
        manager->toggleCamera([&completions, i] { ++completions[std::size_t(i)]; });
        // A frame through every cycle, so that frames keep flowing.
        ASSERT_TRUE(delegate->waitForFrameAfter(delegate->frames()));
        pumpMainLoop();
    }
    manager->sessionQueue()->waitUntilIdle();
    pumpMainLoop();
    cameras.stopStepping();
    manager->dataOutput()->sampleBufferCallbackQueue()->waitUntilIdle();
    pumpMainLoop();
    const long residentAtEnd = reliability::residentKiB();
    const long completed = long(std::count(completions.begin(), completions.end(), 1));
    reliability::figures("camera cycles",
                         "%ld cycles, %ld completions, %ld frames handed on, %.1f s, "
                         "resident memory %ld KiB at start, %ld KiB at end",
                         cycles, completed, delegate->frames(), stopwatch.seconds(), residentAtStart,
                         residentAtEnd);

    EXPECT_TRUE(std::all_of(completions.begin(), completions.end(), [](int calls) { return calls == 1; }));
    EXPECT_EQ(manager->captureSession()->inputs().size(), 1u);
    EXPECT_EQ(manager->dataOutput()->connections().size(), 1u);
    EXPECT_TRUE(manager->isRunning());
    EXPECT_EQ(manager->cameraPosition(),
              cycles % 2 ? AVCaptureDevicePosition::back : AVCaptureDevicePosition::front);
    if (reliability::residentMemoryMeansSomething()) {
        EXPECT_LT(residentAtEnd - residentAtStart, reliability::flatMemoryKiB);
    }
}

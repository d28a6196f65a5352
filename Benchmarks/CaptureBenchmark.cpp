// Figures of the camera pipeline on 1280x720 frames:
// - the manager's own per-frame work (connection settings + hand-off), with the
//   allocations it makes per frame (counted by the replaced operator new below);
// - the capture stand-in's delivery cost per frame at 1280x720, 1920x1080 and
//   3840x2160, unturned, turned and mirrored;
// - 3,600 frames (two minutes of a 30 fps camera) pushed through as fast as the
//   pipeline takes them: delivered, dropped, and resident memory before and after.

#include "Orvalen/Helpers/CameraManager.hpp"

#include <AVFoundation/AVFoundation.hpp>
#include <AVFoundation/FrameSources/SyntheticFrameSource.hpp>
#include <Dispatch/Dispatch.hpp>
#include <UIKit/UIView.hpp>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include "Support/AllocationCounter.hpp"
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <new>

using allocation_counter::residentMiB;

namespace {
constexpr int kWidth = 1280, kHeight = 720;

// Stands where the view model will: reads the camera position, as it does per frame,
// and passes `passes` times over the luma plane (1 for a light delegate, more for one
// as slow as a detector).
class LumaDelegate final : public CameraManagerDelegate {
public:
    explicit LumaDelegate(int passes) : passes_(passes) {}
    void outputBufferImage(const CMSampleBufferRef& sampleBuffer) override {
        if (auto manager = manager_.lock()) {
            benchmark::DoNotOptimize(manager->cameraPosition());
        }
        auto picture = CMSampleBufferGetImageBuffer(sampleBuffer);
        if (!picture || passes_ == 0) {
            return;
        }
        std::uint64_t sum = 0;
        for (int pass = 0; pass < passes_; ++pass) {
            for (std::size_t y = 0; y < picture->height(); ++y) {
                const auto* row = picture->baseAddressOfPlane(0) + y * picture->bytesPerRowOfPlane(0);
                for (std::size_t x = 0; x < picture->width(); ++x) {
                    sum += row[x];
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    std::weak_ptr<CameraManager> manager_;

private:
    int passes_;
};

// A manager set up on a front camera whose 1280x720 source the benchmark steps.
struct ManagerRig {
    explicit ManagerRig(int passes) {
        AVCaptureDevice::resetToDefaults();
        source = SyntheticFrameSource::make(kWidth, kHeight);
        source->setImage(SyntheticFrameSource::movingPattern(kWidth, kHeight, 0));
        AVCaptureDevice::setDevices({AVCaptureDevice::makeCamera(AVCaptureDevicePosition::front, source)});
        delegate = std::make_shared<LumaDelegate>(passes);
        manager = CameraManager::make(delegate);
        delegate->manager_ = manager;
        view = UIView::make({0, 0, 390, 844});
        manager->setupCameraView(view);
    }
    ~ManagerRig() {
        manager->stopCamera();
        if (auto queue = manager->dataOutput()->sampleBufferCallbackQueue()) {
            queue->waitUntilIdle();
        }
        AVCaptureDevice::resetToDefaults();
    }

    std::shared_ptr<SyntheticFrameSource> source;
    std::shared_ptr<LumaDelegate> delegate;
    std::shared_ptr<CameraManager> manager;
    std::shared_ptr<UIView> view;
};

class NullSampleDelegate final : public AVCaptureVideoDataOutputSampleBufferDelegate {
public:
    void captureOutput(const std::shared_ptr<AVCaptureOutput>&, const CMSampleBufferRef& sampleBuffer,
                       const std::shared_ptr<AVCaptureConnection>&) override {
        benchmark::DoNotOptimize(sampleBuffer.get());
    }
};
} // namespace

// (a) The manager's per-frame work on a 1280x720 frame, on the calling thread.
static void BM_ManagerPerFrameWork(benchmark::State& state) {
    ManagerRig rig(0);
    std::shared_ptr<AVCaptureOutput> output = rig.manager->dataOutput();
    auto connection = rig.manager->dataOutput()->connections()[0];
    auto sample = CMSampleBuffer::make(CVPixelBuffer::make(kWidth, kHeight));
    rig.manager->captureOutput(output, sample, connection);

    const std::uint64_t before = std::uint64_t(allocation_counter::allocations.load());
    for (auto _ : state) {
        rig.manager->captureOutput(output, sample, connection);
    }
    const std::uint64_t made = std::uint64_t(allocation_counter::allocations.load()) - before;

    state.counters["allocations_per_frame"] = double(made) / double(state.iterations());
}
BENCHMARK(BM_ManagerPerFrameWork)->Unit(benchmark::kMicrosecond);

// (b) The stand-in's delivery of one frame to a data output's delegate: turn, mirror,
// conversion to '420v', and the hand-off to the callback queue. Arguments: the frame's
// height (720: 1280x720, 1080: 1920x1080, 2160: 3840x2160) and what the connection does
// (0 nothing, 1 a quarter turn, 2 mirroring). OpenCV runs on the calling thread, as in
// the application, where the face detector switches its thread pool off.
static void BM_DeliveryCost(benchmark::State& state) {
    const int openCVThreads = cv::getNumThreads();
    cv::setNumThreads(0);
    AVCaptureDevice::resetToDefaults();
    const int height = int(state.range(0)), width = height * 16 / 9;
    auto source = SyntheticFrameSource::make(width, height);
    source->setImage(SyntheticFrameSource::movingPattern(width, height, 0));
    auto session = AVCaptureSession::make();
    auto output = AVCaptureVideoDataOutput::make();
    auto delegate = std::make_shared<NullSampleDelegate>();
    auto queue = DispatchQueue::make("videoQueue");
    output->setSampleBufferDelegate(delegate, queue);
    session->addInput(
        AVCaptureDeviceInput::make(AVCaptureDevice::makeCamera(AVCaptureDevicePosition::back, source)));
    session->addOutput(output);
    session->startRunning();
    auto connection = output->connections()[0];
    switch (state.range(1)) {
    case 1:
        connection->setVideoOrientation(AVCaptureVideoOrientation::landscapeLeft);
        state.SetLabel("turned 90 degrees");
        break;
    case 2:
        connection->setAutomaticallyAdjustsVideoMirroring(false);
        connection->setVideoMirrored(true);
        state.SetLabel("mirrored");
        break;
    default:
        state.SetLabel("as the source gives it");
        break;
    }

    // The first frames of a size fill the buffer pool and the scratch images; measure
    // the steady stream after them.
    for (int i = 0; i < 8; ++i) {
        source->step();
        queue->waitUntilIdle();
    }
    const std::uint64_t deliveredBefore = output->deliveredFrameCount();
    const std::uint64_t droppedBefore = output->droppedFrameCount();

    for (auto _ : state) {
        source->step();
        queue->waitUntilIdle();
    }

    session->stopRunning();
    cv::setNumThreads(openCVThreads);
    state.counters["delivered"] = double(output->deliveredFrameCount() - deliveredBefore);
    state.counters["dropped"] = double(output->droppedFrameCount() - droppedBefore);
}
BENCHMARK(BM_DeliveryCost)
    ->ArgsProduct({{720, 1080, 2160}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// (c) 3,600 frames through the manager as fast as the pipeline takes them. The
// argument is the delegate's passes over each frame's luma plane.
static void BM_Stream3600Frames(benchmark::State& state) {
    ManagerRig rig(int(state.range(0)));
    auto queue = rig.manager->dataOutput()->sampleBufferCallbackQueue();
    for (int i = 0; i < 30; ++i) { // settle the pools before measuring memory
        rig.source->step();
    }
    queue->waitUntilIdle();
    const auto output = rig.manager->dataOutput();
    const std::uint64_t deliveredBefore = output->deliveredFrameCount();
    const std::uint64_t droppedBefore = output->droppedFrameCount();
    const double residentBefore = residentMiB();

    for (auto _ : state) {
        for (int i = 0; i < 3600; ++i) {
            rig.source->step();
        }
        queue->waitUntilIdle();
    }

    state.counters["delivered"] = double(output->deliveredFrameCount() - deliveredBefore);
    state.counters["dropped"] = double(output->droppedFrameCount() - droppedBefore);
    state.counters["resident_MiB_start"] = residentBefore;
    state.counters["resident_MiB_end"] = residentMiB();
}
BENCHMARK(BM_Stream3600Frames)->Arg(1)->Arg(24)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

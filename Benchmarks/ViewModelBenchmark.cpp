// The view model's per-frame work on the frame queue, detection left out: the request
// to the detector (a stand-in that answers at once with no face), the flag test and,
// while a picture is requested, the still image. Also the answers' smoothing on the
// main thread, and whether 3,600 frames (two minutes at 30 fps) leave memory behind.
//
// Counters: allocations per frame, bytes of pixels copied per frame (none: the still
// image wraps the frame's buffer), live allocations and resident memory before and
// after 3,600 frames.
//
// Last, the view model with the real detector (accurate, classification on, as the
// screen asks for it) under a 1280x720 camera at 60 frames per second with a face in
// every frame: how many answers were "detector overloaded" and how many reports said
// there was no face (both should be none).

#include "../Tests/Platform/FaceDetection/Support/PhotoFrames.hpp"
#include "Orvalen/ViewModels/OrvalenViewModel.hpp"

#include <Dispatch/Dispatch.hpp>
#include <Dispatch/Testing/ManualClock.hpp>
#include <FaceDetection/BlazeFace/BlazeFaceDetector.hpp>
#include <FaceDetection/Testing/FaceDetectorRegistryTestApi.hpp>
#include <benchmark/benchmark.h>

#include "Support/AllocationCounter.hpp"
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <new>
#include <thread>

using allocation_counter::residentMiB;

namespace {
// Answers every request on the next main-loop turn with an empty list, so only the
// view model's own work is measured.
class InstantDetector final : public FaceDetector {
public:
    explicit InstantDetector(const FaceDetectorOptions& options) : FaceDetector(options) {}
    void process(std::shared_ptr<VisionImage>, FaceDetectionCallback completion) override {
        DispatchQueue::main()->async(
            [completion = std::move(completion)] { completion(std::vector<Face>{}, std::nullopt); });
    }
};

class SilentScreen final : public OrvalenViewModelDelegate {
public:
    void realTimeFaceDetection(bool, CGRect) override { ++reports; }
    void updateImageView() override { ++images; }
    std::uint64_t reports = 0, images = 0;
};

struct Fixture {
    Fixture() {
        FaceDetectorRegistryTestApi::setFactory(
            [](const FaceDetectorOptions& options) { return std::make_shared<InstantDetector>(options); });
        RunLoop::main().setClock(std::make_shared<ManualClock>());
        viewModel = DefaultOrvalenViewModel::make(screen);
        viewModel->cameraManager(); // made on the main thread before frames flow, as on screen
        frame = CMSampleBuffer::make(CVPixelBuffer::make(1280, 720));
    }
    ~Fixture() {
        RunLoop::main().runUntilIdle();
        FaceDetectorRegistryTestApi::setFactory(nullptr);
    }
    std::shared_ptr<SilentScreen> screen = std::make_shared<SilentScreen>();
    std::shared_ptr<DefaultOrvalenViewModel> viewModel;
    CMSampleBufferRef frame;
};

// One frame, no picture requested: the detection request and the flag test.
void BM_ViewModelPerFrame(benchmark::State& state) {
    Fixture f;
    std::int64_t before = allocation_counter::allocations.load();
    std::uint64_t frames = 0;
    for (auto _ : state) {
        f.viewModel->outputBufferImage(f.frame);
        ++frames;
        if (frames % 64 == 0) {
            state.PauseTiming();
            RunLoop::main().runUntilIdle();
            state.ResumeTiming();
        }
    }
    state.counters["allocs/frame"] = double(allocation_counter::allocations.load() - before) / double(frames);
}
BENCHMARK(BM_ViewModelPerFrame)->Unit(benchmark::kMicrosecond);

// One frame while a picture is requested: adds the still image and its hand-off.
void BM_ViewModelPerFrameTakingPicture(benchmark::State& state) {
    Fixture f;
    const auto* pixels = f.frame->imageBuffer()->baseAddress();
    bool sameBuffer = true;
    for (auto _ : state) {
        f.viewModel->setTakePicture(true);
        f.viewModel->outputBufferImage(f.frame);
        state.PauseTiming();
        RunLoop::main().runUntilIdle();
        auto image = f.viewModel->capturedImage();
        sameBuffer = sameBuffer && image && image->ciImage()->pixelBuffer()->baseAddress() == pixels;
        state.ResumeTiming();
    }
    state.counters["pixels copied"] = sameBuffer ? 0 : 1;
}
BENCHMARK(BM_ViewModelPerFrameTakingPicture)->Unit(benchmark::kMicrosecond);

// The answer handler: one append, at most one removal, two counts over 19 entries.
void BM_ViewModelSmoothing(benchmark::State& state) {
    Fixture f;
    for (int i = 0; i < 19; ++i) {
        f.viewModel->outputBufferImage(f.frame);
    }
    RunLoop::main().runUntilIdle();
    for (auto _ : state) {
        state.PauseTiming();
        f.viewModel->outputBufferImage(f.frame);
        state.ResumeTiming();
        RunLoop::main().runOnce();
    }
}
BENCHMARK(BM_ViewModelSmoothing)->Unit(benchmark::kMicrosecond);

// Two minutes of a 30 fps camera, answers pumped as they come, a picture every 600
// frames: live allocations and resident memory must end where they started.
void BM_ViewModel3600Frames(benchmark::State& state) {
    Fixture f;
    for (int i = 0; i < 100; ++i) { // warm up: the window fills, the first image is kept
        f.viewModel->outputBufferImage(f.frame);
        RunLoop::main().runUntilIdle();
    }
    double rssBefore = 0, rssAfter = 0;
    std::int64_t liveBefore = 0, liveAfter = 0;
    for (auto _ : state) {
        liveBefore = allocation_counter::allocations.load() - allocation_counter::frees.load();
        rssBefore = residentMiB();
        for (int i = 0; i < 3600; ++i) {
            if (i % 600 == 0) {
                f.viewModel->setTakePicture(true);
            }
            f.viewModel->outputBufferImage(f.frame);
            RunLoop::main().runUntilIdle();
        }
        liveAfter = allocation_counter::allocations.load() - allocation_counter::frees.load();
        rssAfter = residentMiB();
    }
    state.counters["live allocs before"] = double(liveBefore);
    state.counters["live allocs after"] = double(liveAfter);
    state.counters["RSS MiB before"] = rssBefore;
    state.counters["RSS MiB after"] = rssAfter;
    state.counters["reports"] = double(f.screen->reports);
    state.counters["still images"] = double(f.screen->images);
}
BENCHMARK(BM_ViewModel3600Frames)->Unit(benchmark::kMillisecond)->Iterations(1);

// Counted on the main thread, where answers run.
struct AnswerCounts {
    std::uint64_t answered = 0, overloaded = 0;
};

// The real detector, its answers counted on their way to the view model.
class CountingDetector final : public FaceDetector {
public:
    CountingDetector(const FaceDetectorOptions& options, std::shared_ptr<AnswerCounts> counts)
        : FaceDetector(options), detector_(BlazeFaceDetector::make(options)), counts_(std::move(counts)) {}
    void process(std::shared_ptr<VisionImage> image, FaceDetectionCallback completion) override {
        detector_->process(
            std::move(image), [counts = counts_, completion = std::move(completion)](
                                  const auto& faces, const std::optional<FaceDetectionError>& error) {
                ++counts->answered;
                counts->overloaded += error && error->message == BlazeFaceDetector::overloadedMessage;
                completion(faces, error);
            });
    }

private:
    std::shared_ptr<BlazeFaceDetector> detector_;
    std::shared_ptr<AnswerCounts> counts_;
};

class CountingScreen final : public OrvalenViewModelDelegate {
public:
    void realTimeFaceDetection(bool hasFace, CGRect) override { ++(hasFace ? faceReports : noFaceReports); }
    void updateImageView() override {}
    std::uint64_t faceReports = 0, noFaceReports = 0;
};

// Ten seconds of a 60 fps camera whose every frame shows a face, on a thread of its own
// as "videoQueue" is, with the answers running on the main loop as they come.
void BM_ViewModelWithDetectorAt60fps(benchmark::State& state) {
    auto counts = std::make_shared<AnswerCounts>();
    FaceDetectorRegistryTestApi::setFactory([counts](const FaceDetectorOptions& options) {
        return std::make_shared<CountingDetector>(options, counts);
    });
    RunLoop::main().setClock(std::make_shared<SteadyClock>());
    auto screen = std::make_shared<CountingScreen>();
    auto viewModel = DefaultOrvalenViewModel::make(screen);
    viewModel->cameraManager();
    std::vector<CMSampleBufferRef> frames;
    for (const auto& expected : PhotoFrames::expectedFaces()) {
        cv::Mat rgb = PhotoFrames::loadRGB(PhotoFrames::dataDirectory() / expected.photo);
        frames.push_back(PhotoFrames::makeSample(PhotoFrames::selfie(rgb, expected, {1280, 720})));
    }
    // Loads the networks and fills the view model's window, so that every answer of the
    // run is reported.
    for (std::uint64_t i = 0; i < 20; ++i) {
        viewModel->outputBufferImage(frames[i % frames.size()]);
        RunLoop::main().runUntil([&] { return counts->answered == i + 1; }, 60);
    }
    *counts = AnswerCounts{};
    screen->faceReports = screen->noFaceReports = 0;
    constexpr int framesPerRun = 600;
    double offeredRate = 0;

    for (auto _ : state) {
        std::thread camera([&] {
            const double start = RunLoop::main().now();
            for (int i = 0; i < framesPerRun; ++i) {
                const double due = start + i / 60.0;
                const double now = RunLoop::main().now();
                if (due > now) {
                    std::this_thread::sleep_for(std::chrono::duration<double>(due - now));
                }
                viewModel->outputBufferImage(frames[std::size_t(i) % frames.size()]);
            }
            offeredRate = (framesPerRun - 1) / (RunLoop::main().now() - start);
        });
        RunLoop::main().runUntil([&] { return counts->answered == framesPerRun; }, 60);
        camera.join();
        RunLoop::main().runUntilIdle();
    }

    state.counters["offered_fps"] = offeredRate;
    state.counters["answers"] = double(counts->answered);
    state.counters["overloaded"] = double(counts->overloaded);
    state.counters["face_reports"] = double(screen->faceReports);
    state.counters["no_face_reports"] = double(screen->noFaceReports);
    viewModel.reset();
    FaceDetectorRegistryTestApi::setFactory(nullptr);
}
BENCHMARK(BM_ViewModelWithDetectorAt60fps)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
} // namespace

BENCHMARK_MAIN();

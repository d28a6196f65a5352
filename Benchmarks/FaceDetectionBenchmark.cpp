// Figures of the BlazeFace detector on the project's test photos (Tests/data).
//
// Before the timed runs the program prints how well each configuration finds faces: for
// both networks and a range of score thresholds, how many face photos had their main
// face found and how many no-face pictures got a (false) face, on the photos fitted into
// 640x480, 480x640 and 1280x720 frames; then the smile and eye estimates of the
// classification cascades on the face photos.
//
// Timed runs use two kinds of frame (bi-planar 4:2:0, as cameras deliver them):
//   face frames      each face photo cut around its main face as a front camera shows
//                    it at arm's length (the face 40 % of the frame's height): the normal
//                    frame on the camera screen;
//   no-face frames   each photo without a face fitted into the frame.
// Classification is on, as the camera screen asks for it.
//   Latency          one request at a time, from `process` to the answer running on the
//                    main thread: median_ms and p95_ms; `found` is the share of answers
//                    with a face.
//                    Arguments: mode (0 fast, 1 accurate), frame height (480: 640x480,
//                    720: 1280x720, 1080: 1920x1080, 2160: 3840x2160), kind (0 no-face,
//                    1 face).
//   LatencyAt30fps   face and no-face frames in turn, at 30 frames per second as from a
//                    camera: median and p95 per kind. Arguments: mode, frame height.
//   Throughput       as many frames as the workers take: items_per_second is frames per
//                    second. Arguments: mode, frame height, workers, kind.
//   FramePreparation the pixel buffer reduced, converted and turned upright for the
//                    network, on the calling thread. Arguments: mode, frame height.
//
// `--cores=N` pins the process to the first N processors it may use before anything starts (the
// targets are stated for 2 cores); run it under `taskset -c ...` to choose which.
// `--no-rates` skips the detection-rate tables. Other arguments go to Google Benchmark.

#include "../Tests/Platform/FaceDetection/Support/PhotoFrames.hpp"

#include <Dispatch/RunLoop.hpp>
#include <FaceDetection/BlazeFace/BlazeFaceDetector.hpp>
#include <FaceDetection/BlazeFace/FaceDetectorResources.hpp>
#include <FaceDetection/BlazeFace/UprightImage.hpp>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <sched.h>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

FaceDetectorOptions optionsFor(FaceDetectorPerformanceMode mode,
                               FaceDetectorClassificationMode classification) {
    FaceDetectorOptions options;
    options.setPerformanceMode(mode);
    options.setClassificationMode(classification);
    return options;
}

FaceDetectorPerformanceMode modeArgument(int64_t value) {
    return value == 0 ? FaceDetectorPerformanceMode::fast : FaceDetectorPerformanceMode::accurate;
}

cv::Size frameSize(int64_t height) {
    switch (height) {
    case 720:
        return {1280, 720};
    case 1080:
        return {1920, 1080};
    case 2160:
        return {3840, 2160};
    default:
        return {640, 480};
    }
}

enum FrameKind { noFace = 0, face = 1 };

// The frames of one kind and size; made once.
const std::vector<CMSampleBufferRef>& framesOf(cv::Size size, int kind) {
    static std::map<std::tuple<int, int, int>, std::vector<CMSampleBufferRef>> cache;
    auto& frames = cache[{size.width, size.height, kind}];
    if (frames.empty()) {
        if (kind == face) {
            for (const auto& expected : PhotoFrames::expectedFaces()) {
                cv::Mat rgb = PhotoFrames::loadRGB(PhotoFrames::dataDirectory() / expected.photo);
                frames.push_back(PhotoFrames::makeSample(PhotoFrames::selfie(rgb, expected, size)));
            }
        } else {
            for (const auto& path : PhotoFrames::photos("nofaces")) {
                frames.push_back(
                    PhotoFrames::makeSample(PhotoFrames::fitInto(PhotoFrames::loadRGB(path), size)));
            }
        }
    }
    return frames;
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    std::size_t index = std::min(values.size() - 1, std::size_t(fraction * double(values.size() - 1) + 0.5));
    return values[index];
}

// Waits for the detector's workers to have loaded their networks, so that no run
// measures loading.
void warmUp(BlazeFaceDetector& detector, const CMSampleBufferRef& frame) {
    std::atomic<int> answered{0};
    for (int i = 0; i < detector.workerCount() * 2; ++i) {
        detector.process(VisionImage::make(frame), [&](const auto&, const auto&) { ++answered; });
    }
    RunLoop::main().runUntil([&] { return answered == detector.workerCount() * 2; }, 60);
}

void BM_Latency(benchmark::State& state) {
    auto detector = BlazeFaceDetector::make(
        optionsFor(modeArgument(state.range(0)), FaceDetectorClassificationMode::all));
    const auto& frames = framesOf(frameSize(state.range(1)), int(state.range(2)));
    warmUp(*detector, frames.front());
    std::vector<double> latencies;
    std::size_t next = 0, withFace = 0;

    for (auto _ : state) {
        double answeredAt = -1;
        const double start = RunLoop::main().now();
        detector->process(VisionImage::make(frames[next++ % frames.size()]),
                          [&](const std::optional<std::vector<Face>>& faces, const auto&) {
                              answeredAt = RunLoop::main().now();
                              withFace += faces && !faces->empty();
                          });
        RunLoop::main().runUntil([&] { return answeredAt >= 0; }, 60);
        state.SetIterationTime(answeredAt - start);
        latencies.push_back(answeredAt - start);
    }
    state.counters["median_ms"] = percentile(latencies, 0.5) * 1000;
    state.counters["p95_ms"] = percentile(latencies, 0.95) * 1000;
    state.counters["found"] = double(withFace) / double(latencies.size());
}

void BM_LatencyAt30fps(benchmark::State& state) {
    auto detector = BlazeFaceDetector::make(
        optionsFor(modeArgument(state.range(0)), FaceDetectorClassificationMode::all));
    const cv::Size size = frameSize(state.range(1));
    const std::vector<CMSampleBufferRef>* frames[] = {&framesOf(size, noFace), &framesOf(size, face)};
    warmUp(*detector, frames[face]->front());
    constexpr int framesPerRun = 150; // five seconds of camera
    std::vector<double> latencies[2];
    int overloaded = 0;

    for (auto _ : state) {
        std::mutex mutex;
        std::vector<double> sent(framesPerRun, 0);
        int answered = 0;
        // The camera: a thread of its own that sends a frame every 1/30 s, face and
        // no-face frames in turn.
        std::thread camera([&] {
            const double start = RunLoop::main().now();
            for (int i = 0; i < framesPerRun; ++i) {
                const double due = start + i / 30.0;
                double now = RunLoop::main().now();
                if (due > now) {
                    std::this_thread::sleep_for(std::chrono::duration<double>(due - now));
                }
                {
                    std::lock_guard lock(mutex);
                    sent[i] = RunLoop::main().now();
                }
                const int kind = i % 2;
                const auto& ofKind = *frames[kind];
                detector->process(VisionImage::make(ofKind[(i / 2) % ofKind.size()]),
                                  [&, i, kind](const auto&, const std::optional<FaceDetectionError>& error) {
                                      std::lock_guard lock(mutex);
                                      latencies[kind].push_back(RunLoop::main().now() - sent[i]);
                                      overloaded +=
                                          error && error->message == BlazeFaceDetector::overloadedMessage;
                                      ++answered;
                                  });
            }
        });
        RunLoop::main().runUntil(
            [&] {
                std::lock_guard lock(mutex);
                return answered == framesPerRun;
            },
            60);
        camera.join();
    }
    state.counters["face_median_ms"] = percentile(latencies[face], 0.5) * 1000;
    state.counters["face_p95_ms"] = percentile(latencies[face], 0.95) * 1000;
    state.counters["noface_median_ms"] = percentile(latencies[noFace], 0.5) * 1000;
    state.counters["noface_p95_ms"] = percentile(latencies[noFace], 0.95) * 1000;
    state.counters["overloaded"] = overloaded;
}

void BM_Throughput(benchmark::State& state) {
    BlazeFaceDetector::Configuration configuration;
    configuration.workerCount = int(state.range(2));
    configuration.backlogCapacity = 8;
    auto detector = BlazeFaceDetector::make(
        optionsFor(modeArgument(state.range(0)), FaceDetectorClassificationMode::all), configuration);
    const auto& frames = framesOf(frameSize(state.range(1)), int(state.range(3)));
    warmUp(*detector, frames.front());
    constexpr int framesPerIteration = 60;
    // Enough requests in flight to keep every worker busy, never enough to overflow.
    const int window = configuration.workerCount * 2;
    int64_t total = 0;

    for (auto _ : state) {
        int sent = 0, answered = 0;
        const double start = RunLoop::main().now();
        std::function<void()> send = [&] {
            detector->process(VisionImage::make(frames[sent % frames.size()]), [&](const auto&, const auto&) {
                ++answered;
                if (sent < framesPerIteration) {
                    send();
                }
            });
            ++sent;
        };
        for (int i = 0; i < window; ++i) {
            send();
        }
        RunLoop::main().runUntil([&] { return answered == framesPerIteration; }, 120);
        state.SetIterationTime(RunLoop::main().now() - start);
        total += answered;
    }
    state.SetItemsProcessed(total);
}

void BM_FramePreparation(benchmark::State& state) {
    const int inputSize = FaceDetectorResources::modelInputSize(modeArgument(state.range(0)));
    const auto& frames = framesOf(frameSize(state.range(1)), face);
    // As on a detector's worker: OpenCV on the calling thread alone.
    cv::setNumThreads(0);
    std::size_t next = 0;

    for (auto _ : state) {
        std::string error;
        auto upright = UprightImage::make(*CMSampleBufferGetImageBuffer(frames[next++ % frames.size()]),
                                          UIImageOrientation::up, inputSize, error);
        benchmark::DoNotOptimize(upright);
    }
}

BENCHMARK(BM_Latency)
    ->ArgsProduct({{0, 1}, {480, 720, 1080, 2160}, {noFace, face}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(150);
// Time is the five seconds of the stream; the counters are the figures.
BENCHMARK(BM_LatencyAt30fps)
    ->ArgsProduct({{0, 1}, {720}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_Throughput)
    ->ArgsProduct({{0, 1}, {720}, {1, 2}, {noFace, face}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);
BENCHMARK(BM_FramePreparation)->ArgsProduct({{0, 1}, {480, 720, 1080, 2160}})->Unit(benchmark::kMicrosecond);

// ---- Detection rate per configuration ----

std::vector<Face> detectAll(BlazeFaceDetector& detector, const CMSampleBufferRef& frame) {
    std::vector<Face> faces;
    bool done = false;
    detector.process(VisionImage::make(frame),
                     [&](const std::optional<std::vector<Face>>& found, const auto&) {
                         faces = found.value_or(std::vector<Face>{});
                         done = true;
                     });
    RunLoop::main().runUntil([&] { return done; }, 60);
    return faces;
}

// The score of the photo's main face if found (any face for the group photo), else 0.
double expectedFaceScore(const std::vector<Face>& faces, const PhotoFrames::ExpectedFace* expected,
                         const cv::Rect2d& placement, double scale) {
    double best = 0;
    for (const Face& f : faces) {
        bool matches = true;
        if (expected) {
            double x = placement.x + expected->centerX * scale, y = placement.y + expected->centerY * scale;
            double size = expected->size * scale;
            matches = std::abs(f.frame.midX() - x) < size / 4 && std::abs(f.frame.midY() - y) < size / 4 &&
                      f.frame.width() > size * 0.7 && f.frame.width() < size * 1.3;
        }
        if (matches) {
            best = std::max(best, f.confidence);
        }
    }
    return best;
}

struct Sample {
    std::string name;
    bool hasFace;
    double score; // main face (face photos) or best face (no-face pictures); 0: none
};

// Every photo in three frame shapes, through the whole detector with a low threshold;
// the thresholds are then applied to the scores.
std::vector<Sample> scoreSamples(FaceDetectorPerformanceMode mode) {
    const cv::Size sizes[] = {{640, 480}, {480, 640}, {1280, 720}};
    BlazeFaceDetector::Configuration configuration;
    configuration.workerCount = 1;
    configuration.parameters = BlazeFaceDetector::defaultParameters(mode);
    configuration.parameters->scoreThreshold = 0.3f;
    auto detector =
        BlazeFaceDetector::make(optionsFor(mode, FaceDetectorClassificationMode::none), configuration);
    std::vector<Sample> samples;
    for (const char* folder : {"faces", "nofaces"}) {
        const bool faces = std::string(folder) == "faces";
        for (const auto& path : PhotoFrames::photos(folder)) {
            cv::Mat rgb = PhotoFrames::loadRGB(path);
            const PhotoFrames::ExpectedFace* expected = nullptr;
            for (const auto& e : PhotoFrames::expectedFaces()) {
                if (path.filename() == std::filesystem::path(e.photo).filename()) {
                    expected = &e;
                }
            }
            for (cv::Size size : sizes) {
                cv::Rect2d placement;
                auto found = detectAll(*detector,
                                       PhotoFrames::makeSample(PhotoFrames::fitInto(rgb, size, &placement)));
                double score = 0;
                if (faces) {
                    score = expectedFaceScore(found, expected, placement, placement.width / rgb.cols);
                } else {
                    for (const Face& f : found) {
                        score = std::max(score, f.confidence);
                    }
                }
                samples.push_back({path.stem().string() + " " + std::to_string(size.width) + "x" +
                                       std::to_string(size.height),
                                   faces, score});
            }
        }
    }
    return samples;
}

void printDetectionRates() {
    const float thresholds[] = {0.5f, 0.6f, 0.7f, 0.75f, 0.8f};
    std::printf("Detection on the test photos, each fitted into 640x480, 480x640 and 1280x720 frames\n");
    std::printf("%-9s %-10s %-20s %s\n", "network", "threshold", "main face found",
                "no-face pictures with a face");
    for (auto mode : {FaceDetectorPerformanceMode::fast, FaceDetectorPerformanceMode::accurate}) {
        const char* name = mode == FaceDetectorPerformanceMode::fast ? "128 fast" : "256 acc.";
        const float chosen = BlazeFaceDetector::defaultParameters(mode).scoreThreshold;
        std::vector<Sample> samples = scoreSamples(mode);
        int facePhotos = 0, noFacePictures = 0;
        double lowestFound = 1, highestFalse = 0;
        for (const Sample& s : samples) {
            (s.hasFace ? facePhotos : noFacePictures) += 1;
            if (s.hasFace && s.score >= chosen) {
                lowestFound = std::min(lowestFound, s.score);
            }
            if (!s.hasFace) {
                highestFalse = std::max(highestFalse, s.score);
            }
        }
        for (float threshold : thresholds) {
            int found = 0, falsePictures = 0;
            for (const Sample& s : samples) {
                found += s.hasFace && s.score >= threshold;
                falsePictures += !s.hasFace && s.score >= threshold;
            }
            std::printf("%-9s %.2f%-5s %2d of %-14d %2d of %d\n", name, threshold,
                        threshold == chosen ? " *" : "", found, facePhotos, falsePictures, noFacePictures);
        }
        std::printf(
            "%-9s lowest score of a face found at *: %.2f; highest score on a no-face picture: %.2f\n", name,
            lowestFound, highestFalse);
        std::printf("%-9s missed at *:", name);
        for (const Sample& s : samples) {
            if (s.hasFace && s.score < chosen) {
                std::printf(" %s (%.2f)", s.name.c_str(), s.score);
            }
        }
        std::printf("\n");
    }
    std::printf("(* the mode's default threshold; minimum face size 0.1 of the shorter side)\n\n");

    std::printf("Classification estimates (accurate network, face photos in a 640x480 frame, best face)\n");
    std::printf("%-18s %-8s %-9s %-9s\n", "photo", "smiling", "left eye", "right eye");
    auto classifier = BlazeFaceDetector::make(
        optionsFor(FaceDetectorPerformanceMode::accurate, FaceDetectorClassificationMode::all));
    for (const auto& path : PhotoFrames::photos("faces")) {
        auto faces =
            detectAll(*classifier,
                      PhotoFrames::makeSample(PhotoFrames::fitInto(PhotoFrames::loadRGB(path), {640, 480})));
        if (faces.empty()) {
            std::printf("%-18s no face\n", path.filename().c_str());
            continue;
        }
        const Face& face = faces.front();
        std::printf("%-18s %-8.2f %-9.2f %-9.2f\n", path.filename().c_str(),
                    face.smilingProbability().value_or(-1), face.leftEyeOpenProbability().value_or(-1),
                    face.rightEyeOpenProbability().value_or(-1));
    }
    std::printf("\n");
    std::fflush(stdout);
}

// Must run before any thread starts: threads inherit the mask, and OpenCV's thread pool
// sizes itself from it. Keeps the first `cores` processors of those the process may
// already use, so that `taskset -c 6,7` chooses which.
void pinToCores(int cores) {
    cpu_set_t allowed, set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) {
        std::perror("sched_getaffinity");
        return;
    }
    for (int cpu = 0; cpu < CPU_SETSIZE && cores > 0; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &set);
            --cores;
        }
    }
    if (sched_setaffinity(0, sizeof(set), &set) != 0) {
        std::perror("sched_setaffinity");
    }
}

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    bool rates = true;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--cores=", 8) == 0) {
            pinToCores(std::atoi(argv[i] + 8));
        } else if (std::strcmp(argv[i], "--no-rates") == 0) {
            rates = false;
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) {
        return 1;
    }
    if (rates) {
        printDetectionRates();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include <FaceDetection/BlazeFace/BlazeFaceDetector.hpp>
#include <FaceDetection/Registry/FaceDetectorRegistry.hpp>

#include <Dispatch/DispatchQueue.hpp>
#include <Dispatch/RunLoop.hpp>

#include <opencv2/dnn.hpp>

#include <algorithm>

namespace {
std::shared_ptr<FaceDetector> makeBlazeFaceDetector(const FaceDetectorOptions& options) {
    return BlazeFaceDetector::make(options);
}
} // namespace

FaceDetectorRegistry& FaceDetectorRegistry::shared() {
    // Detectors destroyed at exit answer their waiting requests through the main queue,
    // so the run loop and the main queue must be made first, to be destroyed last.
    static FaceDetectorRegistry& registry = []() -> FaceDetectorRegistry& {
        RunLoop::main();
        DispatchQueue::main();
        // OpenCV builds its network layer registry lazily, on a detector's worker. Built
        // here first, it outlives the registry, so workers still loading a network at
        // exit never see it destroyed.
        cv::dnn::LayerParams identity;
        cv::dnn::LayerFactory::createLayerInstance("Identity", identity);
        static FaceDetectorRegistry instance;
        return instance;
    }();
    return registry;
}

FaceDetectorRegistry::FaceDetectorRegistry() : factory_(makeBlazeFaceDetector) {}

std::shared_ptr<FaceDetector> FaceDetectorRegistry::detector(const FaceDetectorOptions& options) {
    std::lock_guard lock(mutex_);
    ++lookups_;
    for (const auto& [known, detector] : detectors_) {
        if (known == options) {
            return detector;
        }
    }
    auto detector = factory_(options);
    detectors_.emplace_back(options, detector);
    auto count =
        std::find_if(builds_.begin(), builds_.end(), [&](const auto& b) { return b.first == options; });
    if (count == builds_.end()) {
        builds_.emplace_back(options, 1);
    } else {
        ++count->second;
    }
    return detector;
}

void FaceDetectorRegistry::setFactory(Factory factory) {
    decltype(detectors_) dropped;
    {
        std::lock_guard lock(mutex_);
        factory_ = factory ? std::move(factory) : Factory(makeBlazeFaceDetector);
        dropped.swap(detectors_);
        builds_.clear();
        lookups_ = 0;
    }
    // Destroyed outside the lock: a detector's destructor waits for its workers.
    dropped.clear();
}

void FaceDetectorRegistry::reset() {
    decltype(detectors_) dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(detectors_);
        builds_.clear();
        lookups_ = 0;
    }
    dropped.clear();
}

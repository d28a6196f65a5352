#pragma once

#include <FaceDetection/FaceDetector.hpp>
#include <FaceDetection/FaceDetectorOptions.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// Keeps one detector per distinct set of option values, so that asking for the
// detector at every frame costs a lookup, not a network load. `FaceDetector::faceDetector`
// asks it. Thread-safe.
//
// The registry makes BlazeFaceDetector instances; tests have it make other detectors
// through FaceDetectorRegistryTestApi (FaceDetectionTesting).
class FaceDetectorRegistry {
public:
    // The process's registry. Its detectors live until `reset` or the end of the
    // process.
    static FaceDetectorRegistry& shared();

    // The detector for these option values, made on first use.
    std::shared_ptr<FaceDetector> detector(const FaceDetectorOptions& options);

    // Forgets every detector made so far; the kind of detector made stays. A detector
    // nobody else holds is destroyed; it answers its waiting requests with an error
    // first. A host calls this before the process ends, so that the detectors' workers
    // stop while everything they use still exists.
    void reset();

private:
    friend class FaceDetectorRegistryTestApi;
    using Factory = std::function<std::shared_ptr<FaceDetector>(const FaceDetectorOptions&)>;

    FaceDetectorRegistry();
    // Replaces the factory (null: back to BlazeFace) and forgets every detector made so
    // far, as `reset` does. Requests already in those detectors are still answered.
    void setFactory(Factory factory);

    mutable std::mutex mutex_;
    Factory factory_;
    std::vector<std::pair<FaceDetectorOptions, std::shared_ptr<FaceDetector>>> detectors_;
    // Counts since the last reset or factory change, for tests.
    std::vector<std::pair<FaceDetectorOptions, std::size_t>> builds_;
    std::size_t lookups_ = 0;
};

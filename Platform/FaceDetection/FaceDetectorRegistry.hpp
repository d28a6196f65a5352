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
// detector at every frame costs a lookup, not a network load. Thread-safe.
//
// The factory decides what kind of detector is made: BlazeFaceDetector by default; a
// test installs another (ScriptedFaceDetector::install does) to answer requests itself.
class FaceDetectorRegistry {
public:
    using Factory = std::function<std::shared_ptr<FaceDetector>(const FaceDetectorOptions&)>;

    // The process's registry. Its detectors live until `reset`, a factory change or
    // the end of the process.
    static FaceDetectorRegistry& shared();

    // The detector for these option values; the factory makes it on first use.
    std::shared_ptr<FaceDetector> detector(const FaceDetectorOptions& options);

    // Replaces the factory (null: back to BlazeFace) and forgets every detector made so
    // far, with their counts. Requests already in those detectors are still answered.
    void setFactory(Factory factory);
    // Forgets every detector and count, keeping the factory. A detector nobody else
    // holds is destroyed; it answers its waiting requests with an error first.
    void reset();

    // How many detectors the factory made (for these option values, or in all) since
    // the last reset or factory change.
    std::size_t detectorsBuilt(const FaceDetectorOptions& options) const;
    std::size_t detectorsBuilt() const;
    // How many times a detector was asked for, made or not, since the last reset or
    // factory change.
    std::size_t lookups() const;

private:
    FaceDetectorRegistry();

    mutable std::mutex mutex_;
    Factory factory_;
    std::vector<std::pair<FaceDetectorOptions, std::shared_ptr<FaceDetector>>> detectors_;
    std::vector<std::pair<FaceDetectorOptions, std::size_t>> builds_;
    std::size_t lookups_ = 0;
};

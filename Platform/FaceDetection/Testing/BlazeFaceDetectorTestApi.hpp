#pragma once

#include <FaceDetection/BlazeFace/BlazeFaceDetector.hpp>

#include <cstddef>

// Test access to a BlazeFace detector's backlog, for tests that need a request to be in
// a worker's hands (not waiting) before they go on. Thread-safe.
class BlazeFaceDetectorTestApi {
public:
    BlazeFaceDetectorTestApi() = delete;

    // Requests waiting for a worker: not yet taken, not yet answered.
    static std::size_t waitingRequests(BlazeFaceDetector& detector);
};

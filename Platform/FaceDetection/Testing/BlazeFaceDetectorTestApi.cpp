/*
 * Counts a BlazeFace detector's backlog while holding the detector's own mutex.
 */
#include <FaceDetection/Testing/BlazeFaceDetectorTestApi.hpp>

#include <mutex>

std::size_t BlazeFaceDetectorTestApi::waitingRequests(BlazeFaceDetector& detector) {
    std::lock_guard lock(detector.mutex_);
    return detector.backlog_.size();
}

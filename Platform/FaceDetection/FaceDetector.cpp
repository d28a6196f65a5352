/*
 * Returns the registry's detector for these option values, made by the registry's factory on first
 * request.
 */
#include <FaceDetection/FaceDetector.hpp>
#include <FaceDetection/Registry/FaceDetectorRegistry.hpp>

std::shared_ptr<FaceDetector> FaceDetector::faceDetector(const FaceDetectorOptions& options) {
    return FaceDetectorRegistry::shared().detector(options);
}

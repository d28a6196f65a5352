#pragma once

#include <FaceDetection/FaceDetector.hpp>
#include <FaceDetection/FaceDetectorOptions.hpp>
#include <FaceDetection/Registry/FaceDetectorRegistry.hpp>

#include <cstddef>
#include <functional>
#include <memory>

// Test access to the process's detector registry: what kind of detector it makes, and
// how often it was asked and made one. Thread-safe, as the registry is.
class FaceDetectorRegistryTestApi {
public:
    using Factory = FaceDetectorRegistry::Factory;

    FaceDetectorRegistryTestApi() = delete;

    // Makes the registry build its detectors with `factory` from now on (null: the real
    // BlazeFace detector again) and forgets every detector and count so far. Requests
    // already in those detectors are still answered.
    static void setFactory(Factory factory);

    // How many detectors the registry made (for these option values, or in all) since
    // the last reset or factory change.
    static std::size_t detectorsBuilt(const FaceDetectorOptions& options);
    static std::size_t detectorsBuilt();
    // How many times a detector was asked for, made or not, since the last reset or
    // factory change.
    static std::size_t lookups();
};

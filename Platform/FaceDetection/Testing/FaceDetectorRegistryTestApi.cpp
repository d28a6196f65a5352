/*
 * Reads the shared registry's private fields as its friend, taking the registry's mutex for each
 * read so the counts agree with concurrent lookups. setFactory only forwards to the registry's own
 * method.
 */
#include <FaceDetection/Testing/FaceDetectorRegistryTestApi.hpp>

#include <algorithm>
#include <mutex>

void FaceDetectorRegistryTestApi::setFactory(Factory factory) {
    FaceDetectorRegistry::shared().setFactory(std::move(factory));
}

std::size_t FaceDetectorRegistryTestApi::detectorsBuilt(const FaceDetectorOptions& options) {
    auto& registry = FaceDetectorRegistry::shared();
    std::lock_guard lock(registry.mutex_);
    auto count = std::find_if(registry.builds_.begin(), registry.builds_.end(),
                              [&](const auto& build) { return build.first == options; });
    // Option values never built since the last reset or factory change have no entry and count as
    // zero.
    return count == registry.builds_.end() ? 0 : count->second;
}

std::size_t FaceDetectorRegistryTestApi::detectorsBuilt() {
    auto& registry = FaceDetectorRegistry::shared();
    std::lock_guard lock(registry.mutex_);
    std::size_t total = 0;
    for (const auto& build : registry.builds_) {
        total += build.second;
    }
    return total;
}

std::size_t FaceDetectorRegistryTestApi::lookups() {
    auto& registry = FaceDetectorRegistry::shared();
    std::lock_guard lock(registry.mutex_);
    return registry.lookups_;
}

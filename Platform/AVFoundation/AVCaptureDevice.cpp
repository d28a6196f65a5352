/*
 * Keeps the process-wide camera catalogue, the permission status of each media type and the
 * installed access prompt in one registry behind one mutex, and builds devices from
 * configurations. The static functions read or replace registry state only under that lock. Where
 * a replaced value can run code when destroyed (devices whose sources may stop threads, prompts
 * with captured state), it is moved out and released after the lock. `requestAccess` copies the
 * prompt under the lock, calls it outside, and wraps the completion so that only the first answer
 * records a status and runs the handler.
 */
#include <AVFoundation/AVCaptureDevice.hpp>

#include <AVFoundation/FrameSources/FrameSource.hpp>
#include <Dispatch/DispatchQueue.hpp>

#include <algorithm>
#include <map>
#include <mutex>

namespace {
// One mutex guards all three pieces of state, so readers never see a half-updated registry.
struct Registry {
    std::mutex mutex;
    std::vector<std::shared_ptr<AVCaptureDevice>> devices;
    std::map<AVMediaType, AVAuthorizationStatus> statuses;
    AVCaptureDevice::AccessPrompt prompt;
};

// A function-local static is built on first use, and its construction is thread-safe under the
// language rules.
Registry& registry() {
    static Registry instance;
    return instance;
}

std::string defaultName(AVCaptureDevicePosition position) {
    switch (position) {
    case AVCaptureDevicePosition::front:
        return "Front Camera";
    case AVCaptureDevicePosition::back:
        return "Back Camera";
    default:
        return "Camera";
    }
}
} // namespace

// An empty name is replaced by one chosen from the position: back gives "Back Camera", while a raw
// position outside the enum gives "Camera".
AVCaptureDevice::AVCaptureDevice(Configuration configuration)
    : localizedName_(configuration.localizedName.empty() ? defaultName(configuration.position)
                                                         : std::move(configuration.localizedName)),
      position_(configuration.position), deviceType_(std::move(configuration.deviceType)),
      mediaTypes_(std::move(configuration.mediaTypes)), frameSource_(std::move(configuration.frameSource)),
      capabilities_(configuration.connectionCapabilities) {}

std::shared_ptr<AVCaptureDevice> AVCaptureDevice::make(Configuration configuration) {
    return std::shared_ptr<AVCaptureDevice>(new AVCaptureDevice(std::move(configuration)));
}

std::shared_ptr<AVCaptureDevice> AVCaptureDevice::makeCamera(AVCaptureDevicePosition position,
                                                             std::shared_ptr<FrameSource> source) {
    Configuration configuration;
    configuration.position = position;
    configuration.frameSource = std::move(source);
    return make(std::move(configuration));
}

void AVCaptureDevice::setDevices(std::vector<std::shared_ptr<AVCaptureDevice>> devices) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.devices.swap(devices);
    // The old devices are released after the lock: a source may stop its thread.
}

// Returns a copy, so callers iterate without holding the lock.
std::vector<std::shared_ptr<AVCaptureDevice>> AVCaptureDevice::devices() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.devices;
}

// Scans a copy in catalogue order and returns the first match; with `unspecified` and two matching
// cameras, the earlier one wins.
std::shared_ptr<AVCaptureDevice> AVCaptureDevice::defaultDevice(const AVCaptureDeviceType& deviceType,
                                                                const std::optional<AVMediaType>& mediaType,
                                                                AVCaptureDevicePosition position) {
    for (const auto& device : devices()) {
        if (device->deviceType() != deviceType) {
            continue;
        }
        if (mediaType && !device->hasMediaType(*mediaType)) {
            continue;
        }
        if (position != AVCaptureDevicePosition::unspecified && device->position() != position) {
            continue;
        }
        return device;
    }
    return nullptr;
}

bool AVCaptureDevice::hasMediaType(const AVMediaType& mediaType) const {
    return std::find(mediaTypes_.begin(), mediaTypes_.end(), mediaType) != mediaTypes_.end();
}

AVAuthorizationStatus AVCaptureDevice::authorizationStatus(const AVMediaType& mediaType) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.statuses.find(mediaType);
    // A media type never set reads as notDetermined.
    return it == r.statuses.end() ? AVAuthorizationStatus::notDetermined : it->second;
}

void AVCaptureDevice::setAuthorizationStatus(const AVMediaType& mediaType, AVAuthorizationStatus status) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.statuses[mediaType] = status;
}

void AVCaptureDevice::setAccessPrompt(AccessPrompt prompt) {
    // `old` lives until the function returns, so the previous prompt is destroyed after the lock
    // is released.
    AccessPrompt old;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        old.swap(r.prompt);
        r.prompt = std::move(prompt);
    }
}

void AVCaptureDevice::requestAccess(const AVMediaType& mediaType,
                                    std::function<void(bool granted)> completionHandler) {
    // Shared by every copy of the answer callback, so the `answered` flag is seen by all of them.
    struct Request {
        std::atomic<bool> answered{false};
        AVMediaType mediaType;
        std::function<void(bool)> handler;
    };
    auto request = std::make_shared<Request>();
    request->mediaType = mediaType;
    request->handler = std::move(completionHandler);
    AccessAnswer answer = [request](bool granted) {
        // `exchange` returns the previous value, so the second and later answers return here
        // without effect.
        if (request->answered.exchange(true)) {
            return;
        }
        // The status is recorded before the handler runs, so the handler already sees it.
        setAuthorizationStatus(request->mediaType,
                               granted ? AVAuthorizationStatus::authorized : AVAuthorizationStatus::denied);
        // Moving the handler out drops it after its single call.
        auto handler = std::move(request->handler);
        if (handler) {
            handler(granted);
        }
    };

    // The prompt is copied under the lock and called outside it, so a prompt that answers at once
    // can reach `setAuthorizationStatus`, which takes the same mutex, without deadlock.
    AccessPrompt prompt;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        prompt = r.prompt;
    }
    if (prompt) {
        prompt(mediaType, std::move(answer));
    } else {
        // The answer also rewrites the status: authorized stays authorized, and anything else,
        // notDetermined for example, becomes denied and the handler gets false.
        answer(authorizationStatus(mediaType) == AVAuthorizationStatus::authorized);
    }
}

AVCaptureDevice::AccessPrompt AVCaptureDevice::immediatePrompt(bool granted) {
    return [granted](const AVMediaType&, AccessAnswer answer) { answer(granted); };
}

AVCaptureDevice::AccessPrompt AVCaptureDevice::deferredPrompt(bool granted,
                                                              std::shared_ptr<DispatchQueue> queue) {
    return [granted, queue](const AVMediaType&, AccessAnswer answer) {
        // The answer moves into the queued block and runs on the queue's thread.
        queue->async([granted, answer = std::move(answer)] { answer(granted); });
    };
}

void AVCaptureDevice::resetToDefaults() {
    std::vector<std::shared_ptr<AVCaptureDevice>> devices;
    AccessPrompt prompt;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        devices.swap(r.devices);
        prompt.swap(r.prompt);
        r.statuses.clear();
    }
}

#pragma once

#include <UIKit/UIDeviceOrientation.hpp>

#include <atomic>

// The device the process runs on. A desktop has no orientation sensor, so the
// orientation stays `unknown` unless the host application (or a test) sets it.
// Readable and settable from any thread.
class UIDevice {
public:
    static UIDevice& currentDevice();

    UIDeviceOrientation orientation() const { return UIDeviceOrientation(orientation_.load()); }
    void setOrientation(UIDeviceOrientation orientation) { orientation_.store(int(orientation)); }

private:
    UIDevice() = default;
    std::atomic<int> orientation_{int(UIDeviceOrientation::unknown)};
};

/*
 * Hands out the one device object for the process, made on first use.
 */
#include <UIKit/UIDevice.hpp>

UIDevice& UIDevice::currentDevice() {
    static UIDevice device;
    return device;
}

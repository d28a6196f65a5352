#pragma once

// The physical orientation of the device. Raw values as on the platform; a sensor may
// report values outside this list, so any int may be stored.
enum class UIDeviceOrientation : int {
    unknown = 0,
    portrait = 1,
    portraitUpsideDown = 2,
    landscapeLeft = 3,
    landscapeRight = 4,
    faceUp = 5,
    faceDown = 6,
};

#pragma once

// How an image's stored pixels are turned to show it upright. Raw values as on the
// platform; any int may be stored.
enum class UIImageOrientation : int {
    up = 0,
    down = 1,          // turned 180 degrees
    left = 2,          // turned 90 degrees counter-clockwise
    right = 3,         // turned 90 degrees clockwise
    upMirrored = 4,    // flipped horizontally
    downMirrored = 5,  // flipped vertically
    leftMirrored = 6,  // flipped horizontally, then turned 90 degrees counter-clockwise
    rightMirrored = 7, // flipped horizontally, then turned 90 degrees clockwise
};

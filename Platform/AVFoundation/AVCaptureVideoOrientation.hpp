#pragma once

// The orientation the pictures of a connection are turned to. Raw values as on the
// platform; other raw values may be stored and leave the pictures unturned.
enum class AVCaptureVideoOrientation : int {
    portrait = 1,
    portraitUpsideDown = 2,
    landscapeRight = 3, // device turned a quarter counter-clockwise, home side right
    landscapeLeft = 4,  // device turned a quarter clockwise, home side left
};

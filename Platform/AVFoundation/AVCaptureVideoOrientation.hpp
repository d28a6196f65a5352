#pragma once

// The orientation the pictures of a connection are turned to. Raw values as on the
// platform; other raw values may be stored and leave the pictures unturned.
enum class AVCaptureVideoOrientation : int {
    portrait = 1,
    portraitUpsideDown = 2,
    landscapeRight = 3, // device turned a quarter counter-clockwise, home side right
    landscapeLeft = 4,  // device turned a quarter clockwise, home side left
};

// How far (degrees clockwise, 0/90/180/270) a picture that is upright in `from` must
// be turned to be upright in `to`. Unknown raw values count as no turn.
inline int AVCaptureVideoOrientationClockwiseDegrees(AVCaptureVideoOrientation from,
                                                     AVCaptureVideoOrientation to) {
    auto angle = [](AVCaptureVideoOrientation o) {
        switch (o) {
        case AVCaptureVideoOrientation::portrait:
            return 0;
        case AVCaptureVideoOrientation::landscapeLeft:
            return 90;
        case AVCaptureVideoOrientation::portraitUpsideDown:
            return 180;
        case AVCaptureVideoOrientation::landscapeRight:
            return 270;
        }
        return -1;
    };
    int a = angle(from), b = angle(to);
    if (a < 0 || b < 0) {
        return 0;
    }
    return ((b - a) % 360 + 360) % 360;
}

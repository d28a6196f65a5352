#pragma once

#include <CoreGraphics/CGGeometry.hpp>

// Stand-in for an archive decoder handed to `initWithCoder`. Nothing is read from a
// file: a coder either decodes (yielding the archived frame) or fails, in which case the
// decoding initialiser yields no object.
class NSCoder {
public:
    static NSCoder decoding(const CGRect& frame = CGRectZero) { return NSCoder(true, frame); }
    static NSCoder failing() { return NSCoder(false, CGRectZero); }

    bool decodes() const { return decodes_; }
    CGRect archivedFrame() const { return frame_; }

private:
    NSCoder(bool decodes, const CGRect& frame) : decodes_(decodes), frame_(frame) {}
    bool decodes_;
    CGRect frame_;
};

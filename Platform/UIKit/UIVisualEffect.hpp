#pragma once

#include <Foundation/NSObject.hpp>

// An effect a visual-effect view applies to what lies beneath it. Effects are immutable
// values shared between views; the one kind offered is the blur (UIBlurEffect). Any
// thread.
class UIVisualEffect : public NSObject {
protected:
    UIVisualEffect() = default;
};

#pragma once

#include <CoreGraphics/CGGeometry.hpp>

#include <memory>

class UIView;
class UIWindow;

enum class UITouchPhase { began, moved, stationary, ended, cancelled };

// One finger on the screen. `view` is the view that hit-testing chose when the touch
// began; it keeps receiving the touch until it ends.
class UITouch {
public:
    UITouch(const std::shared_ptr<UIWindow>& window, const std::shared_ptr<UIView>& view, CGPoint location,
            UITouchPhase phase)
        : window_(window), view_(view), location_(location), phase_(phase) {}

    std::shared_ptr<UIWindow> window() const { return window_.lock(); }
    std::shared_ptr<UIView> view() const { return view_.lock(); }
    UITouchPhase phase() const { return phase_; }
    // Where the finger is, in `view`'s coordinates (window coordinates when `view` is
    // null).
    CGPoint locationInView(const UIView* view) const;

private:
    std::weak_ptr<UIWindow> window_;
    std::weak_ptr<UIView> view_;
    CGPoint location_; // window coordinates
    UITouchPhase phase_;
};

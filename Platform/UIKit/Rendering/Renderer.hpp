#pragma once

#include <CoreGraphics/CGImage.hpp>
#include <UIKit/UIView.hpp>
#include <UIKit/UIWindow.hpp>

#include <memory>
#include <string>

// The device's screen: turns a window's layer tree into pixels with Cairo, what the
// phone would show. Hosts use it to show or save their windows, tests to look at them;
// the component never calls it (the platform composites behind the app's back).
//
// A rendering pass runs the pending layout, then the drawing pass (`draw` of each shown
// view that needs display), then composites every layer at the window's scale
// (detail::Compositor). Where no layer covers the window the screen is black.
//
// Main thread only.
class Renderer {
public:
    static std::shared_ptr<CGImage> render(UIWindow& window);
    // Renders into an existing bitmap of the window's pixel size (a host's frame buffer).
    static void renderInto(UIWindow& window, CGImage& target);
    // A view and its subtree alone, on a transparent background, at `scale`.
    static std::shared_ptr<CGImage> renderView(UIView& view, CGFloat scale);
    // Renders the window and writes a PNG file; false with a reason on failure.
    static bool snapshot(UIWindow& window, const std::string& path, std::string* error = nullptr);
    // Whether an animation is under way, so that the picture changes with time alone: a
    // host that redraws only on change redraws while this holds.
    static bool hasRunningAnimations();

private:
    // The drawing pass: `draw` of each shown view under `root` that needs display,
    // recorded at `scale`.
    static void display(UIView& root, CGFloat scale);
};

#pragma once

#include "HostApplication.hpp"

#include <CoreGraphics/CGImage.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

// The host in a desktop window (SDL2): shows the host's window at the desktop's scale,
// redrawn when anything on it changed and at most at the display's rate; the mouse
// touches (press, drag, release), Escape or closing the window quits.
//
// `turn` does one round without waiting (tests call it with the manual clock and
// SDL's dummy video driver); `run` repeats it, waiting for work in between, until
// asked to quit. Main thread only; one WindowHost at a time.
class WindowHost {
public:
    // None, with the reason in `why`, when there is no display (or SDL cannot open a
    // window there).
    static std::unique_ptr<WindowHost> open(const std::string& title, CGSize points, std::string* why);
    ~WindowHost();

    // Pixels per point of the desktop window.
    CGFloat scale() const { return scale_; }

    // Runs until Escape, the window's close, or `seconds` of the main loop's clock.
    // With `stats`, says a line of figures every 5 seconds.
    void run(HostApplication& application, std::optional<double> seconds, bool stats);
    // One round: the main loop's due work, the desktop's events, a redraw if something
    // changed. False once the user asked to quit.
    bool turn(HostApplication& application);

    std::uint64_t framesDrawn() const { return framesDrawn_; }
    bool quitAsked() const { return quit_; }

private:
    WindowHost() = default;
    void handle(const SDL_Event& event, HostApplication& application);
    bool previewChanged(HostApplication& application);
    void draw(HostApplication& application);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::shared_ptr<CGImage> frame_;
    CGSize points_{};
    CGFloat scale_ = 1;
    double minimumInterval_ = 1.0 / 60;
    double lastDraw_ = -1e9;
    bool dirty_ = true;
    bool touching_ = false;
    bool quit_ = false;
    std::uint64_t framesDrawn_ = 0;
    std::uint64_t previewFrames_ = 0;
};

/*
 * Drives the host application in an SDL2 desktop window. open checks that there is a real display,
 * then sets up a window, a renderer (accelerated first, software after), the pixel scale and the
 * refresh interval. run repeats turn and sleeps on the main run loop between rounds. turn runs due
 * blocks, passes SDL events to handle, and calls draw only when something marked the picture dirty
 * and most of a display interval has passed. draw renders the host's window into a CGImage and
 * copies its pixels into a streaming texture; a rise in the preview layers' picture count counts
 * as a change, so new camera pictures are drawn even when nothing else moved.
 */
#include "WindowHost.hpp"

#include <AVFoundation/AVCaptureVideoPreviewLayer.hpp>
#include <Dispatch/RunLoop.hpp>
#include <QuartzCore/CALayer.hpp>
#include <UIKit/Rendering/Renderer.hpp>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {
// CPU time used by the calling thread; run divides its growth by wall time to give the main
// thread's busy share.
double threadSeconds() {
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    return double(cpu.tv_sec) + double(cpu.tv_nsec) * 1e-9;
}

// Monotonic seconds, independent of whatever clock the run loop was given, so the five-second
// report period follows real time.
double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The sum of pictures every preview layer under `layer` has received.
std::uint64_t previewPictures(const CALayer& layer) {
    std::uint64_t count = 0;
    // The walk covers the whole tree, so a preview layer's own sublayers are counted too.
    if (auto preview = dynamic_cast<const AVCaptureVideoPreviewLayer*>(&layer)) {
        count += preview->receivedFrameCount();
    }
    for (const auto& sublayer : layer.sublayers()) {
        count += previewPictures(*sublayer);
    }
    return count;
}
} // namespace

std::unique_ptr<WindowHost> WindowHost::open(const std::string& title, CGSize points, std::string* why) {
    // Every failure after SDL_InitSubSystem goes through fail, which undoes that call; the display
    // check before it returns directly, since nothing was initialised yet.
    auto fail = [&](const std::string& reason) -> std::unique_ptr<WindowHost> {
        if (why) {
            *why = reason;
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    };
    // True only for a variable that exists and is not empty: DISPLAY set to an empty string counts
    // as unset.
    auto set = [](const char* name) {
        const char* value = SDL_getenv(name);
        return value && *value;
    };
    // An explicit SDL_VIDEODRIVER skips this check, which is how the dummy driver is reached.
    if (!set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
        if (why) {
            *why = "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        }
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return fail(std::string("no display to open a window on (") + SDL_GetError() + ")");
    }
    // Left to itself SDL falls back to drivers that show nothing (a console's frame
    // buffer, memory only); those serve only when asked for by name (tests ask for
    // "dummy").
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!set("SDL_VIDEODRIVER") && driver != "x11" && driver != "wayland") {
        return fail("no display to open a window on (only the " + driver + " video driver is available)");
    }
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<WindowHost> host(new WindowHost());
    host->points_ = points;
    host->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     int(points.width), int(points.height), SDL_WINDOW_ALLOW_HIGHDPI);
    if (!host->window_) {
        return fail(std::string("cannot open a window (") + SDL_GetError() + ")");
    }
    // Only when both the default renderer and the software one fail does the open fail.
    host->renderer_ = SDL_CreateRenderer(host->window_, -1, 0);
    if (!host->renderer_) {
        host->renderer_ = SDL_CreateRenderer(host->window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!host->renderer_) {
        return fail(std::string("cannot draw into the window (") + SDL_GetError() + ")");
    }
    int pixelWidth = 0, pixelHeight = 0;
    SDL_GetRendererOutputSize(host->renderer_, &pixelWidth, &pixelHeight);
    // Example: a 390-point-wide window whose renderer output is 780 pixels wide gives scale 2; a
    // ratio below 1 is raised to 1.
    host->scale_ = std::max(1.0, double(pixelWidth) / points.width);
    SDL_DisplayMode mode{};
    // Without a known refresh rate the interval stays at the default 1/60 s; a 120 Hz display
    // gives about 8.3 ms.
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(host->window_), &mode) == 0 &&
        mode.refresh_rate > 0) {
        host->minimumInterval_ = 1.0 / mode.refresh_rate;
    }
    return host;
}

// Releases in reverse order of creation, each only if it was made, and undoes open's
// SDL_InitSubSystem.
WindowHost::~WindowHost() {
    if (texture_) {
        SDL_DestroyTexture(texture_);
    }
    if (renderer_) {
        SDL_DestroyRenderer(renderer_);
    }
    if (window_) {
        SDL_DestroyWindow(window_);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowHost::run(HostApplication& application, std::optional<double> seconds, bool stats) {
    RunLoop& loop = RunLoop::main();
    // Baselines are taken before the first turn, so the first report covers its full span.
    const double start = loop.now();
    double statsSince = wallSeconds(), statsCpu = threadSeconds();
    std::uint64_t statsFrames = framesDrawn_, statsPreview = previewPictures(*application.window()->layer());
    // turn returns false on quit before the time limit is checked, so Escape ends the loop even
    // when no seconds were given.
    while (turn(application)) {
        if (seconds && loop.now() - start >= *seconds) {
            break;
        }
        // Example: 300 frames drawn over 5.0 s of wall time gives 60.0 frames per second; 2.5 s of
        // thread CPU time in that span gives 50 %.
        if (stats && wallSeconds() - statsSince >= 5) {
            const double now = wallSeconds(), cpu = threadSeconds(), span = now - statsSince;
            const std::uint64_t preview = previewPictures(*application.window()->layer());
            char line[200];
            std::snprintf(
                line, sizeof line,
                "Figures: %.1f frames drawn per second, main thread busy %.0f %%, camera preview %.1f "
                "pictures per second.",
                double(framesDrawn_ - statsFrames) / span, 100 * (cpu - statsCpu) / span,
                double(preview - statsPreview) / span);
            application.say(line);
            statsSince = now;
            statsCpu = cpu;
            statsFrames = framesDrawn_;
            statsPreview = preview;
        }
        // Sleeps until a block arrives from another thread, the next timer or the next
        // look at the desktop's events and the preview, whichever comes first; the next
        // turn runs what woke it and counts it. Twice a display interval: a camera
        // picture that lands just after a look still makes the next refresh.
        const double look = minimumInterval_ / 2;
        // An overdue timer gives a negative gap, clamped to 0 so the wait returns at once;
        // otherwise the wait is capped at the look interval, about 8.3 ms at 60 Hz.
        const double untilTimer = loop.nextTimerDue() - loop.now();
        loop.waitForWork(std::clamp(untilTimer, 0.0, look));
    }
}

// Runs queued work twice, before and after polling events, so blocks that a tap's handling
// enqueues run in the same round and their changes can be drawn in it.
bool WindowHost::turn(HostApplication& application) {
    RunLoop& loop = RunLoop::main();
    // Any work run marks the picture dirty, since the code cannot tell what that work changed.
    if (loop.runUntilIdle() > 0) {
        dirty_ = true;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        handle(event, application);
    }
    // Quit is checked before drawing, so no frame is drawn after a close or Escape.
    if (quit_) {
        return false;
    }
    // Running animations keep the picture dirty every round, so they play at up to the display
    // rate.
    if (loop.runUntilIdle() > 0 || previewChanged(application) || Renderer::hasRunningAnimations()) {
        dirty_ = true;
    }
    // The 0.9 factor lets a turn that wakes slightly early still draw: at 60 Hz a draw is allowed
    // 15 ms after the last one, not only after 16.7 ms. lastDraw_ starts far in the past, so the
    // first dirty turn draws.
    if (dirty_ && loop.now() - lastDraw_ >= minimumInterval_ * 0.9) {
        draw(application);
    }
    return true;
}

// Moves count only between a left press and its release, so hovering sends nothing, and a release
// without a matching press is ignored.
void WindowHost::handle(const SDL_Event& event, HostApplication& application) {
    auto& window = *application.window();
    switch (event.type) {
    case SDL_QUIT:
        quit_ = true;
        break;
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_ESCAPE) {
            quit_ = true;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT) {
            touching_ = true;
            window.touchDown({double(event.button.x), double(event.button.y)});
            dirty_ = true;
        }
        break;
    case SDL_MOUSEMOTION:
        if (touching_) {
            window.touchMove({double(event.motion.x), double(event.motion.y)});
            dirty_ = true;
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT && touching_) {
            touching_ = false;
            window.touchUp({double(event.button.x), double(event.button.y)});
            dirty_ = true;
        }
        break;
    case SDL_WINDOWEVENT:
        // Uncovering the window needs a redraw even though nothing in the application changed.
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            dirty_ = true;
        }
        break;
    default:
        break;
    }
}

// The stored count is updated on every call, so only pictures arriving since the previous check
// report a change.
bool WindowHost::previewChanged(HostApplication& application) {
    const std::uint64_t pictures = previewPictures(*application.window()->layer());
    const bool changed = pictures != previewFrames_;
    previewFrames_ = pictures;
    return changed;
}

// points_ and scale_ are set only by open, so the frame and texture are made on the first draw and
// kept afterwards.
void WindowHost::draw(HostApplication& application) {
    auto& window = *application.window();
    window.setScale(scale_);
    // Example: 390 × 844 points at scale 2 give a 780 × 1688 pixel frame.
    const int width = int(points_.width * scale_), height = int(points_.height * scale_);
    if (!frame_ || int(frame_->width()) != width || int(frame_->height()) != height) {
        frame_ = CGImage::make(std::size_t(width), std::size_t(height));
        if (texture_) {
            SDL_DestroyTexture(texture_);
        }
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width,
                                     height);
    }
    if (!frame_ || !texture_) {
        return;
    }
    Renderer::renderInto(window, *frame_);
    cairo_surface_t* surface = frame_->surface();
    // Makes Cairo finish pending drawing before its pixel buffer is read directly.
    cairo_surface_flush(surface);
    // Passing Cairo's stride rather than width × 4 covers any padding at the end of each row.
    SDL_UpdateTexture(texture_, nullptr, cairo_image_surface_get_data(surface),
                      cairo_image_surface_get_stride(surface));
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    ++framesDrawn_;
    // lastDraw_ is on the run loop's clock, the same clock that turn compares against.
    lastDraw_ = RunLoop::main().now();
    dirty_ = false;
}

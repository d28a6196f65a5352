/*
 * Tests the desktop window that runs the example host application under SDL's dummy video driver.
 * The fixture opens the window over a HostRoad and drives it with turn, which runs one round of
 * the window's loop and then moves the manual clock on by a thirtieth of a second. Input is fed by
 * pushing SDL events into SDL's queue, and the next turn reads them. The tests check that a click
 * reaches the host's button, that frames are drawn only while something changes, and which events
 * end the loop.
 */
#include "WindowHost.hpp"

#include "Examples/Support/HostRoad.hpp"

#include <SDL.h>

#include <cstdlib>
#include <memory>

namespace {
// The desktop window on SDL's dummy video driver (no display), over the host.
struct DesktopFixture {
    DesktopFixture() {
        // The driver must be chosen before the window opens so SDL needs no display; the last
        // argument 1 replaces any value already in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string why;
        // On failure open leaves the reason in why, which the expectation prints; 390 by 844 is
        // the same size the road gives the application.
        desktop = WindowHost::open("Orvalen host", {390, 844}, &why);
        EXPECT_NE(desktop, nullptr) << why;
    }

    // A round of the desktop's loop, then a thirtieth of a second.
    bool turn() {
        // The clock moves on even on the round that asks to stop, so every turn costs exactly 1/30
        // s of test time.
        const bool going = desktop->turn(*road.application);
        advanceClock(1.0 / 30);
        return going;
    }
    void turns(int count) {
        for (int i = 0; i < count; ++i) {
            turn();
        }
    }

    // Static so a test can press at raw window coordinates without a view; only the left button
    // and a position are set, and the point is truncated to whole pixels.
    static void push(Uint32 type, CGPoint point) {
        SDL_Event event{};
        event.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = int(point.x);
        event.button.y = int(point.y);
        SDL_PushEvent(&event);
    }
    void click(const UIView& view) {
        // Layout runs first so the converted frame is the laid-out one; converting to nullptr
        // gives window coordinates.
        road.application->window()->layoutIfNeeded();
        const CGRect frame = view.convertRectToView(view.bounds(), nullptr);
        // Down then up at the frame's centre; both wait in SDL's queue until the next turn drains
        // it.
        push(SDL_MOUSEBUTTONDOWN, {frame.midX(), frame.midY()});
        push(SDL_MOUSEBUTTONUP, {frame.midX(), frame.midY()});
    }

    HostRoad road{AVAuthorizationStatus::notDetermined};
    std::unique_ptr<WindowHost> desktop;
};
} // namespace

TEST(WindowHost, AClickOnTheHostsButtonPresentsTheCameraScreenAndRedrawsOnlyWhileSomethingChanges) {
    DesktopFixture fixture;
    ASSERT_NE(fixture.desktop, nullptr);
    // Sixty turns let start-up drawing finish; only frames after this count as the still baseline.
    fixture.turns(60);
    const auto stillFrames = fixture.desktop->framesDrawn();
    fixture.turns(30);
    // Thirty turns with no input and nothing moving; the test expects this difference to be 0.
    const auto framesWhileStill = fixture.desktop->framesDrawn() - stillFrames;

    fixture.click(*fixture.road.application->host()->takePhotoButton());
    // Three turns after the click, so the three extra frames come from the presentation sliding
    // in.
    fixture.turns(3);

    EXPECT_EQ(framesWhileStill, 0u);
    EXPECT_NE(fixture.road.application->host()->presentedViewController(), nullptr);
    EXPECT_EQ(fixture.desktop->framesDrawn() - stillFrames, 3u); // the presentation slides in
    EXPECT_GE(stillFrames, 1u);
}

TEST(WindowHost, EscapeOrClosingTheWindowQuits) {
    for (const Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_QUIT)}) {
        // Each event type gets a fresh fixture, so a quit asked in the first round cannot carry
        // into the second.
        DesktopFixture fixture;
        ASSERT_NE(fixture.desktop, nullptr);
        fixture.turns(2);
        SDL_Event event{};
        event.type = type;
        event.key.keysym.sym = SDLK_ESCAPE;
        SDL_PushEvent(&event);

        const bool going = fixture.turn();

        EXPECT_FALSE(going) << type;
        EXPECT_TRUE(fixture.desktop->quitAsked());
    }
}

TEST(WindowHost, AnotherKeyOrAPressOutsideAnyControlChangesNothing) {
    DesktopFixture fixture;
    ASSERT_NE(fixture.desktop, nullptr);
    fixture.turns(2);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_a;
    SDL_PushEvent(&key);
    // A press at (5, 5), near the window's top-left corner, is expected to hit no control.
    DesktopFixture::push(SDL_MOUSEBUTTONDOWN, {5, 5});
    DesktopFixture::push(SDL_MOUSEBUTTONUP, {5, 5});

    const bool going = fixture.turn();

    EXPECT_TRUE(going);
    EXPECT_EQ(fixture.road.application->host()->presentedViewController(), nullptr);
}

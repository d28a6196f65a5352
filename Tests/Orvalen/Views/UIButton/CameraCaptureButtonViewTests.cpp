/*
 * Tests cover the camera shutter view: an outer ring set up on the view's own layer and an inner
 * 55-point disc button whose taps are reported to a delegate. `ShutterScreen` places a 70-point
 * shutter by frame in a window at scale 3 and attaches a `TapRecorder`, whose count each test
 * reads after taps given in shutter coordinates. Setting the active flag changes the disc's
 * enabled state at once but fades its colour over half a second, so tests advance the test clock
 * before reading colours or tapping. Other tests cover where taps count, the delegate being held
 * weakly, the disc's constraint layout, ring setup on first render and the coder initialiser.
 */
#include "Orvalen/Views/UIButton/CameraCaptureButtonView.hpp"
#include "Platform/UIKit/Support/PixelTesting.hpp"
#include "Support/TestClock.hpp"

#include <UIKit/Rendering/Renderer.hpp>
#include <UIKit/Testing/AnimationCenterTestApi.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {
// Counts didTakeImage calls; tests read `taps` after tapping, or reset it between steps.
struct TapRecorder : CameraCaptureButtonViewDelegate {
    int taps = 0;
    void didTakeImage() override { ++taps; }
};

// A 70-point shutter in a window, placed by frame at (10, 10).
struct ShutterScreen {
    // At scale 3, window pixel (135, 135) is point (45, 45), the shutter's centre: frame origin 10
    // plus 35.
    std::shared_ptr<UIWindow> window = UIWindow::make({90, 90}, 3);
    std::shared_ptr<CameraCaptureButtonView> shutter = CameraCaptureButtonView::make();
    std::shared_ptr<TapRecorder> delegate = std::make_shared<TapRecorder>();

    ShutterScreen() {
        window->setBackgroundColor(UIColor::blackColor());
        shutter->setFrame({10, 10, 70, 70});
        window->addSubview(shutter);
        // Only the screen's shared_ptr keeps the recorder alive, which DoesNotKeepItsDelegateAlive
        // relies on when it resets that pointer.
        shutter->setDelegate(delegate);
    }
    // A point given in the shutter's coordinates.
    void tapAt(CGFloat x, CGFloat y) { window->tap({10 + x, 10 + y}); }
    // (35, 35) is the centre of the 70-point shutter and of the disc.
    void tapDisc() { tapAt(35, 35); }
};
} // namespace

TEST(CameraCaptureButtonView, AsBuiltReadsInactiveButLooksAndActsActive) {
    ShutterScreen screen;

    screen.tapDisc();

    // As built the flag reads false, yet the disc is enabled, white and reports the tap.
    EXPECT_FALSE(screen.shutter->isButtonActive());
    EXPECT_TRUE(screen.shutter->captureButton()->isEnabled());
    EXPECT_EQ(*screen.shutter->captureButton()->backgroundColor(), *UIColor::whiteColor());
    EXPECT_EQ(screen.delegate->taps, 1);
}

TEST(CameraCaptureButtonView, EveryAssignmentSetsTheStateByTheValueAlone) {
    struct Step {
        bool assigned;
        bool enabled;
        std::shared_ptr<UIColor> disc;
        int tapsReported;
    };
    // The steps assign false twice, true twice, then false again: a repeated value gives the same
    // result as the first, and only an active disc is enabled, white and reports a tap.
    const std::vector<Step> steps = {
        {false, false, UIColor::grayColor(), 0}, {false, false, UIColor::grayColor(), 0},
        {true, true, UIColor::whiteColor(), 1},  {true, true, UIColor::whiteColor(), 1},
        {false, false, UIColor::grayColor(), 0},
    };
    ShutterScreen screen;

    for (const Step& step : steps) {
        // The count is reset each step so it covers only that step's tap.
        screen.delegate->taps = 0;
        screen.shutter->setIsButtonActive(step.assigned);
        // Read before the clock moves, to show enabling does not wait for the half-second colour
        // fade.
        bool enabledAtOnce = screen.shutter->captureButton()->isEnabled();
        // Half a second completes the fade, so the colour check sees the final value.
        advanceClock(0.5);
        screen.tapDisc();

        EXPECT_EQ(screen.shutter->isButtonActive(), step.assigned);
        EXPECT_EQ(enabledAtOnce, step.enabled);
        EXPECT_EQ(*screen.shutter->captureButton()->backgroundColor(), *step.disc);
        EXPECT_EQ(screen.delegate->taps, step.tapsReported);
    }
}

TEST(CameraCaptureButtonView, InactiveDiscIsDrawnGray) {
    ShutterScreen screen;
    screen.shutter->setIsButtonActive(false);
    advanceClock(0.5);

    auto image = Renderer::render(*screen.window);

    // Pixel (135, 135) at scale 3 is the disc's centre, which shows the gray colour once the fade
    // has finished.
    EXPECT_TRUE(pixelNear(*image, 3 * 45, 3 * 45, rgba(128, 128, 128), 1));
}

TEST(CameraCaptureButtonView, TouchesOnTheRingOutsideTheDiscAreNoTap) {
    // Ring points near the axes lie outside the disc's 55-point square (7.5 to 62.5).
    const std::vector<CGPoint> ringPoints = {{68.5, 35}, {1.5, 35}, {35, 68.5}, {35, 1.5}, {64, 35}};
    ShutterScreen screen;

    for (CGPoint p : ringPoints) {
        screen.tapAt(p.x, p.y);
    }

    EXPECT_EQ(screen.delegate->taps, 0);
}

TEST(CameraCaptureButtonView, ATouchThatEndsOutsideTheDiscIsNoTap) {
    ShutterScreen screen;

    // The touch starts at shutter point (35, 35) on the disc and ends 30 points right at shutter x
    // 65, beyond the disc's edge at 62.5.
    screen.window->touchDown({45, 45});
    screen.window->touchUp({45 + 30, 45});

    EXPECT_EQ(screen.delegate->taps, 0);
}

TEST(CameraCaptureButtonView, EachTapOnTheDiscReportsOnce) {
    ShutterScreen screen;

    screen.tapDisc();
    // (60, 60) is inside the disc's 55-point square but outside its rounded outline, and it still
    // counts, so hits follow the button's square frame rather than the drawn circle.
    screen.tapAt(10, 35);
    screen.tapAt(60, 60);

    EXPECT_EQ(screen.delegate->taps, 3);
}

TEST(CameraCaptureButtonView, TapsWithoutADelegateAreDroppedAndNotRemembered) {
    ShutterScreen screen;
    screen.shutter->setDelegate(nullptr);
    screen.tapDisc();

    // Setting a delegate afterwards does not replay the earlier tap.
    screen.shutter->setDelegate(screen.delegate);

    EXPECT_EQ(screen.delegate->taps, 0);
}

TEST(CameraCaptureButtonView, DoesNotKeepItsDelegateAlive) {
    ShutterScreen screen;
    std::weak_ptr<TapRecorder> weak = screen.delegate;

    screen.delegate.reset();
    // A tap after the delegate is gone reports to no one, and delegate() then returns null.
    screen.tapDisc();

    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(screen.shutter->delegate(), nullptr);
}

TEST(CameraCaptureButtonView, DiscIsA55PointSquareCentredByConstraints) {
    ShutterScreen screen;

    // Layout runs first so the disc's frame reflects its constraints.
    screen.window->layoutIfNeeded();

    EXPECT_FALSE(screen.shutter->captureButton()->translatesAutoresizingMaskIntoConstraints());
    // (70 - 55) / 2 = 7.5 on each side centres the disc, and 27.5 is half of 55, which makes it
    // round.
    EXPECT_EQ(screen.shutter->captureButton()->frame(), (CGRect{7.5, 7.5, 55, 55}));
    EXPECT_EQ(screen.shutter->captureButton()->layer()->cornerRadius(), 27.5);
    // Size constraints live on the disc, centring ones on the view that holds both.
    EXPECT_EQ(screen.shutter->constraints().size(), 2u);
    EXPECT_EQ(screen.shutter->captureButton()->constraints().size(), 2u);
}

TEST(CameraCaptureButtonView, FirstDrawingSetsUpTheRingOnTheLayer) {
    ShutterScreen screen;
    auto layer = screen.shutter->layer();
    // Before any render the ring is not set up yet, so the border width is still 0.
    EXPECT_EQ(layer->borderWidth(), 0);

    Renderer::render(*screen.window);

    EXPECT_EQ(layer->borderWidth(), CameraCaptureButtonView::Constants::borderWidth);
    EXPECT_EQ(layer->borderColor(), CGColor::white());
    EXPECT_TRUE(layer->masksToBounds());
    // 35 is half the 70-point side, so the ring is a circle and masksToBounds clips the view to
    // it.
    EXPECT_EQ(layer->cornerRadius(), 35);
    EXPECT_EQ(*screen.shutter->backgroundColor(), *UIColor::clearColor());
}

TEST(CameraCaptureButtonView, DecodingInitialiserSetsUpOnlyWhenDecodingSucceeds) {
    NSCoder decoding = NSCoder::decoding({0, 0, 70, 70});
    NSCoder failing = NSCoder::failing();

    auto decoded = UIView::makeWithCoder<CameraCaptureButtonView>(decoding);
    auto failed = UIView::makeWithCoder<CameraCaptureButtonView>(failing);

    ASSERT_NE(decoded, nullptr);
    // The single subview, the disc, shows setup ran on the decoded view.
    EXPECT_EQ(decoded->subviews().size(), 1u);
    EXPECT_EQ(decoded->frame(), (CGRect{0, 0, 70, 70}));
    EXPECT_EQ(failed, nullptr);
}

TEST(CameraCaptureButtonView, DiscColourFadesOverHalfASecond) {
    ShutterScreen screen;
    auto disc = screen.shutter->captureButton();

    screen.shutter->setIsButtonActive(false);
    // Captured right after the assignment, while the fade is still running.
    auto toGray = AnimationCenterTestApi::runningAnimations(disc.get());
    advanceClock(0.25);
    auto halfWay = Renderer::render(*screen.window);
    advanceClock(0.25);
    auto done = Renderer::render(*screen.window);

    ASSERT_EQ(toGray.size(), 1u);
    EXPECT_EQ(toGray[0].property, detail::AnimatableProperty::backgroundColor);
    EXPECT_EQ(toGray[0].duration, 0.5);
    EXPECT_EQ(toGray[0].options, 0u);
    // At 0.25 seconds, halfway through the fade, the red channel lies between the white start and
    // the gray end, hence the bounds 130 and 250.
    int channel = halfWay->pixel(3 * 45, 3 * 45).r;
    EXPECT_GT(channel, 130);
    EXPECT_LT(channel, 250);
    EXPECT_TRUE(pixelNear(*done, 3 * 45, 3 * 45, rgba(128, 128, 128), 1));
}

/*
 * Checks the tooltip helpers showTooltip and removeTooltipView, and the shadow helper
 * addViewShadow, on a mock camera screen. showTooltip posts its work to the main loop. On the next
 * turn it adds a black dimming view at alpha 0.8, puts the target above it with touches off, and
 * puts a TooltipView on top, each fading in over one second. OK fades the dimming and the bubble
 * out over half a second; the completion removes the dimming and frees the target, and the
 * bubble's removal is posted one turn later. The tests drive the run loop and the manual clock by
 * hand to see each step, including cases where the host is gone.
 */
#include "Orvalen/Extentions/UIView+Ext.hpp"

#include "Orvalen/Views/Tooltips/TooltipView.hpp"
#include "Orvalen/Views/UIButton/CameraCaptureButtonView.hpp"
#include "Support/TestClock.hpp"

#include <Dispatch/RunLoop.hpp>
#include <UIKit/Testing/AnimationCenterTestApi.hpp>
#include <UIKit/Testing/NSLayoutConstraintTestApi.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {
using Views = std::vector<std::shared_ptr<UIView>>;

// Counts shutter taps that reach the capture button's delegate, so a test can tell whether a tap
// got through the dimming.
struct TapRecorder : CameraCaptureButtonViewDelegate {
    int taps = 0;
    void didTakeImage() override { ++taps; }
};

// Target for the close button's touch-up action, registered under the name "tapped"; it counts
// taps that reach the close button.
struct ButtonTarget : UIResponder {
    int taps = 0;
    ButtonTarget() {
        exposeAction("tapped", [this] { ++taps; });
    }
};

// Looks only at the host's direct subviews, so a bubble nested deeper is not counted.
std::vector<std::shared_ptr<TooltipView>> bubblesIn(const UIView& host) {
    std::vector<std::shared_ptr<TooltipView>> bubbles;
    for (const auto& view : host.subviews()) {
        if (auto bubble = std::dynamic_pointer_cast<TooltipView>(view)) {
            bubbles.push_back(bubble);
        }
    }
    return bubbles;
}

// Returns the duration of the running alpha animation on the view whose ends equal from and to
// exactly, or 0 when none matches. The ends 0.8 to 0 and 1 to 0 tell the dimming's fade from the
// bubble's.
double runningAlphaFade(const UIView& view, double from, double to) {
    for (const auto& a : AnimationCenterTestApi::runningAnimations(&view)) {
        if (a.property == detail::AnimatableProperty::alpha && std::get<double>(a.from) == from &&
            std::get<double>(a.to) == to) {
            return a.duration;
        }
    }
    return 0;
}

// The camera screen's root view in a 390 x 844 window: a full-screen preview with a
// close button in it, and the 70-point shutter on the root view, centred 40 points
// above the bottom edge, as the screen places it.
struct CameraScreen {
    std::shared_ptr<UIWindow> window = UIWindow::make({390, 844}, 1);
    std::shared_ptr<UIView> root = UIView::make({0, 0, 390, 844});
    std::shared_ptr<UIView> preview = UIView::make({0, 0, 390, 844});
    std::shared_ptr<UIButton> closeButton = UIButton::make();
    std::shared_ptr<CameraCaptureButtonView> shutter = CameraCaptureButtonView::make();
    std::shared_ptr<TapRecorder> shutterTaps = std::make_shared<TapRecorder>();
    std::shared_ptr<ButtonTarget> closeTaps = std::make_shared<ButtonTarget>();

    // The shutter is constrained to the preview, and both the preview and the root fill the
    // window. It lands at x 160 to 230 and y 734 to 804: centre 390 / 2 = 195, bottom 844 - 40 =
    // 804, top 804 - 70 = 734.
    CameraScreen() {
        window->addSubview(root);
        root->addSubview(preview);
        // The button covers x 20 to 50 and y 57 to 87, centred at (35, 72), where tapClose taps.
        closeButton->setFrame({20, 57, 30, 30});
        closeButton->addTarget(closeTaps, "tapped", UIControlEventTouchUpInside);
        preview->addSubview(closeButton);
        // Autoresizing is turned off so that only the constraints below place the shutter.
        shutter->setTranslatesAutoresizingMaskIntoConstraints(false);
        shutter->setDelegate(shutterTaps);
        root->addSubview(shutter);
        NSLayoutConstraint::activateConstraints({
            shutter->centerXAnchor().constraintEqualToAnchor(preview->centerXAnchor()),
            shutter->bottomAnchor().constraintEqualToAnchor(preview->bottomAnchor(), -40),
            shutter->heightAnchor().constraintEqualToConstant(70),
            shutter->widthAnchor().constraintEqualToConstant(70),
        });
    }

    // Shows the tooltip, runs the posted work and lays the screen out; the bubble's
    // known vertical conflict is kept off the test's output.
    std::shared_ptr<TooltipView> show(TooltipDirection direction = TooltipDirection::down) {
        showTooltip(*root, "Face the camera", direction, shutter);
        pumpMainLoop();
        testing::internal::CaptureStderr();
        window->layoutIfNeeded();
        testing::internal::GetCapturedStderr();
        auto bubbles = bubblesIn(*root);
        // Each show puts its bubble on top, so the last bubble found is the one this call added.
        return bubbles.empty() ? nullptr : bubbles.back();
    }
    void tapOK(const TooltipView& bubble) {
        // The OK button is the first subview of the bubble's content view. The point (10, 10)
        // inside it, converted to window coordinates, lies within the button, which is 20 high.
        auto ok = bubble.contentView()->subviews().at(0);
        window->tap(ok->convertPointToView({10, 10}, nullptr));
    }
    // The shutter's centre: x 195, y 804 - 35 = 769.
    void tapShutter() { window->tap({195, 769}); }
    void tapClose() { window->tap({35, 72}); }
};
} // namespace

TEST(UIViewExt, NothingIsShownDuringTheCallThenDimmingTargetAndBubbleStackOnTop) {
    CameraScreen screen;
    Views before = screen.root->subviews();

    showTooltip(*screen.root, "Face the camera", TooltipDirection::down, screen.shutter);
    // Taken before the loop runs; showTooltip has only posted its work, so nothing has changed
    // yet.
    Views during = screen.root->subviews();
    bool targetTouchesDuring = screen.shutter->isUserInteractionEnabled();
    pumpMainLoop();
    Views after = screen.root->subviews();

    EXPECT_EQ(during, before);
    EXPECT_TRUE(targetTouchesDuring);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0], screen.preview);
    auto dimming = after[1];
    EXPECT_EQ(after[2], screen.shutter);
    auto bubble = std::dynamic_pointer_cast<TooltipView>(after[3]);
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(dimming->className(), "UIView");
    EXPECT_EQ(*dimming->backgroundColor(), *UIColor::blackColor());
    EXPECT_EQ(dimming->frame(), screen.root->bounds());
    EXPECT_TRUE(dimming->isUserInteractionEnabled());
    EXPECT_FALSE(screen.shutter->isUserInteractionEnabled());
    EXPECT_DOUBLE_EQ(dimming->alpha(), 0.8);
    // Both fade-ins last one second. The dimming's alpha already reads its end value 0.8 while the
    // animation is still running.
    EXPECT_EQ(runningAlphaFade(*dimming, 0, 0.8), 1.0);
    EXPECT_EQ(runningAlphaFade(*bubble, 0, 1), 1.0);
    EXPECT_EQ(bubble->message(), "Face the camera");
}

TEST(UIViewExt, TheBubbleStandsNextToTheTargetWithOnlyItsArrowShowing) {
    struct Case {
        TooltipDirection direction;
        CGRect bubble; // in the root view
        bool rightArrowHidden;
        bool downArrowHidden;
        std::optional<NSLayoutAttribute> givenUp;
    };
    // The shutter spans x 160 to 230 and y 734 to 804.
    const std::vector<Case> cases = {
        // Centred over the shutter, the arrow's tip 10 points above its top.
        {TooltipDirection::down, {35, 543, 320, 181}, true, false, std::nullopt},
        // Centred beside it, the arrow's tip at its left edge; the bubble's leading edge,
        // which cannot also meet the shutter's, gives way.
        {TooltipDirection::right, {-160, 678.5, 320, 181}, false, true, NSLayoutAttribute::leading},
    };

    // Worked from the shutter at x 160 to 230 and y 734 to 804. Down: x = 195 - 320 / 2 = 35, y =
    // 734 - 10 - 181 = 543. Right: x = 160 - 320 = -160, y = 769 - 181 / 2 = 678.5.
    for (const Case& c : cases) {
        CameraScreen screen;

        auto bubble = screen.show(c.direction);

        ASSERT_NE(bubble, nullptr);
        EXPECT_EQ(bubble->frame(), c.bubble);
        EXPECT_EQ(bubble->rightIndicatorView()->isHidden(), c.rightArrowHidden);
        EXPECT_EQ(bubble->bottomIndicatorView()->isHidden(), c.downArrowHidden);
        // Only constraints whose first item is the bubble are checked. Each must be broken exactly
        // when its attribute is the one the case gives up, so with nullopt none may be broken.
        for (const auto& constraint : screen.root->constraints()) {
            if (constraint->firstItem() == bubble) {
                EXPECT_EQ(NSLayoutConstraintTestApi::isBroken(*constraint),
                          constraint->firstAttribute() == c.givenUp)
                    << constraint->description();
            }
        }
        // Inside the bubble, whichever arrow shows.
        EXPECT_EQ(bubble->rightIndicatorView()->frame(), (CGRect{305, 80.5, 15, 20}));
        // The content is 12 narrower and shorter than the bubble, 308 by 169. Each 15-point arrow
        // starts 3 points inside it: 305 and 166.
        EXPECT_EQ(bubble->contentView()->frame(), (CGRect{0, 0, 308, 169}));
        EXPECT_EQ(bubble->bottomIndicatorView()->frame(), (CGRect{150, 166, 20, 15}));
        auto body = bubble->contentView()->subviews();
        CGRect ok = body.at(0)->frame(), label = body.at(1)->frame();
        EXPECT_EQ(ok.midX(), 160);
        EXPECT_EQ(ok.minY(), 139);
        EXPECT_EQ(ok.maxY(), 159);
        // The label has a 10-point inset at the sides and top and ends 10 above the OK button. Its
        // height is 139 - 10 - 10 = 119, and its width 308 - 20 = 288.
        EXPECT_EQ(label, (CGRect{10, 10, 288, 119}));
    }
}

TEST(UIViewExt, TapsOnTheDimmedAreaAndOnTheTargetDoNothing) {
    CameraScreen screen;
    // Tapping before the tooltip shows that both tap points reach their targets. The unchanged
    // counts later can then only come from the dimming and the disabled target.
    screen.tapClose();
    screen.tapShutter();
    int closeTapsBefore = screen.closeTaps->taps, shutterTapsBefore = screen.shutterTaps->taps;
    auto bubble = screen.show();
    // Waits out the one-second fade-in, so the dimming is fully in place.
    advanceClock(1.0);

    screen.tapClose();
    screen.tapShutter();
    pumpMainLoop();

    EXPECT_EQ(closeTapsBefore, 1);
    EXPECT_EQ(shutterTapsBefore, 1);
    EXPECT_EQ(screen.closeTaps->taps, 1);
    EXPECT_EQ(screen.shutterTaps->taps, 1);
    EXPECT_EQ(bubblesIn(*screen.root).size(), 1u);
    EXPECT_EQ(screen.root->subviews().size(), 4u);
}

TEST(UIViewExt, OKFadesOutForHalfASecondThenTheTargetRespondsAndTheBubbleGoesOneTurnLater) {
    CameraScreen screen;
    auto bubble = screen.show();
    advanceClock(1.0);
    auto dimming = screen.root->subviews().at(1);

    screen.tapOK(*bubble);
    // Read right after the tap, while both fade-outs are running.
    double dimmingFade = runningAlphaFade(*dimming, 0.8, 0), bubbleFade = runningAlphaFade(*bubble, 1, 0);
    advanceClock(0.49);
    bool dimmedBeforeTheEnd = dimming->superview() != nullptr;
    TestClock::current()->advance(0.01); // the fade's end is due, nothing has run yet
    bool dimmingGone = false, targetTakesTouches = false;
    std::size_t bubblesAtTheEnd = 0;
    // Runs after the fade's completion and before the removal that completion posts.
    RunLoop::main().post([&] {
        dimmingGone = dimming->superview() == nullptr;
        targetTakesTouches = screen.shutter->isUserInteractionEnabled();
        bubblesAtTheEnd = bubblesIn(*screen.root).size();
    });
    pumpMainLoop();
    screen.tapShutter();
    // By now the loop has run the posted removal, so dropping the test's own reference must free
    // the bubble.
    std::weak_ptr<TooltipView> closedBubble = bubble;
    bubble.reset();

    EXPECT_TRUE(closedBubble.expired()) << "nothing keeps a closed bubble alive";
    EXPECT_EQ(dimmingFade, 0.5);
    EXPECT_EQ(bubbleFade, 0.5);
    EXPECT_TRUE(dimmedBeforeTheEnd);
    EXPECT_TRUE(dimmingGone);
    EXPECT_TRUE(targetTakesTouches);
    EXPECT_EQ(bubblesAtTheEnd, 1u);
    EXPECT_EQ(screen.root->subviews(), (Views{screen.preview, screen.shutter}));
    // The tap made after the loop ran is counted, so the target takes touches again.
    EXPECT_EQ(screen.shutterTaps->taps, 1);
}

TEST(UIViewExt, ASecondTapOnOKWhileTheBubbleFadesOutIsHarmless) {
    CameraScreen screen;
    auto bubble = screen.show();
    advanceClock(1.0);
    int closings = 0;
    // Wraps the bubble's own close action to count its calls while keeping what it does.
    bubble->setOnActionCallback([&closings, close = bubble->onActionCallback()] {
        ++closings;
        close();
    });
    screen.tapOK(*bubble);
    advanceClock(0.25);

    screen.tapOK(*bubble); // still half visible, so still tappable
    advanceClock(1.0);
    screen.tapShutter();

    // Both taps ran the close action, yet the end state is the same as after one: the dimming and
    // the bubble are gone and the shutter works.
    EXPECT_EQ(closings, 2);
    EXPECT_EQ(screen.root->subviews(), (Views{screen.preview, screen.shutter}));
    EXPECT_TRUE(screen.shutter->isUserInteractionEnabled());
    EXPECT_EQ(screen.shutterTaps->taps, 1);
}

TEST(UIViewExt, RemoveTooltipViewTakesOnlyTheHostsOwnBubblesOnALaterTurn) {
    auto host = UIView::make({0, 0, 390, 844});
    auto dimming = UIView::make({0, 0, 390, 844});
    auto container = UIView::make({0, 0, 390, 844});
    auto deeper = TooltipView::newInstance();
    auto first = TooltipView::newInstance(), second = TooltipView::newInstance();
    // The deeper bubble sits inside container, so it is not a direct subview of the host.
    for (const auto& view : Views{dimming, first, container, second}) {
        host->addSubview(view);
    }
    container->addSubview(deeper);

    removeTooltipView(*host);
    Views during = host->subviews();
    pumpMainLoop();
    Views after = host->subviews();
    removeTooltipView(*host); // none left: nothing changes
    pumpMainLoop();

    // The removal is posted, so nothing changes during the call. On the next turn only the host's
    // direct TooltipView subviews go, and the dimming view stays.
    EXPECT_EQ(during, (Views{dimming, first, container, second}));
    EXPECT_EQ(after, (Views{dimming, container}));
    EXPECT_EQ(host->subviews(), after);
    EXPECT_EQ(deeper->superview(), container);
}

TEST(UIViewExt, ASecondShowReplacesTheBubbleAndLeavesTheEarlierDimming) {
    CameraScreen screen;

    showTooltip(*screen.root, "first", TooltipDirection::down, screen.shutter);
    showTooltip(*screen.root, "second", TooltipDirection::down, screen.shutter);
    pumpMainLoop();

    auto views = screen.root->subviews();
    auto bubbles = bubblesIn(*screen.root);
    ASSERT_EQ(bubbles.size(), 1u);
    EXPECT_EQ(bubbles[0]->message(), "second");
    // Five subviews: the preview, two dimming views, the shutter and the one bubble. The first
    // bubble was replaced, but its dimming stayed.
    ASSERT_EQ(views.size(), 5u);
    EXPECT_EQ(views[3], screen.shutter);
    EXPECT_EQ(views[4], bubbles[0]);
}

TEST(UIViewExt, AHostGoneBeforeTheDisplayRunsShowsNothingAndLeavesTheTarget) {
    auto host = UIView::make({0, 0, 390, 844});
    auto target = UIView::make({160, 734, 70, 70});
    host->addSubview(target);
    std::weak_ptr<UIView> weakHost = host;

    showTooltip(*host, "Face the camera", TooltipDirection::down, target);
    // Only this pointer holds the host, so resetting it frees the host before the posted work
    // runs.
    host.reset();
    pumpMainLoop();

    EXPECT_TRUE(weakHost.expired());
    // The posted work neither kept the host alive nor turned off the target's touches.
    EXPECT_TRUE(target->isUserInteractionEnabled());
}

TEST(UIViewExt, AHostGoneWhenTheFadeOutEndsStillFreesTheTarget) {
    auto host = UIView::make({0, 0, 390, 844});
    auto target = UIView::make({160, 734, 70, 70});
    host->addSubview(target);
    showTooltip(*host, "Face the camera", TooltipDirection::down, target);
    pumpMainLoop();
    // Starts the fade-out through the bubble's OK action directly, without a tap.
    bubblesIn(*host).at(0)->nextButtonAction();

    host.reset();
    // At 0.5 the fade's end is due. The completion must still free the target, and no posted block
    // may be left behind.
    advanceClock(0.5);

    EXPECT_TRUE(target->isUserInteractionEnabled());
    EXPECT_EQ(RunLoop::main().pendingBlocks(), 0u);
}

TEST(UIViewExt, AddViewShadowSetsColourOpacityAndRadiusAndLeavesTheOffset) {
    struct Case {
        std::function<void(UIView&)> call;
        CGColor color;
        float opacity;
        CGFloat radius;
    };
    // The first case takes the defaults: grey, opacity 0.5, radius 3.
    const std::vector<Case> cases = {
        {[](UIView& v) { addViewShadow(v); }, UIColor::grayColor()->CGColor(), 0.5f, 3},
        {[](UIView& v) { addViewShadow(v, UIColor::colorWithRGBA(1, 0, 0), 0.9f, 8); },
         {1, 0, 0, 1},
         0.9f,
         8},
    };

    for (const Case& c : cases) {
        auto view = UIView::make({0, 0, 100, 50});
        // masksToBounds is on beforehand so the test sees the helper turn it off, since a layer
        // that clips hides its shadow; the preset offset must survive the call.
        view->layer()->setMasksToBounds(true);
        view->layer()->setShadowOffset({2, 4});

        c.call(*view);

        EXPECT_FALSE(view->layer()->masksToBounds());
        EXPECT_EQ(view->layer()->shadowColor(), c.color);
        EXPECT_EQ(view->layer()->shadowOpacity(), c.opacity);
        EXPECT_EQ(view->layer()->shadowRadius(), c.radius);
        EXPECT_EQ(view->layer()->shadowOffset(), (CGSize{2, 4}));
    }
}

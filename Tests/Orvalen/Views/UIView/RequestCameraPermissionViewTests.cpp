/*
 * Tests for the camera-permission panel: a picture, title, body text and an "Allow" button stacked
 * from the panel's own top. A `Screen` puts the panel over a white 390-point-wide window and reads
 * the four views by child order. The tests cover layout at two heights, tap delivery through a
 * delegate that is not kept alive by the panel, and the staggered in and out animations, timed
 * with `advanceClock` and read from presentation values. The last tests use a decoding coder, a
 * bundle without the picture, and a rendered PNG.
 */
#include "Orvalen/Helpers/UIHelper.hpp"
#include "Orvalen/Support/FreshProcess.hpp"
#include "Orvalen/Support/HostFonts.hpp"
#include "Orvalen/Views/UIView/RequestCameraPermissionView.hpp"
#include "Platform/UIKit/Support/PixelTesting.hpp"
#include "Support/TestClock.hpp"

#include <Foundation/Bundle.hpp>
#include <UIKit/Rendering/Renderer.hpp>
#include <UIKit/Testing/AnimationCenterTestApi.hpp>
#include <UIKit/Testing/NSLayoutConstraintTestApi.hpp>
#include <UIKit/Testing/UIViewPropertyAnimatorTestApi.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// Counts each allow-button report.
struct TapRecorder : RequestCameraPermissionViewDelegate {
    int taps = 0;
    void didTapAllowButton() override { ++taps; }
};

// The panel's four views, top to bottom, as it adds them.
struct Column {
    std::shared_ptr<UIImageView> image;
    std::shared_ptr<CHeaderUILabel> title;
    std::shared_ptr<CBodyUILabel> description;
    std::shared_ptr<CUIButton> button;

    // Depends on child order: picture, title, text, button. A wrong type casts to null, and fewer
    // than four children throw.
    explicit Column(const UIView& panel)
        : image(std::dynamic_pointer_cast<UIImageView>(panel.subviews().at(0))),
          title(std::dynamic_pointer_cast<CHeaderUILabel>(panel.subviews().at(1))),
          description(std::dynamic_pointer_cast<CBodyUILabel>(panel.subviews().at(2))),
          button(std::dynamic_pointer_cast<CUIButton>(panel.subviews().at(3))) {}
    std::vector<std::shared_ptr<UIView>> views() const { return {image, title, description, button}; }
};

// The screen's white root view as a phone window, the panel over all of it, as the
// screen controller lays it.
struct Screen {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<RequestCameraPermissionView> panel;
    std::shared_ptr<TapRecorder> delegate = std::make_shared<TapRecorder>();

    // 844 is a full phone height; 500 is used to show that the column does not shrink to fit.
    explicit Screen(CGFloat height = 844) {
        registerHostFonts();
        window = UIWindow::make({390, height}, 3);
        panel = RequestCameraPermissionView::make();
        window->setBackgroundColor(UIColor::whiteColor());
        window->setSafeAreaInsets({47, 0, 34, 0});
        window->addSubview(panel);
        // The panel sits at the window's origin, so frames in the panel's coordinates are also
        // window coordinates, which `tapAllow` relies on.
        panel->setFrame(window->bounds());
        panel->setDelegate(delegate);
        window->layoutIfNeeded();
    }
    Column column() const { return Column(*panel); }
    void tapAllow() {
        CGRect button = column().button->frame();
        // Taps the centre of the button.
        window->tap({button.midX(), button.midY()});
    }
};

double alphaOnScreen(const UIView& view) {
    auto value =
        detail::AnimationCenter::shared().presentationValue(&view, detail::AnimatableProperty::alpha);
    // With no fade running, the model alpha is used.
    return value ? std::get<double>(*value) : view.alpha();
}

CGFloat liftOnScreen(const UIView& view) {
    auto value =
        detail::AnimationCenter::shared().presentationValue(&view, detail::AnimatableProperty::transform);
    // Only the vertical translation is read; negative values are upward.
    return value ? std::get<CGAffineTransform>(*value).ty : view.transform().ty;
}
} // namespace

TEST(RequestCameraPermissionView, AlwaysStartsWithZeroSizeWhateverFrameItIsGiven) {
    registerHostFonts();

    // The frame passed in is ignored, so the panel still starts at zero size with its four
    // children.
    auto framed = UIView::make<RequestCameraPermissionView>(CGRect{10, 20, 300, 400});
    auto plain = RequestCameraPermissionView::make();

    EXPECT_EQ(framed->frame(), CGRectZero);
    EXPECT_EQ(plain->frame(), CGRectZero);
    EXPECT_EQ(framed->subviews().size(), 4u);
    EXPECT_EQ(framed->backgroundColor(), nullptr);
}

TEST(RequestCameraPermissionView, ShowsTheCameraPictureTitleTextAndAllowButton) {
    Screen screen;

    Column column = screen.column();

    ASSERT_TRUE(column.image && column.title && column.description && column.button);
    ASSERT_NE(column.image->image(), nullptr);
    EXPECT_EQ(column.image->contentMode(), UIViewContentMode::scaleAspectFit);
    EXPECT_FALSE(column.image->translatesAutoresizingMaskIntoConstraints());
    EXPECT_EQ(column.title->text(), "Camera Authorization");
    EXPECT_EQ(column.description->text(),
              "We would like to access the camera of your phone to be able to take your picture");
    // A line count of 0 lets the text wrap onto as many lines as it needs.
    EXPECT_EQ(column.description->numberOfLines(), 0);
    EXPECT_EQ(column.button->titleForState(UIControlStateNormal), "Allow");
    EXPECT_EQ(*column.button->backgroundColor(), *UIHelper::instance().mainColor);
    EXPECT_TRUE(column.button->isEnabled());
}

TEST(RequestCameraPermissionView, LaysItsColumnAgainstItsOwnEdgesNotTheSafeArea) {
    // A short panel lets the column run past its bottom edge: nothing ties them.
    for (CGFloat height : {844.0, 500.0}) {
        Screen screen(height);

        Column column = screen.column();

        // The 200-point picture is centred: (390 - 200) / 2 = 95, at 150 points from the top.
        EXPECT_EQ(column.image->frame(), (CGRect{95, 150, 200, 200})) << height;
        CGRect title = column.title->frame();
        EXPECT_EQ(title.origin, (CGPoint{50, 370})) << height;
        // 50-point margins on both sides: 390 - 2 * 50 = 290.
        EXPECT_EQ(title.size.width, 290) << height;
        EXPECT_GT(title.size.height, 0) << height;
        CGRect text = column.description->frame();
        EXPECT_EQ(text.origin, (CGPoint{50, title.maxY() + 20})) << height;
        EXPECT_EQ(text.size.width, 290) << height;
        EXPECT_GT(text.size.height, 2 * title.size.height) << height; // wraps
        // The 130-point button is centred, (390 - 130) / 2 = 130, 50 points below the text and 50
        // tall.
        EXPECT_EQ(column.button->frame(), (CGRect{130, text.maxY() + 50, 130, 50})) << height;
        for (const auto& view : screen.panel->subviews()) {
            for (const auto& constraint : view->constraints()) {
                EXPECT_FALSE(NSLayoutConstraintTestApi::isBroken(*constraint)) << height;
            }
        }
        for (const auto& constraint : screen.panel->constraints()) {
            EXPECT_FALSE(NSLayoutConstraintTestApi::isBroken(*constraint)) << height;
        }
    }
}

TEST(RequestCameraPermissionView, EveryAllowTapIsReportedOnceAlsoWhileFadingOut) {
    Screen screen;
    std::vector<int> reported;

    // Taps at 0 s, 0.2 s and 0.5 s after the fade-out starts; each must reach the delegate once.
    screen.tapAllow();
    reported.push_back(screen.delegate->taps);
    screen.panel->animateOutViews({});
    advanceClock(0.2); // the button waits for its turn
    screen.tapAllow();
    reported.push_back(screen.delegate->taps);
    advanceClock(0.3); // the button is fading
    // At 0.5 s the button is partway through its 0.15 s fade (it runs until 0.6 s).
    const double buttonAlpha = alphaOnScreen(*screen.column().button);
    screen.tapAllow();
    reported.push_back(screen.delegate->taps);

    EXPECT_EQ(reported, (std::vector<int>{1, 2, 3}));
    EXPECT_GT(buttonAlpha, 0.1);
    EXPECT_LT(buttonAlpha, 0.9);
}

TEST(RequestCameraPermissionView, TapsWithoutALiveDelegateAreDropped) {
    Screen screen;
    // A tap with no delegate is dropped and is not reported to a delegate set later.
    screen.panel->setDelegate(nullptr);
    screen.tapAllow();
    screen.panel->setDelegate(screen.delegate);
    const int rememberedTaps = screen.delegate->taps;
    std::weak_ptr<TapRecorder> weak = screen.delegate;

    // The panel does not keep the delegate alive: once the recorder is dropped, the next tap is
    // lost and `delegate()` reads null.
    screen.delegate.reset();
    screen.tapAllow();

    EXPECT_EQ(rememberedTaps, 0);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(screen.panel->delegate(), nullptr);
}

TEST(RequestCameraPermissionView, AnimateInHidesAllFourThenDropsThemInOneAfterAnother) {
    Screen screen;
    auto views = screen.column().views();

    // Every view is set invisible at once, before any animation has advanced.
    screen.panel->animateInViews();
    std::vector<double> alphasAtOnce;
    for (const auto& view : views) {
        alphasAtOnce.push_back(alphaOnScreen(*view));
    }
    // Halfway through each view's 0.15 s: the ones before it are in, the ones after it
    // still out of sight.
    std::vector<std::vector<double>> alphas, lifts;
    double now = 0;
    for (int step = 0; step < 4; ++step) {
        // Samples at 0.075, 0.225, 0.375 and 0.525 s, the midpoints of the four 0.15 s turns.
        const double half = 0.15 * step + 0.075;
        advanceClock(half - now);
        now = half;
        alphas.emplace_back();
        lifts.emplace_back();
        for (const auto& view : views) {
            alphas.back().push_back(alphaOnScreen(*view));
            lifts.back().push_back(liftOnScreen(*view));
        }
    }
    // 4 * 0.15 = 0.6 s, which is when the last view's turn ends.
    advanceClock(0.6 - now);

    EXPECT_EQ(alphasAtOnce, (std::vector<double>{0, 0, 0, 0}));
    for (int step = 0; step < 4; ++step) {
        for (int i = 0; i < 4; ++i) {
            // Example at step 2 (0.375 s): views 0 and 1 are in (1, 0), view 2 is halfway (0.5,
            // -10), and view 3 is still out (0, -20).
            const double alpha = i < step ? 1 : i == step ? 0.5 : 0;
            const double lift = i < step ? 0 : i == step ? -10 : -20;
            EXPECT_NEAR(alphas[step][i], alpha, 1e-9) << "view " << i << " at step " << step;
            EXPECT_NEAR(lifts[step][i], lift, 1e-9) << "view " << i << " at step " << step;
        }
    }
    for (const auto& view : views) {
        EXPECT_EQ(alphaOnScreen(*view), 1);
        EXPECT_TRUE(view->transform().isIdentity());
    }
    EXPECT_TRUE(UIViewPropertyAnimatorTestApi::runningAnimators().empty());
}

TEST(RequestCameraPermissionView, AnimateOutLiftsAndFadesEachViewAndCallsTheHandlerOnceAtTheEnd) {
    Screen screen;
    int handled = 0;

    screen.panel->animateOutViews([&] { ++handled; });
    // Taken straight after the call, while all four animators exist.
    const auto animators = UIViewPropertyAnimatorTestApi::runningAnimators();
    // The last turn ends at 0.6 s, so the handler has not run at 0.59 s and has run by 0.61 s.
    advanceClock(0.59);
    const int handledBeforeTheEnd = handled;
    advanceClock(0.02);
    const int handledAtTheEnd = handled;
    advanceClock(1.0);

    ASSERT_EQ(animators.size(), 4u);
    for (const auto& animator : animators) {
        EXPECT_EQ(animator->duration(), 0.15);
        EXPECT_EQ(animator->curve(), UIViewAnimationCurve::easeInOut);
    }
    EXPECT_EQ(handledBeforeTheEnd, 0);
    EXPECT_EQ(handledAtTheEnd, 1);
    EXPECT_EQ(handled, 1);
    for (const auto& view : screen.column().views()) {
        EXPECT_EQ(alphaOnScreen(*view), 0);
        // Views end faded out and raised 20 points.
        EXPECT_EQ(view->transform(), CGAffineTransformMakeTranslation(0, -20));
    }
}

TEST(RequestCameraPermissionView, HandlerRunsWhereverTheButtonsAnimationEnds) {
    for (auto position :
         {UIViewAnimatingPosition::current, UIViewAnimatingPosition::start, UIViewAnimatingPosition::end}) {
        TestClock::install();
        Screen screen;
        int handled = 0;
        screen.panel->animateOutViews([&] { ++handled; });
        advanceClock(0.5);
        // The last running animator, taken here as the button's.
        auto button = UIViewPropertyAnimatorTestApi::runningAnimators().back();

        // Stopped without finishing, then finished at each position in turn; the handler must run
        // once for each.
        button->stopAnimation(false);
        button->finishAnimation(position);
        advanceClock(1.0);

        EXPECT_EQ(handled, 1) << int(position);
    }
}

TEST(RequestCameraPermissionView, DecodingInitialiserSetsUpOnlyWhenDecodingSucceeds) {
    registerHostFonts();
    NSCoder decoding = NSCoder::decoding({0, 0, 390, 844});
    NSCoder failing = NSCoder::failing();

    auto decoded = UIView::makeWithCoder<RequestCameraPermissionView>(decoding);
    auto failed = UIView::makeWithCoder<RequestCameraPermissionView>(failing);

    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->subviews().size(), 4u);
    // A coder that fails decoding yields no panel.
    EXPECT_EQ(failed, nullptr);
}

TEST(RequestCameraPermissionView, WithoutTheCameraPictureKeepsItsPlaceEmpty) {
    // A separate process, so that changing the bundle path cannot affect other tests.
    inFreshProcess([] {
        namespace fs = std::filesystem;
        fs::path dir = fs::path(testing::TempDir()) / ("orvalen-no-camera-" + std::to_string(getpid())) /
                       "Orvalen.bundle";
        fs::create_directories(dir);
        for (const auto& entry : fs::directory_iterator(ORVALEN_BUNDLE_DIR)) {
            // Copies every file whose name does not start with "camera_icon".
            if (entry.path().filename().string().rfind("camera_icon", 0) != 0) {
                fs::copy(entry.path(), dir / entry.path().filename());
            }
        }
        Bundle::setLibraryBundlePath("Orvalen.bundle", dir.string());
        TestClock::install();

        Screen screen;

        Column column = screen.column();
        EXPECT_EQ(column.image->image(), nullptr);
        // The picture keeps its 200 x 200 place, so the title still starts at 370.
        EXPECT_EQ(column.image->frame(), (CGRect{95, 150, 200, 200}));
        EXPECT_EQ(column.title->frame().origin.y, 370);
        fs::remove_all(dir.parent_path());
    });
}

TEST(RequestCameraPermissionView, RendersThePanelAtRest) {
    Screen screen;

    auto image = Renderer::render(*screen.window);
    std::string error;
    ASSERT_TRUE(image->writePNG(snapshotPath("permission-panel.png"), &error)) << error;

    // 390 points * 3 = 1170 pixels.
    ASSERT_EQ(image->width(), 1170u);
    Column column = screen.column();
    CGRect button = column.button->frame();
    // The button's fill beside its title, and the white screen beside the column.
    EXPECT_TRUE(pixelNear(*image, std::size_t(3 * (button.minX() + 8)), std::size_t(3 * button.midY()),
                          rgba(65, 100, 236), 1));
    // Point (20, 400) is inside the 50-point margin, so it shows the white window.
    EXPECT_TRUE(pixelNear(*image, 3 * 20, 3 * 400, rgba(255, 255, 255)));
}

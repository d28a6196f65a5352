/*
 * Tests for the missing-face panel: an icon above a one-line warning label, laid out from the
 * panel's safe-area top and centred on its midline. One group checks the children's content and
 * frames for several panel frames. Another samples the icon's presented offset over time: a 1 s
 * rise, a short hold, then an endless bob. Others check that the rise holds the panel alive only
 * while it runs, that the decoding initialiser builds the same panel, and that a bundle without
 * the face icon keeps the layout.
 */
#include "Orvalen/Support/FreshProcess.hpp"
#include "Orvalen/Support/HostFonts.hpp"
#include "Orvalen/Views/UIView/MissingFaceView.hpp"
#include "Support/TestClock.hpp"

#include <Foundation/Bundle.hpp>
#include <UIKit/Testing/AnimationCenterTestApi.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// The panel's two children, as it adds them.
std::shared_ptr<CHeaderUILabel> labelOf(const MissingFaceView& panel) {
    // Depends on the label being child 0 and the icon child 1; a wrong type gives null, and fewer
    // children throw.
    return std::dynamic_pointer_cast<CHeaderUILabel>(panel.subviews().at(0));
}
std::shared_ptr<UIImageView> iconOf(const MissingFaceView& panel) {
    return std::dynamic_pointer_cast<UIImageView>(panel.subviews().at(1));
}

// A phone screen with a 47-point unsafe top, and the panel in it placed by `frame`.
struct Screen {
    std::shared_ptr<UIWindow> window = UIWindow::make({390, 844}, 3);
    std::shared_ptr<MissingFaceView> panel = MissingFaceView::make();

    explicit Screen(const CGRect& frame = {195, 100, 0, 0}) {
        window->setSafeAreaInsets({47, 0, 34, 0});
        // The panel starts with this off, so it is turned on here to let `setFrame` place it
        // directly.
        panel->setTranslatesAutoresizingMaskIntoConstraints(true);
        panel->setFrame(frame);
        window->addSubview(panel);
        window->layoutIfNeeded();
        // The icon's laid-out y is recorded after layout, as the base for `iconDrop`.
        laidOutIconY = iconOf(*panel)->frame().origin.y;
    }
    // How far below its laid-out place the icon is shown now.
    CGFloat iconDrop() const {
        auto icon = iconOf(*panel);
        auto value = detail::AnimationCenter::shared().presentationValue(icon.get(),
                                                                         detail::AnimatableProperty::frame);
        // With no animation running, the model frame is used, so the drop is 0 unless the icon has
        // been moved.
        CGFloat shown = value ? std::get<CGRect>(*value).origin.y : icon->frame().origin.y;
        return shown - laidOutIconY;
    }
    CGFloat laidOutIconY = 0;
};
} // namespace

TEST(MissingFaceView, ShowsAWhiteTemplateIconAboveTheWhiteOneLineWarning) {
    registerHostFonts();

    auto panel = MissingFaceView::make();

    ASSERT_EQ(panel->subviews().size(), 2u);
    auto label = labelOf(*panel);
    auto icon = iconOf(*panel);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(panel->translatesAutoresizingMaskIntoConstraints());
    EXPECT_EQ(panel->backgroundColor(), nullptr);
    EXPECT_FALSE(panel->clipsToBounds());
    EXPECT_EQ(label->text(), "Missing a human face");
    EXPECT_EQ(*label->textColor(), *UIColor::whiteColor());
    EXPECT_EQ(label->numberOfLines(), 1);
    EXPECT_EQ(label->font()->fontName(), "JosefinSans-SemiBold");
    ASSERT_NE(icon->image(), nullptr);
    EXPECT_EQ(icon->image()->renderingMode(), UIImageRenderingMode::alwaysTemplate);
    EXPECT_EQ(*icon->tintColor(), *UIColor::whiteColor());
    EXPECT_EQ(icon->contentMode(), UIViewContentMode::scaleAspectFit);
    EXPECT_FALSE(icon->translatesAutoresizingMaskIntoConstraints());
}

TEST(MissingFaceView, ChildrenHangFromTheTopEdgeAndCentreWhateverThePanelsSize) {
    registerHostFonts();
    struct Case {
        const char* name;
        CGRect frame;
        // The icon is 30 points below the safe-area top. A panel whose top is at 0, under the
        // 47-point unsafe area, therefore puts it at 47 + 30 = 77.
        CGFloat iconTop; // in the panel
    };
    const std::vector<Case> cases = {
        {"zero size, inside the safe area", {195, 100, 0, 0}, 30},
        {"zero size, at the safe-area top", {195, 47, 0, 0}, 30},
        {"wide, under the unsafe top", {0, 0, 390, 300}, 47 + 30},
    };
    for (const Case& c : cases) {
        Screen screen(c.frame);

        auto icon = iconOf(*screen.panel)->frame();
        auto label = labelOf(*screen.panel)->frame();

        const CGFloat centre = c.frame.size.width / 2;
        // The icon is 60 x 60 and centred, so a zero-width panel puts it at x -30.
        EXPECT_EQ(icon, (CGRect{centre - 30, c.iconTop, 60, 60})) << c.name;
        // The label is 70 points below the icon's top (60 for the icon plus a 10-point gap) and 30
        // points tall.
        EXPECT_EQ(label.origin.y, c.iconTop + 70) << c.name;
        EXPECT_EQ(label.size.height, 30) << c.name;
        EXPECT_NEAR(label.midX(), centre, 1e-9) << c.name;
        EXPECT_GT(label.size.width, 100) << c.name;
    }
}

TEST(MissingFaceView, LongerTextWidensTheLabelEquallyAboutTheCentreOnOneLine) {
    registerHostFonts();
    Screen screen;
    auto label = labelOf(*screen.panel);
    const CGFloat before = label->frame().size.width;

    label->setText(label->text() + ", and a much longer line of warning text");
    screen.window->layoutIfNeeded();

    EXPECT_GT(label->frame().size.width, before + 100);
    // The panel is zero-width, so its centre in its own coordinates is x 0, and the label widens
    // equally on both sides.
    EXPECT_NEAR(label->frame().midX(), 0, 1e-9);
    EXPECT_EQ(label->frame().size.height, 30);
    EXPECT_EQ(label->numberOfLines(), 1);
}

TEST(MissingFaceView, IconRisesThenPausesThenBobsForever) {
    registerHostFonts();
    // Seconds from construction, and how far below its place the icon shows then.
    const std::vector<std::pair<double, CGFloat>> timeline = {
        {0, 20},    {0.5, 10}, {1.0, 0},   {1.25, 0}, {1.75, 10}, {2.25, 20},
        {2.75, 10}, {3.25, 0}, {4.25, 20}, {5.25, 0}, {8.25, 20},
    };
    Screen screen;

    std::vector<CGFloat> drops;
    double now = 0;
    for (const auto& [time, drop] : timeline) {
        // The clock only moves forward, so each step advances by the gap since the last sample.
        advanceClock(time - now);
        now = time;
        drops.push_back(screen.iconDrop());
    }

    for (std::size_t i = 0; i < timeline.size(); ++i) {
        EXPECT_NEAR(drops[i], timeline[i].second, 1e-9) << "at " << timeline[i].first << " s";
    }
    auto running = AnimationCenterTestApi::runningAnimations(iconOf(*screen.panel).get());
    ASSERT_EQ(running.size(), 1u);
    EXPECT_TRUE(running[0].keyframes);
    // By 8.25 s only the bob remains, a 1 s keyframe animation that started at 1.25 s.
    EXPECT_EQ(running[0].options, 24u);
    EXPECT_EQ(running[0].duration, 1.0);
    EXPECT_DOUBLE_EQ(running[0].start, 1.25);
    EXPECT_TRUE(labelOf(*screen.panel)->frame().origin.y > 0);
    // Only the icon moves; the label stays still.
    EXPECT_TRUE(AnimationCenterTestApi::runningAnimations(labelOf(*screen.panel).get()).empty());
}

TEST(MissingFaceView, SecondStageStartsHoweverTheFirstOneEnded) {
    registerHostFonts();
    for (bool cutShort : {false, true}) {
        // A fresh clock for each run, so both start at time zero.
        TestClock::install();
        auto panel = MissingFaceView::make();
        auto icon = iconOf(*panel);
        auto first = AnimationCenterTestApi::runningAnimations(icon.get());
        ASSERT_EQ(first.size(), 1u);
        if (cutShort) {
            // Ends the rise early, before its 1 s are up.
            AnimationCenterTestApi::finishUnfinished(first[0].id);
        }

        // One full rise duration, after which the bob must have replaced the rise in either run.
        advanceClock(1.0);

        EXPECT_EQ(first[0].duration, 1.0);
        EXPECT_EQ(first[0].options, 0u);
        EXPECT_FALSE(first[0].keyframes);
        auto second = AnimationCenterTestApi::runningAnimations(icon.get());
        ASSERT_EQ(second.size(), 1u) << "cut short: " << cutShort;
        EXPECT_TRUE(second[0].keyframes) << "cut short: " << cutShort;
    }
}

TEST(MissingFaceView, FirstStageHoldsThePanelOnlyUntilItEnds) {
    registerHostFonts();
    std::weak_ptr<MissingFaceView> weak;
    {
        // Dropped at the end of the block, so the panel lives on only through its animation.
        auto panel = MissingFaceView::make();
        weak = panel;
    }

    const bool aliveDuringTheRise = !weak.expired();
    // The rise lasts 1 s; after it the panel is released, so the endless bob does not keep it
    // alive.
    advanceClock(1.0);

    EXPECT_TRUE(aliveDuringTheRise);
    EXPECT_TRUE(weak.expired());
}

TEST(MissingFaceView, DecodingInitialiserBuildsTheSamePanelOnlyWhenDecodingSucceeds) {
    registerHostFonts();
    NSCoder decoding = NSCoder::decoding({10, 20, 0, 0});
    NSCoder failing = NSCoder::failing();

    auto decoded = UIView::makeWithCoder<MissingFaceView>(decoding);
    auto failed = UIView::makeWithCoder<MissingFaceView>(failing);

    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->subviews().size(), 2u);
    EXPECT_FALSE(decoded->translatesAutoresizingMaskIntoConstraints());
    EXPECT_EQ(AnimationCenterTestApi::runningAnimations(iconOf(*decoded).get()).size(), 1u);
    // A coder that fails decoding yields no panel at all.
    EXPECT_EQ(failed, nullptr);
}

TEST(MissingFaceView, WithoutTheFaceIconKeepsItsPlaceAndItsBob) {
    registerHostFonts();
    // Runs in a separate process, so that changing the bundle path cannot affect other tests.
    inFreshProcess([] {
        namespace fs = std::filesystem;
        fs::path dir =
            fs::path(testing::TempDir()) / ("orvalen-no-face-" + std::to_string(getpid())) / "Orvalen.bundle";
        fs::create_directories(dir);
        for (const auto& entry : fs::directory_iterator(ORVALEN_BUNDLE_DIR)) {
            // `rfind(prefix, 0) != 0` keeps every file whose name does not start with "ic_face".
            if (entry.path().filename().string().rfind("ic_face", 0) != 0) {
                fs::copy(entry.path(), dir / entry.path().filename());
            }
        }
        Bundle::setLibraryBundlePath("Orvalen.bundle", dir.string());
        TestClock::install();

        Screen screen;

        auto icon = iconOf(*screen.panel);
        EXPECT_EQ(icon->image(), nullptr);
        // With no image, the icon keeps its constraint size and the usual 30-point top.
        EXPECT_EQ(icon->frame(), (CGRect{-30, 30, 60, 60}));
        // The label is 30 + 70 = 100, as with the icon present.
        EXPECT_EQ(labelOf(*screen.panel)->frame().origin.y, 100);
        // At time zero the rise has just started, so the icon is drawn 20 points low.
        EXPECT_NEAR(screen.iconDrop(), 20, 1e-9);
        fs::remove_all(dir.parent_path());
    });
}

/*
 * Checks the tooltip bubble. It covers what newInstance builds (size, arrows, body, label, OK
 * button), that the plain initialisers build nothing, how its constraints resolve when it is laid
 * out alone, how a message is set, the OK button's path to the callback, and the one-second
 * fade-in. Helpers find the OK button and the label by their place in the body, and a size
 * constraint by its item and attribute. BubbleScreen pins a bubble inside a window so taps can
 * land on it.
 */
#include "Orvalen/Views/Tooltips/TooltipView.hpp"

#include "Orvalen/Helpers/UIHelper.hpp"
#include "Orvalen/Support/HostFonts.hpp"
#include "Support/TestClock.hpp"

#include <UIKit/Testing/AnimationCenterTestApi.hpp>
#include <UIKit/Testing/NSLayoutConstraintTestApi.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// The theme's fonts are looked up once per process: every test has them.
class TooltipViewTest : public testing::Test {
protected:
    // Registration is asserted, so a missing font file is a fatal failure in SetUp and the test
    // body does not run.
    void SetUp() override { registerHostFonts(); }
};

// The body holds the OK button, then the message label.
std::shared_ptr<UIButton> okButton(const TooltipView& tooltip) {
    // at throws std::out_of_range if the body has fewer subviews; the cast gives null if that
    // place holds something other than a button.
    return std::dynamic_pointer_cast<UIButton>(tooltip.contentView()->subviews().at(0));
}

std::shared_ptr<UILabel> messageLabel(const TooltipView& tooltip) {
    // Same lookup, second place; null if that place holds no label.
    return std::dynamic_pointer_cast<UILabel>(tooltip.contentView()->subviews().at(1));
}

// The constraint on `item` alone (no second item) for `attribute`, among those
// installed on `owner`.
std::shared_ptr<NSLayoutConstraint> sizeConstraint(const UIView& owner, const UIView* item,
                                                   NSLayoutAttribute attribute) {
    // Only constraints installed on `owner` are searched, and the first match wins; the result is
    // null if none match, which callers assert against before use.
    for (const auto& c : owner.constraints()) {
        // Comparing raw pointers lets a caller pass the owner itself as `item`, as the bubble's
        // width and height checks do.
        if (c->firstItem().get() == item && c->firstAttribute() == attribute && !c->secondItem()) {
            return c;
        }
    }
    return nullptr;
}

// A bubble placed by constraints at (20, 20) in a window.
struct BubbleScreen {
    std::shared_ptr<UIWindow> window = UIWindow::make({390, 300});
    std::shared_ptr<TooltipView> tooltip = TooltipView::newInstance();

    BubbleScreen() {
        window->addSubview(tooltip);
        // Only leading and top are pinned; the bubble's size comes from its own constraints.
        NSLayoutConstraint::activateConstraints({
            tooltip->leadingAnchor().constraintEqualToAnchor(window->leadingAnchor(), 20),
            tooltip->topAnchor().constraintEqualToAnchor(window->topAnchor(), 20),
        });
        // These gtest internals capture stderr around the first layout, so the conflict report
        // stays out of the test log; the captured text is thrown away.
        testing::internal::CaptureStderr(); // the bubble's known vertical conflict
        window->layoutIfNeeded();
        testing::internal::GetCapturedStderr();
    }
    // A null view means window coordinates; {5, 10} lies inside the button's 20-point height.
    void tapOK() { window->tap(okButton(*tooltip)->convertPointToView({5, 10}, nullptr)); }
};
} // namespace

TEST_F(TooltipViewTest, NewInstanceIsACompleteVisibleBubbleInNoViewTree) {
    const auto& secondary = *UIHelper::instance().secondaryColor;

    auto tooltip = TooltipView::newInstance();

    EXPECT_EQ(tooltip->superview(), nullptr);
    EXPECT_FALSE(tooltip->translatesAutoresizingMaskIntoConstraints());
    EXPECT_EQ(tooltip->alpha(), 1);
    EXPECT_EQ(tooltip->backgroundColor(), nullptr);
    auto width = sizeConstraint(*tooltip, tooltip.get(), NSLayoutAttribute::width);
    auto height = sizeConstraint(*tooltip, tooltip.get(), NSLayoutAttribute::height);
    ASSERT_NE(width, nullptr);
    ASSERT_NE(height, nullptr);
    // The size is set on the bubble itself: 320 wide and 181 high.
    EXPECT_EQ(width->constant(), 320);
    EXPECT_EQ(height->constant(), 181);
    // Back to front: the arrows, then the body over their bases.
    auto right = tooltip->rightIndicatorView(), down = tooltip->bottomIndicatorView();
    EXPECT_EQ(tooltip->subviews(),
              (std::vector<std::shared_ptr<UIView>>{right, down, tooltip->contentView()}));
    EXPECT_EQ(right->direction(), TooltipDirection::right);
    EXPECT_EQ(down->direction(), TooltipDirection::down);
    for (const auto& arrow : {right, down}) {
        EXPECT_FALSE(arrow->isHidden());
        EXPECT_EQ(*arrow->color(), secondary);
    }
    EXPECT_EQ(right->backgroundColor(), nullptr);
    EXPECT_EQ(*down->backgroundColor(), *UIColor::clearColor());
    EXPECT_EQ(*tooltip->contentView()->backgroundColor(), secondary);
    EXPECT_EQ(tooltip->contentView()->layer()->cornerRadius(), 15);
    EXPECT_EQ(messageLabel(*tooltip)->text(), "");
    EXPECT_EQ(*messageLabel(*tooltip)->textColor(), *UIColor::whiteColor());
    EXPECT_EQ(messageLabel(*tooltip)->numberOfLines(), 0);
}

TEST_F(TooltipViewTest, OKButtonIsAFixedTextOnTheMainColour) {
    auto tooltip = TooltipView::newInstance();

    auto button = okButton(*tooltip);

    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "OK");
    EXPECT_EQ(*button->titleColorForState(UIControlStateNormal), *UIColor::whiteColor());
    EXPECT_EQ(*button->backgroundColor(), *UIHelper::instance().mainColor);
    // This name matches only if the registered JosefinSans face was found, which is why the
    // fixture registers fonts first.
    EXPECT_EQ(button->titleLabel()->font()->fontName(), "JosefinSans-SemiBold");
    EXPECT_EQ(button->titleLabel()->font()->pointSize(), 14);
    EXPECT_EQ(button->layer()->cornerRadius(), 4);
    EXPECT_EQ(button->contentEdgeInsets(), (UIEdgeInsets{0, 16, 0, 16}));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(button->isUserInteractionEnabled());
}

TEST_F(TooltipViewTest, TheInitialisersBuildNoBubble) {
    NSCoder decoding = NSCoder::decoding({0, 0, 320, 181});
    NSCoder failing = NSCoder::failing();
    auto framed = UIView::make<TooltipView>({0, 0, 320, 181});
    auto decoded = UIView::makeWithCoder<TooltipView>(decoding);

    // A failing coder gives no bubble at all; the frame and decoding initialisers each give an
    // empty view with no constraints, callback or message.
    auto failed = UIView::makeWithCoder<TooltipView>(failing);

    EXPECT_EQ(failed, nullptr);
    ASSERT_NE(decoded, nullptr);
    for (const auto& tooltip : {framed, decoded}) {
        EXPECT_TRUE(tooltip->subviews().empty());
        EXPECT_TRUE(tooltip->constraints().empty());
        EXPECT_FALSE(tooltip->onActionCallback());
        EXPECT_EQ(tooltip->message(), "");
        // Arrows made on their first read, not set up.
        for (const auto& arrow : {tooltip->rightIndicatorView(), tooltip->bottomIndicatorView()}) {
            // Lazily made arrows keep their defaults, white and pointing down, unlike
            // newInstance's secondary-coloured right and down pair.
            EXPECT_EQ(*arrow->color(), *UIColor::whiteColor());
            EXPECT_EQ(arrow->direction(), TooltipDirection::down);
        }
    }
}

TEST_F(TooltipViewTest, LaidOutAloneItTakesItsOwnSizeAndGivesUpTheBodysHeight) {
    auto tooltip = TooltipView::newInstance();
    auto body = tooltip->contentView();
    auto bodyHeight = sizeConstraint(*body, body.get(), NSLayoutAttribute::height);
    ASSERT_NE(bodyHeight, nullptr);

    // Two layout passes inside one capture; the log checks below show the conflict is reported
    // only once.
    testing::internal::CaptureStderr();
    tooltip->layoutIfNeeded();
    tooltip->setNeedsLayout();
    tooltip->layoutIfNeeded();
    std::string log = testing::internal::GetCapturedStderr();

    // The bubble keeps its 320 by 181 size, and the body's own height constraint is the one
    // broken.
    EXPECT_EQ(tooltip->frame().size, (CGSize{320, 181}));
    EXPECT_TRUE(NSLayoutConstraintTestApi::isBroken(*bodyHeight));
    // The body is 12 points smaller than the bubble in each direction, at 308 by 169.
    EXPECT_EQ(body->frame(), (CGRect{0, 0, 308, 169}));
    // The label is inset 10 points: 308 - 20 = 288 wide. The button starts at 10 + 119 + 10 = 139,
    // is 20 high, and ends at 159, 10 points above the body's bottom at 169.
    EXPECT_EQ(messageLabel(*tooltip)->frame(), (CGRect{10, 10, 288, 119}));
    EXPECT_EQ(okButton(*tooltip)->frame().minY(), 139);
    EXPECT_EQ(okButton(*tooltip)->frame().maxY(), 159);
    // One report, in the platform's words, naming the body's height as the one given up.
    EXPECT_EQ(log.find("Unable to simultaneously satisfy constraints."), 0u) << log;
    // The search from index 1 finds nothing, so the phrase appears exactly once, at the start.
    EXPECT_EQ(log.find("Unable to", 1), std::string::npos) << log;
    EXPECT_NE(log.find("Will attempt to recover by breaking constraint \n" + bodyHeight->description()),
              std::string::npos)
        << log;
}

TEST_F(TooltipViewTest, EveryMessageAssignmentRewritesTheLabel) {
    auto tooltip = TooltipView::newInstance();
    auto label = messageLabel(*tooltip);
    std::string before = tooltip->message();

    tooltip->setMessage("Face the camera");
    std::string first = label->text();
    label->setText("changed behind its back");
    // The same text is written to the label again, so a direct change to the label is overwritten.
    tooltip->setMessage("Face the camera");

    EXPECT_EQ(before, "");
    EXPECT_EQ(first, "Face the camera");
    EXPECT_EQ(label->text(), "Face the camera");
    EXPECT_EQ(tooltip->message(), "Face the camera");
}

TEST_F(TooltipViewTest, OKHasNoTargetAndReachesTheBubbleAlongTheResponderChain) {
    BubbleScreen screen;
    auto button = okButton(*screen.tooltip);

    // targetForAction walks the responder chain from the button, and the bubble is the first
    // responder there to handle nextButtonAction.
    auto responder = button->targetForAction("nextButtonAction");

    EXPECT_TRUE(button->hasActionsForControlEvents(UIControlEventTouchUpInside));
    EXPECT_EQ(responder, screen.tooltip);
}

TEST_F(TooltipViewTest, EachTapOnOKRunsTheCallbackOnceAndTheBubbleStays) {
    BubbleScreen screen;
    screen.tapOK(); // no callback yet: nothing happens
    int runs = 0;
    screen.tooltip->setOnActionCallback([&] { ++runs; });

    screen.tapOK();
    screen.tapOK();
    // The pump lets any posted work run before the test checks that the bubble stayed.
    pumpMainLoop();

    EXPECT_EQ(runs, 2);
    EXPECT_EQ(screen.tooltip->superview(), screen.window);
    EXPECT_EQ(screen.tooltip->alpha(), 1);
    EXPECT_FALSE(screen.tooltip->isHidden());
}

TEST_F(TooltipViewTest, ShowFadesInFromTransparentOverOneSecondAlsoWhenAlreadyVisible) {
    for (bool startsHidden : {false, true}) {
        BubbleScreen screen;
        screen.tooltip->setHidden(startsHidden);

        screen.tooltip->show();
        // The alpha value is 1 as soon as show returns; the running animation goes from 0 to 1
        // over one second with no options, whether or not the bubble started hidden.
        auto fades = AnimationCenterTestApi::runningAnimations(screen.tooltip.get());

        EXPECT_FALSE(screen.tooltip->isHidden());
        EXPECT_EQ(screen.tooltip->alpha(), 1);
        ASSERT_EQ(fades.size(), 1u);
        EXPECT_EQ(fades[0].property, detail::AnimatableProperty::alpha);
        EXPECT_EQ(std::get<CGFloat>(fades[0].from), 0);
        EXPECT_EQ(std::get<CGFloat>(fades[0].to), 1);
        EXPECT_EQ(fades[0].duration, 1.0);
        EXPECT_EQ(fades[0].options, 0u);
    }
}

TEST_F(TooltipViewTest, FadeInRunsItsCompletionOnceWhenTheSecondEndsAlsoWhenInterrupted) {
    for (bool interrupted : {false, true}) {
        BubbleScreen screen;
        int completions = 0;

        screen.tooltip->fadeIn([&] { ++completions; });
        if (interrupted) {
            // Removing the animation does not end it early; the completion still waits for the
            // full second.
            AnimationCenterTestApi::removeAllAnimations(screen.tooltip.get());
        }
        // 0.999 then 0.001 straddle the one-second end, and the extra 5 seconds show the
        // completion does not run again.
        advanceClock(0.999);
        int early = completions;
        advanceClock(0.001);
        advanceClock(5);

        EXPECT_EQ(early, 0) << "interrupted: " << interrupted;
        EXPECT_EQ(completions, 1) << "interrupted: " << interrupted;
    }
}

/*
 * Checks the layout engine that turns activated constraints into view frames. Constraints take
 * effect only during a layout pass such as window->layoutIfNeeded(), so each test activates
 * constraints, runs a pass, then compares frames, stderr output or counters read through the test
 * APIs. Views built by constrainedView start at CGRectZero and get their place from constraints
 * alone, while views made with a frame keep it. Tests also cover how conflicts are reported and
 * broken, activation refused across separate trees, safe-area guides, intrinsic sizes,
 * layoutSubviews hooks, removal from the tree, and layout inside animations, whose clock
 * advanceClock moves.
 */
#include "Support/TestClock.hpp"

#include <UIKit/Animation/AnimationCenter.hpp>
#include <UIKit/Testing/NSLayoutConstraintTestApi.hpp>
#include <UIKit/Testing/UIViewTestApi.hpp>
#include <UIKit/UILayoutGuide.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <vector>

namespace {
// Makes a view that ignores its autoresizing mask and adds it to parent, so only constraints place
// it and its frame stays zero until a layout pass.
std::shared_ptr<UIView> constrainedView(const std::shared_ptr<UIView>& parent) {
    auto view = UIView::make();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent->addSubview(view);
    return view;
}

// Follows its bounds in layoutSubviews, as a circular button does.
class RoundView : public UIView {
public:
    // Runs on every layout pass, so the radius follows each new height: 60 gives 30, 40 gives 20.
    void layoutSubviews() override {
        UIView::layoutSubviews();
        layer()->setCornerRadius(bounds().size.height / 2);
    }
};

// Reports `size` as its intrinsic content size, 40 x 20 unless a test changes it; after a change
// the test calls invalidateIntrinsicContentSize so the next pass reads the new value.
class SizedView : public UIView {
public:
    CGSize size{40, 20};
    CGSize intrinsicContentSize() const override { return size; }
};
} // namespace

TEST(NSLayoutConstraint, AnchorsPlaceViewsAtTheNextLayoutPass) {
    auto window = UIWindow::make({300, 600});
    auto box = constrainedView(window);
    auto left = constrainedView(window);
    NSLayoutConstraint::activateConstraints({
        box->centerXAnchor().constraintEqualToAnchor(window->centerXAnchor()),
        box->bottomAnchor().constraintEqualToAnchor(window->bottomAnchor(), -40),
        box->widthAnchor().constraintEqualToConstant(70),
        box->heightAnchor().constraintEqualToConstant(70),
        left->leadingAnchor().constraintEqualToAnchor(window->leadingAnchor(), 20),
        left->trailingAnchor().constraintEqualToAnchor(box->leftAnchor(), -10),
        left->centerYAnchor().constraintEqualToAnchor(box->centerYAnchor()),
        left->heightAnchor().constraintEqualToAnchor(box->heightAnchor(), 0.5, 5),
    });
    // Activation alone moves nothing: frames stay zero until a layout pass runs.
    EXPECT_EQ(box->frame(), CGRectZero);

    window->layoutIfNeeded();

    // centerX 150 minus half of 70 gives x 115; bottom 600 - 40 = 560 minus height 70 gives y 490.
    EXPECT_EQ(box->frame(), (CGRect{115, 490, 70, 70}));
    // Leading 20 up to box.left - 10 = 105 gives width 85; height is 0.5 * 70 + 5 = 40; centerY
    // 490 + 35 = 525 minus 20 gives y 505.
    EXPECT_EQ(left->frame(), (CGRect{20, 505, 85, 40}));
}

TEST(NSLayoutConstraint, AChangedConstantTakesEffectAtTheNextLayoutPass) {
    auto window = UIWindow::make({300, 600});
    auto sheet = constrainedView(window);
    // Kept in a variable so its constant can be changed after activation.
    auto height = sheet->heightAnchor().constraintEqualToConstant(0);
    NSLayoutConstraint::activateConstraints({
        sheet->leadingAnchor().constraintEqualToAnchor(window->leadingAnchor()),
        sheet->trailingAnchor().constraintEqualToAnchor(window->trailingAnchor()),
        sheet->bottomAnchor().constraintEqualToAnchor(window->bottomAnchor()),
        height,
    });
    window->layoutIfNeeded();

    height->setConstant(150);
    // Setting the constant does not lay out by itself: this is still the zero-height frame at y
    // 600.
    CGRect before = sheet->frame();
    window->layoutIfNeeded();

    EXPECT_EQ(before, (CGRect{0, 600, 300, 0}));
    // Bottom pinned at 600 with height 150 gives y 450.
    EXPECT_EQ(sheet->frame(), (CGRect{0, 450, 300, 150}));
}

TEST(NSLayoutConstraint, TheEmptyConstraintHasNoItemsAndStaysInactive) {
    auto empty = NSLayoutConstraint::make();

    // An empty constraint has no items to tie, so activating it leaves it inactive without
    // failing.
    NSLayoutConstraint::activateConstraints({empty});

    EXPECT_TRUE(empty->isEmpty());
    EXPECT_FALSE(empty->isActive());
    EXPECT_EQ(empty->firstItem(), nullptr);
}

TEST(NSLayoutConstraint, ItemsInDifferentTreesAreRefusedWithAMessage) {
    auto a = UIView::make(), b = UIView::make();
    // a and b are separate roots with no shared superview.
    auto c = a->topAnchor().constraintEqualToAnchor(b->topAnchor());

    testing::internal::CaptureStderr();
    // Activation is refused and logged to stderr; the constraint stays inactive.
    c->setActive(true);
    std::string log = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(c->isActive());
    EXPECT_NE(log.find("no common ancestor"), std::string::npos);
}

TEST(NSLayoutConstraint, ContradictingRequiredConstraintsAreReportedAndTheLastActivatedBreaks) {
    auto window = UIWindow::make({320, 400});
    auto tooltip = constrainedView(window);
    auto arrow = constrainedView(tooltip);
    auto body = constrainedView(tooltip);
    NSLayoutConstraint::activateConstraints({
        tooltip->topAnchor().constraintEqualToAnchor(window->topAnchor()),
        tooltip->leadingAnchor().constraintEqualToAnchor(window->leadingAnchor()),
        tooltip->widthAnchor().constraintEqualToConstant(320),
        tooltip->heightAnchor().constraintEqualToConstant(181),
    });
    NSLayoutConstraint::activateConstraints({
        arrow->bottomAnchor().constraintEqualToAnchor(tooltip->bottomAnchor()),
        arrow->heightAnchor().constraintEqualToConstant(15),
    });
    // Held so the test can check it is the one broken; it is activated last.
    auto bodyHeight = body->heightAnchor().constraintEqualToConstant(50);
    // Body top at 0 and bottom at the arrow's top (181 - 15 = 166) + 3 = 169 force a height of
    // 169, which contradicts bodyHeight's 50.
    NSLayoutConstraint::activateConstraints({
        body->topAnchor().constraintEqualToAnchor(tooltip->topAnchor()),
        body->bottomAnchor().constraintEqualToAnchor(arrow->topAnchor(), 3),
        bodyHeight,
    });

    testing::internal::CaptureStderr();
    window->layoutIfNeeded();
    // The second pass, forced by setNeedsLayout, must not report the conflict again.
    window->setNeedsLayout();
    window->layoutIfNeeded();
    std::string log = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(NSLayoutConstraintTestApi::isBroken(*bodyHeight));
    // With the 50 broken, the remaining constraints give 169.
    EXPECT_EQ(body->frame().size.height, 169);
    // The report opens the log, at position 0.
    EXPECT_EQ(log.find("Unable to simultaneously satisfy constraints."), 0u);
    EXPECT_NE(log.find("Will attempt to recover by breaking constraint \n" + bodyHeight->description()),
              std::string::npos);
    // Reported once, with the constraints involved.
    EXPECT_EQ(log.find("Unable to", 1), std::string::npos);
    // The listed constraints include the tooltip's fixed height.
    EXPECT_NE(log.find(".height == 181"), std::string::npos);
}

TEST(NSLayoutConstraint, ATreesRootPlacedByConstraintsTakesItsSizeFromThemAndKeepsItsOrigin) {
    // Each case sets whether the root's frame becomes constraints, whether it gets width 320 and
    // height 181, its starting frame, the frame expected after layout and whether stderr carries a
    // conflict report.
    struct Case {
        bool translatesMask;
        bool sizeConstraints;
        CGRect frame;
        CGRect laidOut;
        bool conflictReported;
    };
    const std::vector<Case> cases = {
        // Sized by its own constraints, without a false conflict against its frame.
        {false, true, {5, 6, 0, 0}, {5, 6, 320, 181}, false},
        // Nothing sizes it: it keeps the size it has.
        {false, false, {5, 6, 100, 50}, {5, 6, 100, 50}, false},
        // A root placed by its frame keeps it; size constraints then contradict it.
        {true, true, {5, 6, 100, 50}, {5, 6, 100, 50}, true},
    };

    for (const Case& c : cases) {
        // The root has no superview, so only its own frame, its size constraints and the child's
        // constraints decide where it ends up.
        auto root = UIView::make(c.frame);
        root->setTranslatesAutoresizingMaskIntoConstraints(c.translatesMask);
        auto child = constrainedView(root);
        NSLayoutConstraint::activateConstraints({
            child->topAnchor().constraintEqualToAnchor(root->topAnchor()),
            child->bottomAnchor().constraintEqualToAnchor(root->bottomAnchor()),
            child->leadingAnchor().constraintEqualToAnchor(root->leadingAnchor(), 10),
            child->trailingAnchor().constraintEqualToAnchor(root->trailingAnchor(), -10),
        });
        if (c.sizeConstraints) {
            NSLayoutConstraint::activateConstraints({
                root->widthAnchor().constraintEqualToConstant(320),
                root->heightAnchor().constraintEqualToConstant(181),
            });
        }

        testing::internal::CaptureStderr();
        root->layoutIfNeeded();
        std::string log = testing::internal::GetCapturedStderr();

        EXPECT_EQ(root->frame(), c.laidOut);
        // The child fills the root's height and is inset 10 on each side: for 320 x 181 that is
        // {10, 0, 300, 181}, for 100 x 50 it is {10, 0, 80, 50}.
        EXPECT_EQ(child->frame(), (CGRect{10, 0, c.laidOut.size.width - 20, c.laidOut.size.height}));
        EXPECT_EQ(log.find("Unable to simultaneously satisfy constraints.") != std::string::npos,
                  c.conflictReported)
            << log;
    }
}

TEST(NSLayoutConstraint, SafeAreaGuideFollowsTheWindowInsetsAndNestedViewsInsideIt) {
    // Scale 3, with 47 points inset at the top and 34 at the bottom.
    auto window = UIWindow::make({390, 844}, 3);
    window->setSafeAreaInsets({47, 0, 34, 0});
    // Frame-placed over the whole window, so its safe-area guide takes the window's insets.
    auto container = UIView::make({0, 0, 390, 844});
    window->addSubview(container);
    auto panel = constrainedView(container);
    auto icon = constrainedView(panel);
    NSLayoutConstraint::activateConstraints({
        panel->topAnchor().constraintEqualToAnchor(container->safeAreaLayoutGuide()->topAnchor()),
        panel->centerXAnchor().constraintEqualToAnchor(container->centerXAnchor()),
    });
    NSLayoutConstraint::activateConstraints({
        icon->topAnchor().constraintEqualToAnchor(panel->safeAreaLayoutGuide()->topAnchor(), 30),
        icon->centerXAnchor().constraintEqualToAnchor(panel->centerXAnchor()),
        icon->heightAnchor().constraintEqualToConstant(60),
        icon->widthAnchor().constraintEqualToConstant(60),
    });

    window->layoutIfNeeded();

    // Top at the container's safe-area top, 47; centred at 195; nothing sizes the panel, so it is
    // 0 x 0.
    EXPECT_EQ(panel->frame(), (CGRect{195, 47, 0, 0}));
    // The panel starts at y 47, below the inset, so its own guide's top is 0 and the icon sits 30
    // down; centred on x 0 of a zero-width panel, it starts at -30.
    EXPECT_EQ(icon->frame(), (CGRect{-30, 30, 60, 60}));
    // In window coordinates: panel origin (195, 47) plus (-30, 30).
    EXPECT_EQ(icon->convertPointToView({0, 0}, nullptr), (CGPoint{165, 77}));
}

TEST(NSLayoutConstraint, LayoutPassesRunOnlyWhenSomethingChanged) {
    auto window = UIWindow::make({300, 600});
    auto view = constrainedView(window);
    auto width = view->widthAnchor().constraintEqualToConstant(10);
    NSLayoutConstraint::activateConstraints({width, view->heightAnchor().constraintEqualToConstant(10)});
    window->layoutIfNeeded();
    // Baseline after the first pass, however many passes that took.
    int passes = UIViewTestApi::layoutPassCount(*window);

    window->layoutIfNeeded();
    // A second layoutIfNeeded with nothing changed adds no pass.
    int unchanged = UIViewTestApi::layoutPassCount(*window);
    width->setConstant(20);
    // A changed constant costs exactly one more pass.
    window->layoutIfNeeded();

    EXPECT_EQ(unchanged, passes);
    EXPECT_EQ(UIViewTestApi::layoutPassCount(*window), passes + 1);
}

TEST(NSLayoutConstraint, AFrameSetByHandStaysUntilTheSuperviewIsLaidOutAgain) {
    auto window = UIWindow::make({300, 600});
    auto panel = constrainedView(window);
    auto icon = constrainedView(panel);
    auto other = constrainedView(window);
    auto otherHeight = other->heightAnchor().constraintEqualToConstant(10);
    NSLayoutConstraint::activateConstraints({
        panel->topAnchor().constraintEqualToAnchor(window->topAnchor(), 100),
        icon->topAnchor().constraintEqualToAnchor(panel->topAnchor(), 30),
        icon->heightAnchor().constraintEqualToConstant(60),
        icon->widthAnchor().constraintEqualToConstant(60),
        otherHeight,
    });
    window->layoutIfNeeded();

    // The icon was laid out at {0, 30, 60, 60} in the panel; moved is {0, 10, 60, 60}.
    CGRect moved = icon->frame().offsetBy(0, -20);
    icon->setFrame(moved);
    otherHeight->setConstant(50); // a change elsewhere in the tree
    window->addSubview(UIView::make());
    // Both changes lay out the window again but not the panel, so the icon's hand-set frame
    // survives.
    window->layoutIfNeeded();
    CGRect afterUnrelated = icon->frame();
    // Only a new layout of the panel, the icon's superview, reapplies the icon's constraints.
    panel->setNeedsLayout();
    window->layoutIfNeeded();

    EXPECT_EQ(afterUnrelated, moved);
    EXPECT_EQ(icon->frame(), (CGRect{0, 30, 60, 60}));
}

TEST(NSLayoutConstraint, LayoutSubviewsRunsAfterEveryLayoutTheFirstIncluded) {
    auto window = UIWindow::make({300, 600});
    auto round = UIView::make<RoundView>();
    round->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(round);
    auto height = round->heightAnchor().constraintEqualToConstant(60);
    NSLayoutConstraint::activateConstraints({height, round->widthAnchor().constraintEqualToConstant(60)});

    window->layoutIfNeeded();
    CGFloat first = round->layer()->cornerRadius();
    height->setConstant(40);
    window->layoutIfNeeded();

    // 60 / 2 after the first pass, 40 / 2 after the change.
    EXPECT_EQ(first, 30);
    EXPECT_EQ(round->layer()->cornerRadius(), 20);
}

TEST(NSLayoutConstraint, IntrinsicSizeHugsUnlessStrongerConstraintsStretchIt) {
    auto window = UIWindow::make({300, 600});
    auto free = UIView::make<SizedView>();
    auto stretched = UIView::make<SizedView>();
    // free gets no constraints at all; stretched gets only horizontal ones.
    for (const auto& v : {free, stretched}) {
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        window->addSubview(v);
    }
    NSLayoutConstraint::activateConstraints({
        stretched->leadingAnchor().constraintEqualToAnchor(window->leadingAnchor(), 10),
        stretched->trailingAnchor().constraintEqualToAnchor(window->trailingAnchor(), -10),
    });

    window->layoutIfNeeded();
    free->size = {50, 30};
    free->invalidateIntrinsicContentSize();
    window->layoutIfNeeded();

    // free follows its new intrinsic size.
    EXPECT_EQ(free->frame().size, (CGSize{50, 30}));
    // Width 300 - 10 - 10 = 280 from the constraints; the height stays at the intrinsic 20.
    EXPECT_EQ(stretched->frame().size, (CGSize{280, 20}));
}

TEST(NSLayoutConstraint, RemovingAViewDeactivatesTheConstraintsThatTieItToTheTree) {
    auto window = UIWindow::make({300, 600});
    auto view = constrainedView(window);
    auto inner = constrainedView(view);
    // Ties the view to its superview, outside the subtree being removed.
    auto toWindow = view->topAnchor().constraintEqualToAnchor(window->topAnchor());
    // Lies entirely inside the removed subtree.
    auto own = inner->topAnchor().constraintEqualToAnchor(view->topAnchor());
    NSLayoutConstraint::activateConstraints({toWindow, own});

    view->removeFromSuperview();

    // Only the constraint reaching outside the removed view is deactivated.
    EXPECT_FALSE(toWindow->isActive());
    EXPECT_TRUE(own->isActive());
}

TEST(NSLayoutConstraint, ResizingTheWindowMovesAnchoredViewsButNotFramePlacedOnes) {
    auto window = UIWindow::make({300, 600});
    auto framed = UIView::make({0, 0, 300, 600});
    window->addSubview(framed);
    auto anchored = constrainedView(window);
    NSLayoutConstraint::activateConstraints({
        anchored->trailingAnchor().constraintEqualToAnchor(window->trailingAnchor(), -20),
        anchored->widthAnchor().constraintEqualToConstant(40),
    });
    window->layoutIfNeeded();

    // Width and height swap to 600 x 300.
    window->setFrame({0, 0, 600, 300});
    window->layoutIfNeeded();

    // Trailing at 600 - 20 = 580 minus width 40 gives x 540.
    EXPECT_EQ(anchored->frame().origin.x, 540);
    // A frame-placed view keeps its frame; nothing resizes it along with the window.
    EXPECT_EQ(framed->frame(), (CGRect{0, 0, 300, 600}));
}

TEST(NSLayoutConstraint, FramesFromALayoutPassInsideAnAnimationBlockAnimate) {
    auto window = UIWindow::make({300, 600});
    auto sheet = constrainedView(window);
    auto top = sheet->topAnchor().constraintEqualToAnchor(window->topAnchor(), 600);
    NSLayoutConstraint::activateConstraints({top, sheet->heightAnchor().constraintEqualToConstant(100),
                                             sheet->widthAnchor().constraintEqualToConstant(300)});
    window->layoutIfNeeded();

    top->setConstant(500);
    // The layout pass runs inside the animation block, so the frame change it makes animates over
    // 0.5 s.
    UIView::animate(0.5, 0, UIViewAnimationOptionNone, [&] { window->layoutIfNeeded(); });
    // Half way through the animation.
    advanceClock(0.25);
    auto middle =
        detail::AnimationCenter::shared().presentationValue(sheet.get(), detail::AnimatableProperty::frame);

    // The model frame takes the new value at once.
    EXPECT_EQ(sheet->frame().origin.y, 500);
    ASSERT_TRUE(middle);
    // The presentation value sits midway between 600 and 500.
    EXPECT_DOUBLE_EQ(std::get<CGRect>(*middle).origin.y, 550);
}

/*
 * Checks a window's size, scale and host-set safe-area insets, and how each view's insets come
 * from the overlap of its frame with its superview's unsafe bands.
 */
#include <UIKit/UILayoutGuide.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <vector>

TEST(UIWindow, HasItsSizeScaleAndTheInsetsTheHostSets) {
    auto window = UIWindow::make({390, 844}, 3);

    window->setSafeAreaInsets({47, 0, 34, 0});

    EXPECT_EQ(window->bounds(), (CGRect{0, 0, 390, 844}));
    EXPECT_EQ(window->scale(), 3);
    EXPECT_EQ(window->safeAreaInsets(), (UIEdgeInsets{47, 0, 34, 0}));
}

TEST(UIWindow, ViewsGetThePartOfThemOutsideTheirSuperviewsSafeArea) {
    struct Case {
        CGRect frame;
        UIEdgeInsets insets;
    };
    // The top band runs 0 to 47 and the bottom band 810 to 844. A view from y 20, 100 high,
    // overlaps the top by 27, and one from 800 to 844 overlaps the bottom by 34.
    const std::vector<Case> cases = {
        {{0, 0, 390, 844}, {47, 0, 34, 0}}, // full screen
        {{0, 100, 390, 100}, {0, 0, 0, 0}}, // inside the safe area
        {{0, 20, 100, 100}, {27, 0, 0, 0}}, // reaching into the top
        {{0, 0, 100, 10}, {10, 0, 0, 0}},   // wholly in the top: all of it
        {{0, 800, 390, 44}, {0, 0, 34, 0}}, // at the bottom
    };
    auto window = UIWindow::make({390, 844}, 3);
    window->setSafeAreaInsets({47, 0, 34, 0});

    for (const Case& c : cases) {
        auto view = UIView::make(c.frame);
        window->addSubview(view);

        EXPECT_EQ(view->safeAreaInsets(), c.insets) << c.frame.origin.y;
    }
}

TEST(UIWindow, ANestedViewInsideItsSuperviewsSafeAreaHasNoInsets) {
    auto window = UIWindow::make({390, 844}, 3);
    window->setSafeAreaInsets({47, 0, 34, 0});
    auto container = UIView::make({0, 0, 390, 844});
    // The panel starts at y 47, where the container's top inset ends, so it lies wholly inside the
    // safe area. With zero size, its guide's frame is all zero.
    auto panel = UIView::make({100, 47, 0, 0});
    window->addSubview(container);
    container->addSubview(panel);

    EXPECT_EQ(container->safeAreaInsets().top, 47);
    EXPECT_EQ(panel->safeAreaInsets(), UIEdgeInsets{});
    EXPECT_EQ(panel->safeAreaLayoutGuide()->layoutFrame(), (CGRect{0, 0, 0, 0}));
}

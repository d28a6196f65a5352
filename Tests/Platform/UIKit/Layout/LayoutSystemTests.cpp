/*
 * Checks that the layout system keeps its solver engine for edits that change only values, and
 * rebuilds it when constraints are added or views are removed, reading the rebuild count from the
 * test API. Each case builds a fresh Screen that has already been laid out once, applies one
 * change, lays out again and compares the change in the count with the expected number.
 */
#include <UIKit/Testing/LayoutSystemTestApi.hpp>
#include <UIKit/UILayoutGuide.hpp>
#include <UIKit/UIWindow.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {
// A window with a frame-placed view and a view that constraints place below it.
struct Screen {
    std::shared_ptr<UIWindow> window = UIWindow::make({200, 400}, 1);
    std::shared_ptr<UIView> framed = UIView::make({0, 0, 200, 50});
    std::shared_ptr<UIView> placed = UIView::make();
    std::shared_ptr<NSLayoutConstraint> height;

    Screen() {
        window->addSubview(framed);
        // Turning off autoresizing-mask translation leaves placed to the four constraints
        // activated below.
        placed->setTranslatesAutoresizingMaskIntoConstraints(false);
        window->addSubview(placed);
        // height is kept so the cases can change its constant and priority later.
        height = placed->heightAnchor().constraintEqualToConstant(40);
        NSLayoutConstraint::activateConstraints(
            {placed->topAnchor().constraintEqualToAnchor(framed->bottomAnchor()),
             placed->leadingAnchor().constraintEqualToAnchor(window->safeAreaLayoutGuide()->leadingAnchor()),
             placed->widthAnchor().constraintEqualToConstant(100), height});
        // The first layout happens before any count is read, so its engine build is never counted
        // by a case.
        window->layoutIfNeeded();
    }
};
} // namespace

TEST(LayoutSystem, RebuildsItsEngineOnlyWhenTheStructureChanges) {
    struct Case {
        std::string change;
        std::function<void(Screen&)> apply;
        int rebuilds;
    };
    // Changes to a constant, a priority, a frame or the safe area are expected to reuse the
    // engine; two constraints activated together must cost one rebuild, not two.
    const Case cases[] = {
        {"a constant", [](Screen& s) { s.height->setConstant(60); }, 0},
        {"a priority", [](Screen& s) { s.height->setPriority(UILayoutPriorityDefaultHigh); }, 0},
        {"a frame",
         [](Screen& s) {
             s.framed->setFrame({0, 0, 200, 80});
         },
         0},
        {"the safe area",
         [](Screen& s) {
             s.window->setSafeAreaInsets({0, 10, 0, 0});
         },
         0},
        {"two constraints at once",
         [](Screen& s) {
             NSLayoutConstraint::activateConstraints(
                 {s.placed->bottomAnchor().constraintLessThanOrEqualToAnchor(s.window->bottomAnchor()),
                  s.placed->trailingAnchor().constraintLessThanOrEqualToAnchor(s.window->trailingAnchor())});
         },
         1},
        {"a view removed", [](Screen& s) { s.framed->removeFromSuperview(); }, 1},
    };
    for (const auto& c : cases) {
        Screen screen;
        const int before = LayoutSystemTestApi::rebuildCount();

        c.apply(screen);
        // The rebuild, if any, happens during this layout pass, before the count is compared.
        screen.window->layoutIfNeeded();

        EXPECT_EQ(LayoutSystemTestApi::rebuildCount() - before, c.rebuilds) << c.change;
    }
}

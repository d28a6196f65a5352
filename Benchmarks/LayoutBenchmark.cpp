// Constraint layout of a screen of 40 views: the first pass (engine built and solved,
// frames applied) and a pass after one constraint constant changed.
#include <UIKit/UILayoutGuide.hpp>
#include <UIKit/UIWindow.hpp>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {
// Builds a window of 40 views and activates their constraints but never lays them out, so the
// first layoutIfNeeded does all the solving; firstHeight keeps view 0's height constraint.
struct Screen {
    std::shared_ptr<UIWindow> window = UIWindow::make({390, 844}, 3);
    std::vector<std::shared_ptr<UIView>> views;
    std::shared_ptr<NSLayoutConstraint> firstHeight;

    // Four columns of ten views, each below the one before it, the first row under the
    // safe area's top.
    Screen() {
        // With a 47-point top inset, row 0 sits at 47 + 8 = 55, and view 4 at 55 + 50 + 8 = 113.
        window->setSafeAreaInsets({47, 0, 34, 0});
        std::vector<std::shared_ptr<NSLayoutConstraint>> constraints;
        for (int i = 0; i < 40; ++i) {
            auto view = UIView::make();
            view->setTranslatesAutoresizingMaskIntoConstraints(false);
            window->addSubview(view);
            // Columns start at 10, 105, 200 and 295; with width 85 each leaves a 10-point gap to
            // the next.
            int column = i % 4;
            constraints.push_back(
                view->leadingAnchor().constraintEqualToAnchor(window->leadingAnchor(), 10 + 95 * column));
            constraints.push_back(view->widthAnchor().constraintEqualToConstant(85));
            // Heights cycle 50, 60, 70 over i % 3, so view 0 starts at 50, the value the
            // constant-change benchmark alternates from.
            auto height = view->heightAnchor().constraintEqualToConstant(50 + i % 3 * 10);
            constraints.push_back(height);
            if (i < 4) {
                constraints.push_back(
                    view->topAnchor().constraintEqualToAnchor(window->safeAreaLayoutGuide()->topAnchor(), 8));
            } else {
                // views[i - 4] is the view directly above in the same column, already pushed
                // because it has a lower index.
                constraints.push_back(
                    view->topAnchor().constraintEqualToAnchor(views[std::size_t(i - 4)]->bottomAnchor(), 8));
            }
            if (i == 0) {
                firstHeight = height;
            }
            views.push_back(view);
        }
        NSLayoutConstraint::activateConstraints(constraints);
    }
};

void BM_FirstLayoutPass(benchmark::State& state) {
    for (auto _ : state) {
        // Building and destroying the Screen is paused so only the layout pass is timed.
        state.PauseTiming();
        auto screen = std::make_unique<Screen>();
        state.ResumeTiming();
        screen->window->layoutIfNeeded();
        benchmark::DoNotOptimize(screen->views.back()->frame());
        state.PauseTiming();
        screen.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstLayoutPass)->Unit(benchmark::kMicrosecond);

void BM_PassAfterOneConstantChange(benchmark::State& state) {
    Screen screen;
    screen.window->layoutIfNeeded();
    double constant = 50;
    for (auto _ : state) {
        // Alternating 50 and 80 makes every iteration set a value different from the current one,
        // re-placing the views below view 0 in its column.
        constant = constant == 50 ? 80 : 50;
        screen.firstHeight->setConstant(constant);
        screen.window->layoutIfNeeded();
        benchmark::DoNotOptimize(screen.views.back()->frame());
    }
}
BENCHMARK(BM_PassAfterOneConstantChange)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();

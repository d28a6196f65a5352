#include <UIKit/Layout/LayoutEngine.hpp>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {
using Variable = LayoutEngine::Variable;
using Relation = LayoutEngine::Relation;
using Expression = LayoutEngine::Expression;

// A phone screen of 40 views stacked in a column (x, y, width, height each), as a layout
// pass would hand them to the engine: even rows span the screen with margins, odd rows are
// centred with an intrinsic width; every row has an intrinsic height entered as hugging and
// compression resistance.
struct Screen {
    static constexpr int viewCount = 40;
    LayoutEngine engine;
    std::vector<Variable> x, y, width, height;
    LayoutEngine::ConstraintId firstTop = 0;

    Screen() {
        Variable rootX = engine.addVariable("root.x"), rootY = engine.addVariable("root.y");
        Variable rootWidth = engine.addVariable("root.width"), rootHeight = engine.addVariable("root.height");
        add({{{rootX, 1}}, 0}, Relation::equal, LayoutEngine::required);
        add({{{rootY, 1}}, 0}, Relation::equal, LayoutEngine::required);
        add({{{rootWidth, 1}}, -390}, Relation::equal, LayoutEngine::required);
        add({{{rootHeight, 1}}, -844}, Relation::equal, LayoutEngine::required);
        for (int i = 0; i < viewCount; ++i) {
            const std::string name = "view" + std::to_string(i);
            x.push_back(engine.addVariable(name + ".x"));
            y.push_back(engine.addVariable(name + ".y"));
            width.push_back(engine.addVariable(name + ".width"));
            height.push_back(engine.addVariable(name + ".height"));
            if (i == 0) {
                firstTop = add({{{y[i], 1}, {rootY, -1}}, -44}, Relation::equal, LayoutEngine::required);
            } else {
                add({{{y[i], 1}, {y[i - 1], -1}, {height[i - 1], -1}}, -8}, Relation::equal,
                    LayoutEngine::required);
            }
            if (i % 2 == 0) {
                add({{{x[i], 1}, {rootX, -1}}, -16}, Relation::equal, LayoutEngine::required);
                add({{{x[i], 1}, {width[i], 1}, {rootX, -1}, {rootWidth, -1}}, 16}, Relation::equal,
                    LayoutEngine::required);
            } else {
                add({{{x[i], 1}, {width[i], 0.5}, {rootX, -1}, {rootWidth, -0.5}}, 0}, Relation::equal,
                    LayoutEngine::required);
                add({{{width[i], 1}, {rootWidth, -1}}, 32}, Relation::lessOrEqual, LayoutEngine::required);
                const double intrinsicWidth = 80 + 10 * (i % 7);
                add({{{width[i], 1}}, -intrinsicWidth}, Relation::lessOrEqual, 250);
                add({{{width[i], 1}}, -intrinsicWidth}, Relation::greaterOrEqual, 750);
            }
            const double intrinsicHeight = 20 + 4 * (i % 5);
            add({{{height[i], 1}}, -intrinsicHeight}, Relation::lessOrEqual, 250);
            add({{{height[i], 1}}, -intrinsicHeight}, Relation::greaterOrEqual, 750);
        }
    }

    LayoutEngine::ConstraintId add(Expression expression, Relation relation, double priority) {
        return engine.addConstraint(std::move(expression), relation, priority, "");
    }
};
} // namespace

// Registering a whole screen's constraints and solving it for the first time.
static void BM_LayoutEngineFirstSolve(benchmark::State& state) {
    for (auto _ : state) {
        Screen screen;
        auto conflicts = screen.engine.solve();
        benchmark::DoNotOptimize(conflicts);
    }
    state.counters["constraints"] = double(Screen().engine.constraintCount());
}
BENCHMARK(BM_LayoutEngineFirstSolve)->Unit(benchmark::kMicrosecond);

// One constraint constant changes (the top margin, which moves every view) and the screen is solved again.
static void BM_LayoutEngineConstantChange(benchmark::State& state) {
    Screen screen;
    screen.engine.solve();
    double constant = -44;
    for (auto _ : state) {
        constant = constant == -44 ? -60 : -44;
        screen.engine.setConstant(screen.firstTop, constant);
        auto conflicts = screen.engine.solve();
        benchmark::DoNotOptimize(conflicts);
    }
}
BENCHMARK(BM_LayoutEngineConstantChange)->Unit(benchmark::kMicrosecond);

// Removing a constraint and adding it back, then solving.
static void BM_LayoutEngineRemoveAndAdd(benchmark::State& state) {
    Screen screen;
    screen.engine.solve();
    for (auto _ : state) {
        screen.engine.removeConstraint(screen.firstTop);
        screen.firstTop =
            screen.add({{{screen.y[0], 1}, {Variable(1), -1}}, -44}, Relation::equal, LayoutEngine::required);
        auto conflicts = screen.engine.solve();
        benchmark::DoNotOptimize(conflicts);
    }
}
BENCHMARK(BM_LayoutEngineRemoveAndAdd)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

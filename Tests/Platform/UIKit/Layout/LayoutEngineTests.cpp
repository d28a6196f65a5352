/*
 * Exercises the layout constraint solver only through its public calls: each test adds named
 * variables, adds constraints written as linear expressions compared with zero at a priority,
 * calls solve, and then reads values, broken flags and the returned conflicts. Hand-built cases
 * fix how priority levels are ranked, which constraint breaks and how a conflict is reported, and
 * what later edits do to a solved system. Randomized cases compare the engine with a brute-force
 * grid search over two variables, and with a second engine built from scratch out of the same
 * constraints. A conflict lists the ids involved, and the broken one is expected to be the last of
 * them.
 */
#include <UIKit/Layout/LayoutEngine.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

namespace {
using Variable = LayoutEngine::Variable;
using ConstraintId = LayoutEngine::ConstraintId;
using Relation = LayoutEngine::Relation;
using Expression = LayoutEngine::Expression;
// In these tests only constraints at this level are ever reported broken; lower ones are traded
// off against each other by the size of their violations.
constexpr double required = LayoutEngine::required;
// These are the levels the width test and the random generators use for hugging and compression
// resistance; the engine sees them as plain priorities.
constexpr double hugging = 250;
constexpr double compressionResistance = 750;

// a = b + constant
Expression offset(Variable a, Variable b, double constant) {
    // An expression is the sum of coefficient times variable plus the constant, compared with
    // zero, so a - b - constant = 0 encodes a = b + constant; for example offset(y, x, 5) is y - x
    // - 5.
    return Expression{{{a, 1}, {b, -1}}, -constant};
}
// a (relation) constant
Expression fixed(Variable a, double constant) {
    // Moving the constant to the left gives a - constant compared with zero, so fixed(x, 10) with
    // lessOrEqual means x <= 10.
    return Expression{{{a, 1}}, -constant};
}

// Builds the vector from a braced list so EXPECT_EQ can compare it directly with a conflict's
// involved ids.
std::vector<ConstraintId> ids(std::initializer_list<ConstraintId> list) {
    return list;
}
} // namespace

TEST(LayoutEngine, EqualityChainPlacesEveryVariableAndLeavesTheRestAtZero) {
    LayoutEngine engine;
    std::vector<Variable> edges;
    for (int i = 0; i < 5; ++i) {
        edges.push_back(engine.addVariable("edge" + std::to_string(i)));
    }
    Variable loose = engine.addVariable("loose");
    // edge0 is 10 and each later edge sits 25 further on, so the expected values are 10, 35, 60,
    // 85 and 110.
    engine.addConstraint(fixed(edges[0], 10), Relation::equal, required, "edge0 = 10");
    for (int i = 1; i < 5; ++i) {
        engine.addConstraint(offset(edges[i], edges[i - 1], 25), Relation::equal, required, "next edge");
    }

    auto conflicts = engine.solve();

    EXPECT_TRUE(conflicts.empty());
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(engine.value(edges[i]), 10 + 25 * i, 1e-9) << engine.variableName(edges[i]);
    }
    // The comparison is exact, so a variable that no constraint mentions must read exactly zero.
    EXPECT_EQ(engine.value(loose), 0);
}

// A label 100 points wide: it hugs its content at 250 and resists compression at 750,
// while a container constraint pulls its width to `target` at `priority`.
TEST(LayoutEngine, PrioritiesDecideBetweenHuggingCompressionResistanceAndOtherConstraints) {
    struct Case {
        const char* name;
        double priority;
        double target;
        double expectedWidth;
    };
    // Each boundary case sits one step from the level it competes with: at 751 the squeeze beats
    // resistance at 750 and width goes to 60, at 749 it loses and width stays at 100, and likewise
    // around hugging at 250.
    const Case cases[] = {
        {"required squeeze", required, 60, 60},
        {"squeeze just above compression resistance", 751, 60, 60},
        {"squeeze just below compression resistance", 749, 60, 100},
        {"stretch at 500 beats hugging", 500, 180, 180},
        {"stretch just above hugging", 251, 180, 180},
        {"stretch just below hugging", 249, 180, 100},
        {"stretch at the lowest priority", 1, 180, 100},
    };
    for (const Case& c : cases) {
        LayoutEngine engine;
        Variable width = engine.addVariable("width");
        // Hugging is width - 100 <= 0 and compression is width - 100 >= 0, both optional, so
        // without the container constraint width rests at 100.
        engine.addConstraint(fixed(width, 100), Relation::lessOrEqual, hugging, "hugging");
        engine.addConstraint(fixed(width, 100), Relation::greaterOrEqual, compressionResistance,
                             "compression");
        engine.addConstraint(fixed(width, c.target), Relation::equal, c.priority, "container");

        auto conflicts = engine.solve();

        EXPECT_TRUE(conflicts.empty()) << c.name;
        EXPECT_NEAR(engine.value(width), c.expectedWidth, 1e-9) << c.name;
    }
}

TEST(LayoutEngine, AHigherPriorityBeatsAnyNumberOfLowerOnesWhileEqualOnesAddUp) {
    LayoutEngine engine;
    Variable strong = engine.addVariable("strong");
    Variable balanced = engine.addVariable("balanced");
    for (int i = 0; i < 10; ++i) {
        engine.addConstraint(fixed(strong, 0), Relation::equal, 500, "many weak");
    }
    // One constraint at 501 must beat ten at 500: levels are compared before any sum of
    // violations, so strong ends at 100.
    engine.addConstraint(fixed(strong, 100), Relation::equal, 501, "one stronger");
    for (int i = 0; i < 3; ++i) {
        engine.addConstraint(fixed(balanced, 0), Relation::equal, 500, "three at 0");
    }
    // Within one level violations add up: balanced = v costs 3v + (100 - v) = 100 + 2v on 0 to
    // 100, which is smallest at v = 0.
    engine.addConstraint(fixed(balanced, 100), Relation::equal, 500, "one at 100");

    engine.solve();

    EXPECT_NEAR(engine.value(strong), 100, 1e-9);
    EXPECT_NEAR(engine.value(balanced), 0, 1e-9);
}

TEST(LayoutEngine, ContradictingEqualityIsBrokenAndReportedWithTheConstraintsItContradicts) {
    LayoutEngine engine;
    Variable x = engine.addVariable("x");
    Variable y = engine.addVariable("y");
    Variable z = engine.addVariable("z");
    Variable w = engine.addVariable("w");
    ConstraintId a = engine.addConstraint(fixed(x, 10), Relation::equal, required, "x = 10");
    ConstraintId b = engine.addConstraint(offset(y, x, 5), Relation::equal, required, "y = x + 5");
    engine.addConstraint(fixed(z, 3), Relation::equal, required, "z = 3");
    engine.addConstraint(offset(w, y, 0), Relation::equal, required, "w = y");
    // y = 20 contradicts x = 10 and y = x + 5 together; z = 3 and w = y are not needed for the
    // contradiction, so they must stay out of the involved list.
    ConstraintId c = engine.addConstraint(fixed(y, 20), Relation::equal, required, "y = 20");

    auto conflicts = engine.solve();

    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].involved, ids({a, b, c}));
    // Of the three, the last one added is the one broken.
    EXPECT_EQ(conflicts[0].broken, c);
    EXPECT_TRUE(engine.isBroken(c));
    // A broken constraint stays in the engine; it is only not enforced.
    EXPECT_TRUE(engine.hasConstraint(c));
    EXPECT_NEAR(engine.value(x), 10, 1e-9);
    // The values follow the constraints that still hold: y = 10 + 5 = 15, and w copies y.
    EXPECT_NEAR(engine.value(y), 15, 1e-9);
    EXPECT_NEAR(engine.value(z), 3, 1e-9);
    EXPECT_NEAR(engine.value(w), 15, 1e-9);
    // c is still broken, but an unchanged system must not report it again.
    EXPECT_TRUE(engine.solve().empty()) << "a conflict is reported once";
}

TEST(LayoutEngine, ContradictingInequalitiesAreReportedAsAMinimalSet) {
    LayoutEngine engine;
    Variable x = engine.addVariable("x");
    Variable y = engine.addVariable("y");
    ConstraintId a = engine.addConstraint(fixed(x, 10), Relation::greaterOrEqual, required, "x >= 10");
    // x <= 500 and the optional y = 0 are not needed, because x >= 10, y >= 0 and x + y <= 5
    // already cannot all hold, since x + y is then at least 10.
    engine.addConstraint(fixed(x, 500), Relation::lessOrEqual, required, "x <= 500 (not involved)");
    ConstraintId b =
        engine.addConstraint(Expression{{{x, 1}, {y, 1}}, -5}, Relation::lessOrEqual, required, "x + y <= 5");
    engine.addConstraint(fixed(y, 0), Relation::equal, 500, "y = 0 at 500");
    ConstraintId c = engine.addConstraint(fixed(y, 0), Relation::greaterOrEqual, required, "y >= 0");

    auto conflicts = engine.solve();

    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].involved, ids({a, b, c}));
    EXPECT_EQ(conflicts[0].broken, c);
    // Only the kept constraints are checked, because x and y have more than one valid pair of
    // values.
    EXPECT_GE(engine.value(x), 10 - 1e-9);
    EXPECT_LE(engine.value(x) + engine.value(y), 5 + 1e-9);
}

TEST(LayoutEngine, RemovingTheContradictedConstraintLetsTheBrokenOneHoldAgain) {
    LayoutEngine engine;
    Variable x = engine.addVariable("x");
    ConstraintId a = engine.addConstraint(fixed(x, 10), Relation::equal, required, "x = 10");
    ConstraintId b = engine.addConstraint(fixed(x, 20), Relation::equal, required, "x = 20");
    ASSERT_EQ(engine.solve().size(), 1u);

    // With x = 10 gone, the broken x = 20 no longer clashes with anything and must come back
    // without a new conflict.
    engine.removeConstraint(a);
    auto conflicts = engine.solve();

    EXPECT_TRUE(conflicts.empty());
    EXPECT_FALSE(engine.isBroken(b));
    EXPECT_NEAR(engine.value(x), 20, 1e-9);
}

TEST(LayoutEngine, RecheckBreaksTheMostRecentlyAddedOfTheNewConflict) {
    LayoutEngine engine;
    Variable x = engine.addVariable("x");
    ConstraintId a = engine.addConstraint(fixed(x, 10), Relation::equal, required, "x = 10");
    ConstraintId b = engine.addConstraint(fixed(x, 20), Relation::equal, required, "x = 20");
    // While a holds x at 10, x <= 15 fits, so only b breaks in the first solve.
    ConstraintId c = engine.addConstraint(fixed(x, 15), Relation::lessOrEqual, required, "x <= 15");
    engine.solve();

    engine.removeConstraint(a);
    // Removing a turns the clash into b against c; c is the later of the two, so c breaks and b,
    // broken until now, is enforced again.
    auto conflicts = engine.solve();

    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].involved, ids({b, c}));
    EXPECT_EQ(conflicts[0].broken, c);
    EXPECT_FALSE(engine.isBroken(b));
    EXPECT_TRUE(engine.isBroken(c));
    EXPECT_NEAR(engine.value(x), 20, 1e-9);
}

TEST(LayoutEngine, SetConstantMovesTheLayoutAndCanBreakAndHealAConstraint) {
    LayoutEngine engine;
    Variable left = engine.addVariable("left");
    Variable width = engine.addVariable("width");
    Variable right = engine.addVariable("right");
    engine.addConstraint(Expression{{{right, 1}, {left, -1}, {width, -1}}, 0}, Relation::equal, required,
                         "right = left + width");
    ConstraintId leftEdge = engine.addConstraint(fixed(left, 20), Relation::equal, required, "left = 20");
    ConstraintId widthCap =
        engine.addConstraint(fixed(width, 100), Relation::lessOrEqual, required, "width <= 100");
    ConstraintId preferred = engine.addConstraint(fixed(width, 80), Relation::equal, required, "width = 80");
    engine.addConstraint(fixed(right, 0), Relation::greaterOrEqual, required, "right >= 0");
    engine.solve();

    // The new constant replaces the expression's constant, so -35 turns left = 20 into left = 35
    // and -90 turns width = 80 into width = 90; right is then 35 + 90 = 125.
    engine.setConstant(leftEdge, -35);
    engine.setConstant(preferred, -90);
    auto moved = engine.solve();
    EXPECT_TRUE(moved.empty());
    EXPECT_NEAR(engine.value(left), 35, 1e-9);
    EXPECT_NEAR(engine.value(right), 125, 1e-9);

    // A width of 150 exceeds width <= 100, and preferred, added after the cap, is the one broken.
    engine.setConstant(preferred, -150);
    auto broken = engine.solve();
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_EQ(broken[0].involved, ids({widthCap, preferred}));
    EXPECT_EQ(broken[0].broken, preferred);
    EXPECT_LE(engine.value(width), 100 + 1e-9);

    // A width of 70 fits under the cap again, so preferred heals with no report and right becomes
    // 35 + 70 = 105.
    engine.setConstant(preferred, -70);
    auto healed = engine.solve();
    EXPECT_TRUE(healed.empty());
    EXPECT_FALSE(engine.isBroken(preferred));
    EXPECT_NEAR(engine.value(right), 105, 1e-9);
}

TEST(LayoutEngine, RepeatedEqualityHoldsUntilItsConstantDiffers) {
    LayoutEngine engine;
    Variable x = engine.addVariable("x");
    ConstraintId a = engine.addConstraint(fixed(x, 10), Relation::equal, required, "x = 10");
    // Two identical equalities do not conflict with each other.
    ConstraintId b = engine.addConstraint(fixed(x, 10), Relation::equal, required, "x = 10 again");
    EXPECT_TRUE(engine.solve().empty());

    // b now says x = 20, which clashes with a; b was added later, so it breaks and x stays at 10.
    engine.setConstant(b, -20);
    auto conflicts = engine.solve();

    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].involved, ids({a, b}));
    EXPECT_EQ(conflicts[0].broken, b);
    EXPECT_NEAR(engine.value(x), 10, 1e-9);
}

TEST(LayoutEngine, RemovingAnEqualityKeepsAnIdenticalOneInForce) {
    LayoutEngine engine;
    Variable x = engine.addVariable("x");
    Variable y = engine.addVariable("y");
    ConstraintId first = engine.addConstraint(offset(x, y, 1), Relation::equal, required, "x = y + 1");
    engine.addConstraint(fixed(x, 3), Relation::greaterOrEqual, required, "x >= 3");
    // This repeats first exactly, so removing first must still leave x = y + 1 in force through
    // the copy.
    engine.addConstraint(offset(x, y, 1), Relation::equal, required, "x = y + 1 again");
    engine.addConstraint(fixed(y, 10), Relation::lessOrEqual, required, "y <= 10");
    engine.addConstraint(fixed(y, 10), Relation::equal, 500, "y = 10 at 500");
    engine.solve();

    engine.removeConstraint(first);
    auto conflicts = engine.solve();

    EXPECT_TRUE(conflicts.empty());
    EXPECT_NEAR(engine.value(x) - engine.value(y), 1, 1e-9);
    // The optional y = 10 at 500 fits under y <= 10, so y reaches 10 and x reaches 11.
    EXPECT_NEAR(engine.value(y), 10, 1e-9);
}

TEST(LayoutEngine, SetPriorityMovesAConstraintInAndOutOfTheRequiredSet) {
    LayoutEngine engine;
    Variable x = engine.addVariable("x");
    ConstraintId older = engine.addConstraint(fixed(x, 20), Relation::equal, compressionResistance, "x = 20");
    ConstraintId newer = engine.addConstraint(fixed(x, 10), Relation::equal, required, "x = 10");
    EXPECT_TRUE(engine.solve().empty());
    // At 750 older is optional, so the required x = 10 wins with no conflict.
    EXPECT_NEAR(engine.value(x), 10, 1e-9);

    // Once raised to required, older clashes with newer, and newer is broken even though it was
    // required first, because it was added later.
    engine.setPriority(older, required);
    auto conflicts = engine.solve();
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].involved, ids({older, newer}));
    EXPECT_EQ(conflicts[0].broken, newer) << "the most recently added one breaks";
    EXPECT_NEAR(engine.value(x), 20, 1e-9);

    // At 999 newer is optional, so nothing is broken; it loses to the required older and x stays
    // at 20.
    engine.setPriority(newer, 999);
    EXPECT_TRUE(engine.solve().empty());
    EXPECT_FALSE(engine.isBroken(newer));
    EXPECT_EQ(engine.priority(newer), 999);
    EXPECT_NEAR(engine.value(x), 20, 1e-9);
}

TEST(LayoutEngine, RemovingEveryConstraintReturnsVariablesToZero) {
    LayoutEngine engine;
    Variable x = engine.addVariable("x");
    Variable y = engine.addVariable("y");
    std::vector<ConstraintId> added{
        engine.addConstraint(fixed(x, 10), Relation::equal, required, "x = 10"),
        engine.addConstraint(offset(y, x, 30), Relation::greaterOrEqual, required, "y >= x + 30"),
        engine.addConstraint(fixed(y, 50), Relation::lessOrEqual, hugging, "y <= 50"),
        engine.addConstraint(fixed(y, 45), Relation::equal, 500, "y = 45"),
    };
    engine.solve();
    EXPECT_NEAR(engine.value(y), 45, 1e-9);

    for (ConstraintId id : added) {
        engine.removeConstraint(id);
    }
    // Removing an id a second time must be harmless: it throws nothing and changes nothing.
    engine.removeConstraint(added[0]);
    engine.solve();

    EXPECT_EQ(engine.constraintCount(), 0u);
    // With no constraints left, every value is expected to be exactly zero again.
    EXPECT_EQ(engine.value(x), 0);
    EXPECT_EQ(engine.value(y), 0);
}

TEST(LayoutEngine, RejectsBadInputWithAClearError) {
    LayoutEngine engine;
    Variable x = engine.addVariable("x");
    ConstraintId id = engine.addConstraint(fixed(x, 1), Relation::equal, required, "x = 1");

    // Variable 7 was never added, so using it is rejected.
    EXPECT_THROW(engine.addConstraint(fixed(7, 1), Relation::equal, required, "unknown"),
                 std::invalid_argument);
    EXPECT_THROW(engine.addConstraint(fixed(x, std::nan("")), Relation::equal, required, "nan"),
                 std::invalid_argument);
    EXPECT_THROW(engine.addConstraint(Expression{{{x, INFINITY}}, 0}, Relation::equal, required, "inf"),
                 std::invalid_argument);
    // Priorities 0 and 1001 both lie outside the accepted range.
    EXPECT_THROW(engine.addConstraint(fixed(x, 1), Relation::equal, 0, "too weak"), std::invalid_argument);
    EXPECT_THROW(engine.addConstraint(fixed(x, 1), Relation::equal, 1001, "too strong"),
                 std::invalid_argument);
    // An unknown constraint id is rejected with out_of_range by setConstant and description, yet
    // removeConstraint silently ignores it.
    EXPECT_THROW(engine.setConstant(id + 1, 0), std::out_of_range);
    EXPECT_THROW(engine.setConstant(id, INFINITY), std::invalid_argument);
    EXPECT_THROW(engine.description(id + 1), std::out_of_range);
    EXPECT_NO_THROW(engine.removeConstraint(id + 1));
    // None of the rejected calls may change what the engine holds.
    EXPECT_EQ(engine.constraintCount(), 1u);
    EXPECT_EQ(engine.description(id), "x = 1");
}

// Random systems over two variables with coefficients -1, 0, 1 and integer constants,
// checked against a brute force over the half-integer grid: every vertex of such a system
// lies on it, so the grid holds a point of every non-empty solution set, and an optimal
// point for every priority.
namespace {
// Stores a*x + b*y + constant compared with zero, in the same form the engine is given, so both
// sides judge the same constraint.
struct RandomConstraint {
    double a, b, constant;
    Relation relation;
    double priority;

    Expression expression(Variable x, Variable y) const { return Expression{{{x, a}, {y, b}}, constant}; }
    // Returns how far a point misses the constraint: |v| for equal, the positive part of v for
    // lessOrEqual, and the negative part for greaterOrEqual.
    double violation(double x, double y) const {
        double v = a * x + b * y + constant;
        switch (relation) {
        case Relation::equal:
            return std::fabs(v);
        case Relation::lessOrEqual:
            return std::max(0.0, v);
        case Relation::greaterOrEqual:
            return std::max(0.0, -v);
        }
        // This is reached only for a relation value outside the three listed.
        return 0;
    }
};

struct GridPoint {
    double x, y;
};

// The grid spans -12 to 12 in steps of 0.5, which gives 49 by 49 = 2401 points, and it is built
// once. Constants of at most 5 in size keep vertex coordinates within ±10, for example x + y = 5
// with y = -5 gives x = 10.
const std::vector<GridPoint>& grid() {
    static const std::vector<GridPoint> points = [] {
        std::vector<GridPoint> all;
        for (int i = -24; i <= 24; ++i) {
            for (int j = -24; j <= 24; ++j) {
                all.push_back(GridPoint{i / 2.0, j / 2.0});
            }
        }
        return all;
    }();
    return points;
}

// A set is satisfiable when some grid point meets all of its constraints within 1e-9; an empty set
// always is.
bool satisfiable(const std::vector<RandomConstraint>& set) {
    return std::any_of(grid().begin(), grid().end(), [&](const GridPoint& p) {
        return std::all_of(set.begin(), set.end(),
                           [&](const RandomConstraint& c) { return c.violation(p.x, p.y) < 1e-9; });
    });
}

RandomConstraint randomConstraint(std::mt19937& random) {
    // Three of the six entries are required, so about half the constraints drawn are required.
    static const double priorities[] = {required, required, required, compressionResistance, 500, hugging};
    static const Relation relations[] = {Relation::equal, Relation::lessOrEqual, Relation::greaterOrEqual};
    std::uniform_int_distribution<int> unit(-1, 1), constant(-5, 5), relation(0, 2), priority(0, 5);
    // A braced initializer evaluates its draws left to right, so a seed yields the same constraint
    // on every compiler.
    return RandomConstraint{double(unit(random)), double(unit(random)), double(constant(random)),
                            relations[relation(random)], priorities[priority(random)]};
}

// Checks the engine's state against the brute force; `constraints` maps ids to what they are.
void expectMatchesBruteForce(const LayoutEngine& engine, Variable x, Variable y,
                             const std::map<ConstraintId, RandomConstraint>& constraints,
                             const std::vector<LayoutEngine::Conflict>& conflicts,
                             const std::string& context) {
    const double vx = engine.value(x), vy = engine.value(y);
    std::vector<RandomConstraint> enforced;
    // Required constraints are visited in ascending id order, and each broken one must be
    // unsatisfiable together with the required ones kept before it.
    for (const auto& [id, c] : constraints) {
        // Optional constraints are never counted as broken here; they are judged only by the cost
        // checks below.
        if (c.priority < required) {
            continue;
        }
        if (engine.isBroken(id)) {
            std::vector<RandomConstraint> withIt = enforced;
            withIt.push_back(c);
            EXPECT_FALSE(satisfiable(withIt)) << context << ": broken " << id << " fits the earlier ones";
        } else {
            EXPECT_LT(c.violation(vx, vy), 1e-6) << context << ": required " << id << " does not hold";
            enforced.push_back(c);
        }
    }
    for (const auto& conflict : conflicts) {
        // Each reported conflict must be unsatisfiable, its broken id must be last, and dropping
        // any single member must make it satisfiable, which means the set is minimal.
        ASSERT_FALSE(conflict.involved.empty()) << context;
        EXPECT_EQ(conflict.broken, conflict.involved.back()) << context;
        EXPECT_TRUE(engine.isBroken(conflict.broken)) << context;
        std::vector<RandomConstraint> set;
        for (ConstraintId id : conflict.involved) {
            set.push_back(constraints.at(id));
        }
        EXPECT_FALSE(satisfiable(set)) << context << ": reported conflict is satisfiable";
        for (std::size_t skip = 0; skip < set.size(); ++skip) {
            std::vector<RandomConstraint> smaller = set;
            smaller.erase(smaller.begin() + static_cast<std::ptrdiff_t>(skip));
            EXPECT_TRUE(satisfiable(smaller)) << context << ": reported conflict is not minimal";
        }
    }

    // The priorities' sums of violations, from the highest, are as small as they can be.
    std::vector<GridPoint> candidates;
    // Candidates are the grid points that meet every enforced required constraint; the engine's
    // own point must do as well as the best of them.
    for (const GridPoint& p : grid()) {
        if (std::all_of(enforced.begin(), enforced.end(),
                        [&](const RandomConstraint& c) { return c.violation(p.x, p.y) < 1e-9; })) {
            candidates.push_back(p);
        }
    }
    ASSERT_FALSE(candidates.empty()) << context;
    // Levels are checked from the highest down. After each level, only the candidates that tie its
    // best cost are kept, so each lower level is compared only among points that are already
    // optimal above it.
    for (double level : {compressionResistance, 500.0, hugging}) {
        auto cost = [&](double px, double py) {
            double sum = 0;
            for (const auto& [id, c] : constraints) {
                if (c.priority == level) {
                    sum += c.violation(px, py);
                }
            }
            return sum;
        };
        double best = std::numeric_limits<double>::infinity();
        for (const GridPoint& p : candidates) {
            best = std::min(best, cost(p.x, p.y));
        }
        EXPECT_NEAR(cost(vx, vy), best, 1e-6) << context << ": not optimal at priority " << level;
        std::erase_if(candidates, [&](const GridPoint& p) { return cost(p.x, p.y) > best + 1e-9; });
    }
}
} // namespace

TEST(LayoutEngine, RandomSystemsMatchABruteForceSolution) {
    // Each seed builds 1 to 8 random constraints over x and y and solves once.
    for (unsigned seed = 0; seed < 500; ++seed) {
        std::mt19937 random(seed);
        LayoutEngine engine;
        Variable x = engine.addVariable("x");
        Variable y = engine.addVariable("y");
        std::map<ConstraintId, RandomConstraint> constraints;
        const int count = std::uniform_int_distribution<int>(1, 8)(random);
        for (int i = 0; i < count; ++i) {
            RandomConstraint c = randomConstraint(random);
            constraints.emplace(engine.addConstraint(c.expression(x, y), c.relation, c.priority, "random"),
                                c);
        }

        auto conflicts = engine.solve();

        const std::string context = "seed " + std::to_string(seed);
        expectMatchesBruteForce(engine, x, y, constraints, conflicts, context);
        std::set<ConstraintId> reported;
        for (const auto& conflict : conflicts) {
            reported.insert(conflict.broken);
        }
        // In a single solve, a constraint is broken exactly when the solve reported it.
        for (const auto& [id, c] : constraints) {
            EXPECT_EQ(engine.isBroken(id), reported.count(id) == 1) << context << ": every break is reported";
        }
    }
}

TEST(LayoutEngine, RandomEditsMatchABruteForceSolutionAfterEverySolve) {
    for (unsigned seed = 0; seed < 300; ++seed) {
        std::mt19937 random(seed);
        LayoutEngine engine;
        Variable x = engine.addVariable("x");
        Variable y = engine.addVariable("y");
        std::map<ConstraintId, RandomConstraint> constraints;
        std::set<ConstraintId> brokenAtLastSolve;
        for (int step = 0; step < 30; ++step) {
            // Adding is forced while fewer than 3 constraints exist, so pick never has to advance
            // into an empty map.
            const int action = constraints.size() < 3 ? 0 : std::uniform_int_distribution<int>(0, 3)(random);
            auto pick = [&] {
                auto it = constraints.begin();
                std::advance(it,
                             std::uniform_int_distribution<std::size_t>(0, constraints.size() - 1)(random));
                return it;
            };
            if (action == 0) {
                RandomConstraint c = randomConstraint(random);
                constraints.emplace(
                    engine.addConstraint(c.expression(x, y), c.relation, c.priority, "random"), c);
            } else if (action == 1) {
                auto it = pick();
                engine.removeConstraint(it->first);
                constraints.erase(it);
            } else if (action == 2) {
                auto it = pick();
                // The stored constant and the engine's constant are changed together, so the brute
                // force keeps describing the same system.
                it->second.constant = std::uniform_int_distribution<int>(-5, 5)(random);
                engine.setConstant(it->first, it->second.constant);
            } else {
                auto it = pick();
                // The priority is taken from a fresh random constraint, whose other draws are
                // thrown away.
                it->second.priority = randomConstraint(random).priority;
                engine.setPriority(it->first, it->second.priority);
            }
            // Solving on about one step in three lets several edits pile up between solves.
            if (std::uniform_int_distribution<int>(0, 2)(random) != 0) {
                continue;
            }

            auto conflicts = engine.solve();

            const std::string context = "seed " + std::to_string(seed) + " step " + std::to_string(step);
            expectMatchesBruteForce(engine, x, y, constraints, conflicts, context);
            std::set<ConstraintId> reported;
            for (const auto& conflict : conflicts) {
                reported.insert(conflict.broken);
            }
            for (const auto& [id, c] : constraints) {
                // Only constraints that newly broke since the last solve must be reported; one
                // that was already broken may stay silent, as a repeated solve does.
                if (engine.isBroken(id) && brokenAtLastSolve.count(id) == 0) {
                    EXPECT_EQ(reported.count(id), 1u)
                        << context << ": new break of " << id << " not reported";
                }
            }
            brokenAtLastSolve.clear();
            for (const auto& [id, c] : constraints) {
                if (engine.isBroken(id)) {
                    brokenAtLastSolve.insert(id);
                }
            }
        }
    }
}

// Larger random systems: after edits, the engine agrees with one built afresh from the same
// constraints (same broken ones, same sums of violations per priority).
TEST(LayoutEngine, IncrementalEditsAgreeWithAFreshEngine) {
    // Six variables, coefficients from -2 to 2 and constants from -20 to 20 give larger systems
    // than the grid search can check, so a second engine serves as the reference.
    constexpr int variableCount = 6;
    for (unsigned seed = 0; seed < 100; ++seed) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> coefficient(-2, 2), variable(0, variableCount - 1),
            constant(-20, 20);
        struct Spec {
            Expression expression;
            Relation relation;
            double priority;
        };
        auto randomSpec = [&] {
            static const double priorities[] = {required, required, required, 750, 500, 250, 1};
            static const Relation relations[] = {Relation::equal, Relation::lessOrEqual,
                                                 Relation::greaterOrEqual};
            Spec spec{{{}, double(constant(random))},
                      relations[std::uniform_int_distribution<int>(0, 2)(random)],
                      priorities[std::uniform_int_distribution<int>(0, 6)(random)]};
            for (int t = std::uniform_int_distribution<int>(1, 3)(random); t > 0; --t) {
                // The indices 0 to 5 are used as the ids of the six variables added below. Terms
                // may repeat a variable, and a coefficient may be 0.
                spec.expression.terms.push_back({Variable(variable(random)), double(coefficient(random))});
            }
            return spec;
        };
        LayoutEngine engine;
        for (int v = 0; v < variableCount; ++v) {
            engine.addVariable("v" + std::to_string(v));
        }
        std::map<ConstraintId, Spec> specs;
        for (int step = 0; step < 60; ++step) {
            // While fewer than 5 specs exist, action is 0, so the iterator chosen below is used
            // only when the map is not empty.
            const int action = specs.size() < 5 ? 0 : std::uniform_int_distribution<int>(0, 4)(random);
            auto it = specs.begin();
            if (!specs.empty()) {
                std::advance(it, std::uniform_int_distribution<std::size_t>(0, specs.size() - 1)(random));
            }
            if (action <= 1) {
                Spec spec = randomSpec();
                specs.emplace(engine.addConstraint(spec.expression, spec.relation, spec.priority, "random"),
                              spec);
            } else if (action == 2) {
                engine.removeConstraint(it->first);
                specs.erase(it);
            } else if (action == 3) {
                it->second.expression.constant = constant(random);
                engine.setConstant(it->first, it->second.expression.constant);
            } else {
                it->second.priority = randomSpec().priority;
                engine.setPriority(it->first, it->second.priority);
            }
            // Solving on every fifth step makes later edits start from a solved state rather than
            // only from a fresh one.
            if (step % 5 == 4) {
                engine.solve();
            }
        }
        engine.solve();

        LayoutEngine fresh;
        for (int v = 0; v < variableCount; ++v) {
            fresh.addVariable("v" + std::to_string(v));
        }
        std::map<ConstraintId, ConstraintId> freshId;
        for (const auto& [id, spec] : specs) {
            // The copies go in following the ascending ids of the edited engine; freshId maps each
            // old id to its new one.
            freshId[id] = fresh.addConstraint(spec.expression, spec.relation, spec.priority, "copy");
        }
        fresh.solve();

        const std::string context = "seed " + std::to_string(seed);
        // Measures a spec's violation from an engine's values, in the same way as
        // RandomConstraint::violation but for any list of terms.
        auto evaluate = [](const LayoutEngine& e, const Spec& spec) {
            double v = spec.expression.constant;
            for (const auto& term : spec.expression.terms) {
                v += term.coefficient * e.value(term.variable);
            }
            return spec.relation == Relation::equal         ? std::fabs(v)
                   : spec.relation == Relation::lessOrEqual ? std::max(0.0, v)
                                                            : std::max(0.0, -v);
        };
        // Keyed by priority, each pair holds the summed violation in the edited engine and in the
        // fresh one; required constraints never enter it.
        std::map<double, std::pair<double, double>> costs;
        for (const auto& [id, spec] : specs) {
            EXPECT_EQ(engine.isBroken(id), fresh.isBroken(freshId[id])) << context << ": constraint " << id;
            if (spec.priority >= required) {
                if (!engine.isBroken(id)) {
                    EXPECT_LT(evaluate(engine, spec), 1e-6) << context;
                }
            } else {
                costs[spec.priority].first += evaluate(engine, spec);
                costs[spec.priority].second += evaluate(fresh, spec);
            }
        }
        // The map is sorted in ascending order, so walking it in reverse checks the highest
        // optional priority first.
        for (auto it = costs.rbegin(); it != costs.rend(); ++it) {
            EXPECT_NEAR(it->second.first, it->second.second, 1e-6) << context << ": priority " << it->first;
            if (std::fabs(it->second.first - it->second.second) > 1e-6) {
                break; // lower priorities may differ once a higher one does
            }
        }
    }
}

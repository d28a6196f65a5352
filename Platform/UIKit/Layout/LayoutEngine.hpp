#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class SimplexTableau;

// A linear constraint solver for view layout (incremental Cassowary simplex).
//
// Constraints are linear expressions over variables compared with 0, each with a priority
// from 1 to 1000. Required ones (1000) must hold; the others are met as well as possible,
// a higher priority always winning over any amount of lower ones (every distinct priority
// is its own strength tier, compared lexicographically). Within one priority the engine
// minimises the sum of the violations. A variable in no constraint is 0; where the
// constraints leave freedom, the result is a corner of the solutions, the same for the same
// sequence of calls.
//
// Conflicts: required constraints are taken in the order they were added (their ids). One
// that cannot hold together with the earlier required ones is broken: it stays registered
// but is not enforced, and the engine reports it with the required constraints that
// together contradict it (a minimal set). So of the constraints involved in a conflict,
// the most recently added one is broken. Whenever a change could let a broken constraint
// hold again (a removal, a new constant or priority), it is re-checked, and the same rule
// decides; the set of broken constraints is always the one this order would give.
//
// Changes (add, remove, setConstant, setPriority) update the tableau at once; solve()
// finishes the optimisation and publishes the values. Not thread-safe: one owner (the
// main thread's layout) uses it.
class LayoutEngine {
public:
    using Variable = std::uint32_t;
    using ConstraintId = std::uint64_t;
    struct Term {
        Variable variable;
        double coefficient;
    };
    // sum(coefficient * variable) + constant
    struct Expression {
        std::vector<Term> terms;
        double constant = 0;
    };
    // expression (relation) 0
    enum class Relation { lessOrEqual, equal, greaterOrEqual };
    // Priorities run from 1 to 1000.
    static constexpr double required = 1000;

    // Required constraints that cannot all hold.
    struct Conflict {
        // The constraints that together make the conflict, in the order they were added.
        std::vector<ConstraintId> involved;
        // The one the engine dropped (kept registered, but unsatisfied): the most recently added.
        ConstraintId broken;
    };

    LayoutEngine();
    ~LayoutEngine();
    // A moved-from engine may only be destroyed or assigned to.
    LayoutEngine(LayoutEngine&&) noexcept;
    LayoutEngine& operator=(LayoutEngine&&) noexcept;

    Variable addVariable(std::string name);
    // Throws std::out_of_range for a variable this engine did not make.
    const std::string& variableName(Variable) const;

    // Throws std::invalid_argument for an unknown variable, a non-finite number or a priority
    // outside 1...1000. A required constraint that conflicts is registered but broken.
    ConstraintId addConstraint(Expression expression, Relation relation, double priority,
                               std::string description);
    // Unknown ids (already removed) are ignored.
    void removeConstraint(ConstraintId id);
    bool hasConstraint(ConstraintId id) const;
    // Replaces the expression's constant. Cheap: the tableau is updated in place (only a
    // change that makes required constraints contradict each other rebuilds it).
    void setConstant(ConstraintId id, double constant);
    // May rebuild the constraint's part of the tableau.
    void setPriority(ConstraintId id, double priority);
    double priority(ConstraintId id) const;
    // Throws std::out_of_range for unknown ids.
    const std::string& description(ConstraintId id) const;

    // Brings all variable values up to date. Returns the conflicts found since the last call
    // whose broken constraint is still registered and broken (empty when all required
    // constraints hold). A constraint that stays broken is reported once, when it breaks.
    std::vector<Conflict> solve();
    // The value at the last solve() (0 before the first).
    double value(Variable) const;
    // A required constraint dropped for a conflict.
    bool isBroken(ConstraintId id) const;

    std::size_t variableCount() const { return names_.size(); }
    std::size_t constraintCount() const { return constraints_.size(); }

private:
    struct Record {
        Expression expression;
        Relation relation;
        double priority;
        std::string description;
    };

    Record& record(ConstraintId id);
    const Record& record(ConstraintId id) const;
    void enforce(ConstraintId id, bool wasBroken);
    void recheckBrokenFrom(ConstraintId first);
    void rebuild();
    bool holdTogether(const std::vector<ConstraintId>& ids) const;
    std::vector<ConstraintId> minimalConflict(std::vector<ConstraintId> candidates,
                                              ConstraintId broken) const;
    std::vector<ConstraintId> explainBroken(ConstraintId broken) const;

    std::vector<std::string> names_;
    std::vector<double> values_;
    std::map<ConstraintId, Record> constraints_;
    std::set<ConstraintId> broken_;
    std::vector<Conflict> pending_;
    std::unique_ptr<SimplexTableau> tableau_;
    ConstraintId nextId_ = 1;
};

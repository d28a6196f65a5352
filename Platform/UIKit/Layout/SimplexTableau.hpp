#pragma once

#include <UIKit/Layout/LayoutEngine.hpp>

#include <cstdint>
#include <unordered_map>
#include <vector>

// The simplex tableau behind LayoutEngine (Cassowary). Rows read
// "basic = constant + sum(coefficient * parametric)"; parametric symbols are 0.
//
// Symbols: one external per engine variable (unrestricted), and per constraint a marker
// (a slack for inequalities, a dummy for required equalities, an error for other
// equalities) plus, for non-required constraints, one more error symbol. Slacks and errors
// are >= 0; dummies are fixed at 0. The objective is one row per priority, minimised
// lexicographically from the highest priority down; each holds the sum of its errors.
//
// Invariants the algorithms rely on: rows whose basic symbol is restricted (slack, error,
// dummy) keep a constant >= 0 (dummy rows exactly 0) and never contain an external; the
// objective rows never contain an external either. A marker appears in its own
// constraint's original row only, so its column records how every row depends on that
// constraint: changing the constraint's constant is a shift along that column, and the
// required constraints behind a contradiction are the owners of the markers in it.
//
// Pivoting follows Bland's rule (lowest symbol first, for entering and for ties in
// leaving), so the simplex cannot cycle; iteration caps guard against numerical trouble.
class SimplexTableau {
public:
    using Owner = LayoutEngine::ConstraintId;

    struct AddResult {
        bool added = true;
        // When not added: the owners of the constraints that, with the new one, cannot all
        // hold. Enough to make the contradiction, not necessarily minimal.
        std::vector<Owner> involved;
    };

    // Adds a constraint (terms already merged by variable). Non-required constraints always
    // go in; a required one that cannot hold with the required ones present is left out and
    // the tableau is unchanged in meaning.
    AddResult add(Owner owner, const LayoutEngine::Expression& expression, LayoutEngine::Relation relation,
                  double priority);
    void remove(Owner owner);
    bool contains(Owner owner) const { return handles_.count(owner) != 0; }
    // Replaces a constraint's constant in place and restores feasibility with the dual
    // simplex. false: the required constraints no longer hold together; the tableau is then
    // unusable and must be rebuilt.
    bool setConstant(Owner owner, double constant);
    // Minimises the objective (nothing to do when nothing changed since the last call).
    void optimize();
    double value(LayoutEngine::Variable variable) const;

private:
    using Symbol = std::uint32_t;
    using Slot = std::uint32_t;
    static constexpr Symbol noSymbol = UINT32_MAX;
    static constexpr Slot noSlot = UINT32_MAX;
    static constexpr Owner noOwner = 0;

    enum class Kind : std::uint8_t { external, slack, error, dummy };
    struct Cell {
        Symbol symbol;
        double coefficient;
    };
    // Cells sorted by symbol.
    struct Row {
        double constant = 0;
        std::vector<Cell> cells;
    };
    struct SymbolInfo {
        Kind kind;
        Owner owner;
        Slot row;                 // the row it is basic in, or noSlot
        std::vector<Slot> column; // the rows it appears in as a parametric symbol
    };
    struct Handle {
        Symbol marker;
        Symbol other;
        double markerCoefficient; // the marker's coefficient in the constraint's original row
        double constant;
        double priority;
    };
    struct Level {
        double priority;
        Row row;
        int users;
    };

    Symbol newSymbol(Kind kind, Owner owner);
    void freeSymbol(Symbol symbol);
    Symbol external(LayoutEngine::Variable variable);
    bool restricted(Symbol symbol) const { return symbols_[symbol].kind != Kind::external; }
    bool pivotable(Symbol symbol) const {
        return symbols_[symbol].kind == Kind::slack || symbols_[symbol].kind == Kind::error;
    }

    static double coefficient(const Row& row, Symbol symbol);
    void addCell(Row& row, Slot slot, Symbol symbol, double coefficient);
    void eraseCell(Row& row, Slot slot, Symbol symbol);
    void accumulate(Row& target, Slot slot, const Row& source, double factor);
    void link(Symbol symbol, Slot slot) { symbols_[symbol].column.push_back(slot); }
    void unlink(Symbol symbol, Slot slot);

    Slot insertRow(Symbol basic, Row row);
    Row takeRow(Slot slot);
    void substitute(Symbol symbol, const Row& definition);
    void pivot(Slot slot, Symbol entering);
    void purge(Symbol symbol);
    void noteIfInfeasible(Slot slot);

    Level& level(double priority);
    Level* findLevel(double priority);
    Row makeRow(const LayoutEngine::Expression& expression);
    Symbol chooseSubject(const Row& row, Symbol marker, Symbol other) const;
    bool addWithArtificialVariable(Row row, std::vector<Owner>& involved);
    void collectOwners(const Row& row, std::vector<Owner>& owners) const;

    bool optimize(const std::vector<Row*>& objective);
    Symbol chooseEntering(const std::vector<Row*>& objective) const;
    Slot chooseLeaving(Symbol entering) const;
    Slot markerLeavingRow(Symbol marker) const;
    bool dualOptimize();
    int compareRatios(Symbol a, double aCoefficient, Symbol b, double bCoefficient) const;
    std::size_t iterationCap() const;

    std::vector<SymbolInfo> symbols_;
    std::vector<Symbol> freeSymbols_;
    std::vector<Row> rows_;
    std::vector<Symbol> basic_; // per slot; noSymbol for a free slot
    std::vector<Slot> freeSlots_;
    std::vector<Symbol> externals_; // per engine variable; noSymbol until first used
    std::unordered_map<Owner, Handle> handles_;
    std::vector<Level> levels_; // highest priority first
    Row* artificial_ = nullptr; // phase-one objective while an artificial variable is in use
    std::vector<Symbol> infeasible_;
    std::vector<Cell> scratch_;
    std::vector<Slot> columnCopy_;
    bool dirty_ = false;
};

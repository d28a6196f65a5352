#include <UIKit/Layout/SimplexTableau.hpp>

#include <algorithm>
#include <cmath>

namespace {
// Coefficients and constants closer to 0 than this are 0. Layout works in points, so values
// stay within a few thousand and coefficients near 1.
constexpr double epsilon = 1e-8;

bool nearZero(double value) {
    return std::fabs(value) < epsilon;
}
} // namespace

// Symbols

SimplexTableau::Symbol SimplexTableau::newSymbol(Kind kind, Owner owner) {
    if (!freeSymbols_.empty()) {
        Symbol symbol = freeSymbols_.back();
        freeSymbols_.pop_back();
        SymbolInfo& info = symbols_[symbol];
        info.kind = kind;
        info.owner = owner;
        info.row = noSlot;
        info.column.clear();
        return symbol;
    }
    symbols_.push_back(SymbolInfo{kind, owner, noSlot, {}});
    return static_cast<Symbol>(symbols_.size() - 1);
}

void SimplexTableau::freeSymbol(Symbol symbol) {
    purge(symbol);
    symbols_[symbol].owner = noOwner;
    freeSymbols_.push_back(symbol);
}

SimplexTableau::Symbol SimplexTableau::external(LayoutEngine::Variable variable) {
    if (variable >= externals_.size()) {
        externals_.resize(variable + 1, noSymbol);
    }
    if (externals_[variable] == noSymbol) {
        externals_[variable] = newSymbol(Kind::external, noOwner);
    }
    return externals_[variable];
}

// Rows. A slot other than noSlot names the tableau row being edited, whose symbols' columns
// must follow; objective and scratch rows pass noSlot.

double SimplexTableau::coefficient(const Row& row, Symbol symbol) {
    auto it = std::lower_bound(row.cells.begin(), row.cells.end(), symbol,
                               [](const Cell& cell, Symbol s) { return cell.symbol < s; });
    return it != row.cells.end() && it->symbol == symbol ? it->coefficient : 0.0;
}

void SimplexTableau::addCell(Row& row, Slot slot, Symbol symbol, double value) {
    auto it = std::lower_bound(row.cells.begin(), row.cells.end(), symbol,
                               [](const Cell& cell, Symbol s) { return cell.symbol < s; });
    if (it != row.cells.end() && it->symbol == symbol) {
        it->coefficient += value;
        if (nearZero(it->coefficient)) {
            row.cells.erase(it);
            if (slot != noSlot) {
                unlink(symbol, slot);
            }
        }
        return;
    }
    if (nearZero(value)) {
        return;
    }
    row.cells.insert(it, Cell{symbol, value});
    if (slot != noSlot) {
        link(symbol, slot);
    }
}

void SimplexTableau::eraseCell(Row& row, Slot slot, Symbol symbol) {
    auto it = std::lower_bound(row.cells.begin(), row.cells.end(), symbol,
                               [](const Cell& cell, Symbol s) { return cell.symbol < s; });
    if (it == row.cells.end() || it->symbol != symbol) {
        return;
    }
    row.cells.erase(it);
    if (slot != noSlot) {
        unlink(symbol, slot);
    }
}

// target += factor * source, merging the sorted cells.
void SimplexTableau::accumulate(Row& target, Slot slot, const Row& source, double factor) {
    target.constant += factor * source.constant;
    scratch_.clear();
    scratch_.reserve(target.cells.size() + source.cells.size());
    auto a = target.cells.begin();
    auto b = source.cells.begin();
    while (a != target.cells.end() || b != source.cells.end()) {
        if (b == source.cells.end() || (a != target.cells.end() && a->symbol < b->symbol)) {
            scratch_.push_back(*a++);
        } else if (a == target.cells.end() || b->symbol < a->symbol) {
            double value = factor * b->coefficient;
            if (!nearZero(value)) {
                scratch_.push_back(Cell{b->symbol, value});
                if (slot != noSlot) {
                    link(b->symbol, slot);
                }
            }
            ++b;
        } else {
            double value = a->coefficient + factor * b->coefficient;
            if (!nearZero(value)) {
                scratch_.push_back(Cell{a->symbol, value});
            } else if (slot != noSlot) {
                unlink(a->symbol, slot);
            }
            ++a;
            ++b;
        }
    }
    target.cells.swap(scratch_);
}

void SimplexTableau::unlink(Symbol symbol, Slot slot) {
    auto& column = symbols_[symbol].column;
    auto it = std::find(column.begin(), column.end(), slot);
    if (it != column.end()) {
        *it = column.back();
        column.pop_back();
    }
}

SimplexTableau::Slot SimplexTableau::insertRow(Symbol basic, Row row) {
    Slot slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
        rows_[slot] = std::move(row);
        basic_[slot] = basic;
    } else {
        slot = static_cast<Slot>(rows_.size());
        rows_.push_back(std::move(row));
        basic_.push_back(basic);
    }
    symbols_[basic].row = slot;
    for (const Cell& cell : rows_[slot].cells) {
        link(cell.symbol, slot);
    }
    return slot;
}

SimplexTableau::Row SimplexTableau::takeRow(Slot slot) {
    Row row = std::move(rows_[slot]);
    rows_[slot] = Row{};
    for (const Cell& cell : row.cells) {
        unlink(cell.symbol, slot);
    }
    symbols_[basic_[slot]].row = noSlot;
    basic_[slot] = noSymbol;
    freeSlots_.push_back(slot);
    return row;
}

// Replaces `symbol` by its definition in every row and objective that uses it.
void SimplexTableau::substitute(Symbol symbol, const Row& definition) {
    columnCopy_ = symbols_[symbol].column;
    for (Slot slot : columnCopy_) {
        Row& row = rows_[slot];
        double factor = coefficient(row, symbol);
        eraseCell(row, slot, symbol);
        accumulate(row, slot, definition, factor);
        noteIfInfeasible(slot);
    }
    auto substituteIn = [&](Row& objective) {
        double factor = coefficient(objective, symbol);
        if (factor != 0.0) {
            eraseCell(objective, noSlot, symbol);
            accumulate(objective, noSlot, definition, factor);
        }
    };
    for (Level& level : levels_) {
        substituteIn(level.row);
    }
    if (artificial_ != nullptr) {
        substituteIn(*artificial_);
    }
}

// Makes `entering` basic in the row at `slot`; the row's basic symbol becomes parametric.
void SimplexTableau::pivot(Slot slot, Symbol entering) {
    Row& row = rows_[slot];
    Symbol leaving = basic_[slot];
    double scale = -1.0 / coefficient(row, entering);
    eraseCell(row, slot, entering);
    addCell(row, slot, leaving, -1.0);
    row.constant *= scale;
    for (Cell& cell : row.cells) {
        cell.coefficient *= scale;
    }
    basic_[slot] = entering;
    symbols_[leaving].row = noSlot;
    symbols_[entering].row = slot;
    substitute(entering, row);
}

// Takes a symbol out of the tableau entirely: its row if basic, and any cells left.
void SimplexTableau::purge(Symbol symbol) {
    columnCopy_ = symbols_[symbol].column;
    for (Slot slot : columnCopy_) {
        eraseCell(rows_[slot], slot, symbol);
    }
    for (Level& level : levels_) {
        eraseCell(level.row, noSlot, symbol);
    }
    if (artificial_ != nullptr) {
        eraseCell(*artificial_, noSlot, symbol);
    }
    if (symbols_[symbol].row != noSlot) {
        takeRow(symbols_[symbol].row);
    }
}

void SimplexTableau::noteIfInfeasible(Slot slot) {
    Symbol basic = basic_[slot];
    if (pivotable(basic) && rows_[slot].constant < -epsilon) {
        infeasible_.push_back(basic);
    }
}

SimplexTableau::Level& SimplexTableau::level(double priority) {
    auto it =
        std::find_if(levels_.begin(), levels_.end(), [&](const Level& l) { return l.priority <= priority; });
    if (it != levels_.end() && it->priority == priority) {
        return *it;
    }
    return *levels_.insert(it, Level{priority, Row{}, 0});
}

SimplexTableau::Level* SimplexTableau::findLevel(double priority) {
    for (Level& l : levels_) {
        if (l.priority == priority) {
            return &l;
        }
    }
    return nullptr;
}

// Adding and removing constraints

// The expression with every basic variable replaced by its row.
SimplexTableau::Row SimplexTableau::makeRow(const LayoutEngine::Expression& expression) {
    Row row;
    row.constant = expression.constant;
    for (const LayoutEngine::Term& term : expression.terms) {
        if (term.coefficient == 0.0) {
            continue;
        }
        Symbol symbol = external(term.variable);
        Slot slot = symbols_[symbol].row;
        if (slot != noSlot) {
            accumulate(row, noSlot, rows_[slot], term.coefficient);
        } else {
            addCell(row, noSlot, symbol, term.coefficient);
        }
    }
    return row;
}

// The symbol the new row can be solved for while keeping every restricted row >= 0: an
// external, else one of the constraint's own new symbols with a negative coefficient (the
// row's constant is >= 0 here). Existing slacks are not candidates: they appear in other rows.
SimplexTableau::Symbol SimplexTableau::chooseSubject(const Row& row, Symbol marker, Symbol other) const {
    for (const Cell& cell : row.cells) {
        if (symbols_[cell.symbol].kind == Kind::external) {
            return cell.symbol;
        }
    }
    if (pivotable(marker) && coefficient(row, marker) < 0.0) {
        return marker;
    }
    if (other != noSymbol && pivotable(other) && coefficient(row, other) < 0.0) {
        return other;
    }
    return noSymbol;
}

SimplexTableau::AddResult SimplexTableau::add(Owner owner, const LayoutEngine::Expression& expression,
                                              LayoutEngine::Relation relation, double priority) {
    const bool required = priority >= LayoutEngine::required;
    Row row = makeRow(expression);
    Handle handle{noSymbol, noSymbol, 1.0, expression.constant, priority};

    // The original row: expression + marker terms = 0.
    if (relation != LayoutEngine::Relation::equal) {
        // expression + s = 0 for <=, expression - s = 0 for >=; an error e relaxes it.
        double sign = relation == LayoutEngine::Relation::lessOrEqual ? 1.0 : -1.0;
        handle.marker = newSymbol(Kind::slack, owner);
        handle.markerCoefficient = sign;
        addCell(row, noSlot, handle.marker, sign);
        if (!required) {
            handle.other = newSymbol(Kind::error, owner);
            addCell(row, noSlot, handle.other, -sign);
            addCell(level(priority).row, noSlot, handle.other, 1.0);
        }
    } else if (required) {
        handle.marker = newSymbol(Kind::dummy, owner);
        addCell(row, noSlot, handle.marker, 1.0);
    } else {
        // expression = e+ - e-
        handle.marker = newSymbol(Kind::error, owner);
        handle.markerCoefficient = -1.0;
        handle.other = newSymbol(Kind::error, owner);
        addCell(row, noSlot, handle.marker, -1.0);
        addCell(row, noSlot, handle.other, 1.0);
        Level& l = level(priority);
        addCell(l.row, noSlot, handle.marker, 1.0);
        addCell(l.row, noSlot, handle.other, 1.0);
    }
    if (!required) {
        level(priority).users += 1;
    }

    if (row.constant < 0.0) {
        row.constant = -row.constant;
        for (Cell& cell : row.cells) {
            cell.coefficient = -cell.coefficient;
        }
    }

    AddResult result;
    Symbol subject = chooseSubject(row, handle.marker, handle.other);
    if (subject == noSymbol) {
        bool onlyDummies = std::all_of(row.cells.begin(), row.cells.end(),
                                       [&](const Cell& c) { return symbols_[c.symbol].kind == Kind::dummy; });
        if (onlyDummies) {
            // Fixed symbols only: the constraint is implied by the required equalities, or
            // contradicts them.
            if (!nearZero(row.constant)) {
                result.added = false;
                collectOwners(row, result.involved);
            }
            subject = handle.marker;
        }
    }
    if (result.added && subject != noSymbol) {
        double scale = -1.0 / coefficient(row, subject);
        eraseCell(row, noSlot, subject);
        row.constant *= scale;
        for (Cell& cell : row.cells) {
            cell.coefficient *= scale;
        }
        substitute(subject, row);
        insertRow(subject, std::move(row));
    } else if (result.added) {
        result.added = addWithArtificialVariable(std::move(row), result.involved);
    }

    dirty_ = true;
    if (!result.added) {
        // Only required constraints fail, and they have no error symbols or level.
        freeSymbol(handle.marker);
        if (std::find(result.involved.begin(), result.involved.end(), owner) == result.involved.end()) {
            result.involved.push_back(owner);
        }
        std::sort(result.involved.begin(), result.involved.end());
        return result;
    }
    handles_[owner] = handle;
    return result;
}

// Phase one of the two-phase simplex for a row that has no safe subject: a new basic
// variable a = row, then minimise a. a reaches 0 exactly when the constraint can hold. If
// not, a is still basic (a parametric a would leave the objective "a" at 0); its row, the
// final objective, is a combination of the original rows whose non-zero marker columns name
// the required constraints behind the contradiction. Dropping that row leaves the old system.
bool SimplexTableau::addWithArtificialVariable(Row row, std::vector<Owner>& involved) {
    Symbol artificial = newSymbol(Kind::slack, noOwner);
    Row objective = row;
    insertRow(artificial, std::move(row));
    artificial_ = &objective;
    optimize(std::vector<Row*>{&objective});
    artificial_ = nullptr;
    const bool success = nearZero(objective.constant);

    Slot slot = symbols_[artificial].row;
    if (slot != noSlot) {
        Row remaining = takeRow(slot);
        if (!success) {
            collectOwners(remaining, involved);
            freeSymbol(artificial);
            return false;
        }
        if (!remaining.cells.empty()) {
            // a = 0 here: keep the constraint by solving its row for another symbol.
            Symbol entering = noSymbol;
            for (const Cell& cell : remaining.cells) {
                if (pivotable(cell.symbol)) {
                    entering = cell.symbol;
                    break;
                }
            }
            if (entering == noSymbol) {
                entering = remaining.cells.front().symbol;
            }
            double scale = -1.0 / coefficient(remaining, entering);
            eraseCell(remaining, noSlot, entering);
            remaining.constant *= scale;
            for (Cell& cell : remaining.cells) {
                cell.coefficient *= scale;
            }
            substitute(entering, remaining);
            insertRow(entering, std::move(remaining));
        }
    }
    // A parametric a is 0 for good: drop its column.
    freeSymbol(artificial);
    return success;
}

void SimplexTableau::collectOwners(const Row& row, std::vector<Owner>& owners) const {
    for (const Cell& cell : row.cells) {
        Owner owner = symbols_[cell.symbol].owner;
        if (owner != noOwner && !nearZero(cell.coefficient)) {
            owners.push_back(owner);
        }
    }
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
}

void SimplexTableau::remove(Owner owner) {
    auto it = handles_.find(owner);
    if (it == handles_.end()) {
        return;
    }
    const Handle handle = it->second;
    handles_.erase(it);

    Level* errorLevel = handle.priority < LayoutEngine::required ? findLevel(handle.priority) : nullptr;
    if (errorLevel != nullptr) {
        for (Symbol error : {handle.marker, handle.other}) {
            if (error == noSymbol || symbols_[error].kind != Kind::error) {
                continue;
            }
            Slot slot = symbols_[error].row;
            if (slot != noSlot) {
                accumulate(errorLevel->row, noSlot, rows_[slot], -1.0);
            } else {
                addCell(errorLevel->row, noSlot, error, -1.0);
            }
        }
    }

    // Make the marker basic without losing feasibility, then drop its row: no other row
    // depends on the constraint any more.
    if (symbols_[handle.marker].row == noSlot) {
        Slot slot = markerLeavingRow(handle.marker);
        if (slot != noSlot) {
            pivot(slot, handle.marker);
        }
    }
    freeSymbol(handle.marker);
    if (handle.other != noSymbol) {
        freeSymbol(handle.other);
    }
    if (errorLevel != nullptr && --errorLevel->users == 0) {
        levels_.erase(levels_.begin() + (errorLevel - levels_.data()));
    }
    dirty_ = true;
}

// The row to pivot the marker into, so that every restricted row stays feasible while the
// marker takes whatever value its row gives it: a dummy's row first (it must stay 0, so the
// marker may not move at all), then among the other restricted rows the tightest bound when
// the marker grows (negative coefficients), else when it shrinks; an external's row only when
// the marker is in no restricted row. Ties go to the lowest basic symbol.
SimplexTableau::Slot SimplexTableau::markerLeavingRow(Symbol marker) const {
    Slot fixed = noSlot, first = noSlot, second = noSlot, third = noSlot;
    double firstRatio = 0, secondRatio = 0;
    for (Slot slot : symbols_[marker].column) {
        Symbol basic = basic_[slot];
        const Row& row = rows_[slot];
        double c = coefficient(row, marker);
        if (symbols_[basic].kind == Kind::dummy) {
            if (fixed == noSlot || basic < basic_[fixed]) {
                fixed = slot;
            }
        } else if (!restricted(basic)) {
            if (third == noSlot || basic < basic_[third]) {
                third = slot;
            }
        } else if (c < 0.0) {
            double ratio = -row.constant / c;
            if (first == noSlot || ratio < firstRatio || (ratio == firstRatio && basic < basic_[first])) {
                first = slot;
                firstRatio = ratio;
            }
        } else {
            double ratio = row.constant / c;
            if (second == noSlot || ratio < secondRatio || (ratio == secondRatio && basic < basic_[second])) {
                second = slot;
                secondRatio = ratio;
            }
        }
    }
    if (fixed != noSlot) {
        return fixed;
    }
    return first != noSlot ? first : second != noSlot ? second : third;
}

// Changing a constraint's constant by d is the substitution marker -> marker + d / m in its
// original row (m: the marker's coefficient there), and the marker is in no other original
// row. So shift every row along the marker's column. Objective coefficients do not change,
// so the tableau stays optimal; only feasibility may be lost, which the dual simplex restores.
bool SimplexTableau::setConstant(Owner owner, double constant) {
    auto it = handles_.find(owner);
    if (it == handles_.end()) {
        return true;
    }
    optimize();
    Handle& handle = it->second;
    const double delta = constant - handle.constant;
    handle.constant = constant;
    if (delta == 0.0) {
        return true;
    }
    const double shift = delta / handle.markerCoefficient;
    infeasible_.clear();
    bool consistent = true;
    auto check = [&](Slot slot) {
        if (symbols_[basic_[slot]].kind == Kind::dummy) {
            // A required equality that was implied by others: now it must still be.
            consistent = consistent && nearZero(rows_[slot].constant);
        } else {
            noteIfInfeasible(slot);
        }
    };
    Slot slot = symbols_[handle.marker].row;
    if (slot != noSlot) {
        rows_[slot].constant -= shift;
        check(slot);
    } else {
        for (Slot s : symbols_[handle.marker].column) {
            rows_[s].constant += coefficient(rows_[s], handle.marker) * shift;
            check(s);
        }
        for (Level& l : levels_) {
            l.row.constant += coefficient(l.row, handle.marker) * shift;
        }
    }
    return consistent && dualOptimize();
}

// Optimisation

void SimplexTableau::optimize() {
    if (!dirty_) {
        return;
    }
    std::vector<Row*> objective;
    objective.reserve(levels_.size());
    for (Level& l : levels_) {
        objective.push_back(&l.row);
    }
    optimize(objective);
    dirty_ = false;
}

// Primal simplex on a lexicographic objective (rows from the most important).
bool SimplexTableau::optimize(const std::vector<Row*>& objective) {
    for (std::size_t i = 0, cap = iterationCap(); i < cap; ++i) {
        Symbol entering = chooseEntering(objective);
        if (entering == noSymbol) {
            return true;
        }
        Slot slot = chooseLeaving(entering);
        if (slot == noSlot) {
            return false; // unbounded; a sum of errors cannot be
        }
        pivot(slot, entering);
    }
    return false;
}

// Bland's rule: the lowest slack or error whose lexicographic cost is negative, i.e. whose
// first non-zero coefficient, from the most important objective row down, is negative.
SimplexTableau::Symbol SimplexTableau::chooseEntering(const std::vector<Row*>& objective) const {
    Symbol best = noSymbol;
    for (std::size_t l = 0; l < objective.size(); ++l) {
        for (const Cell& cell : objective[l]->cells) {
            if (cell.symbol >= best) {
                break;
            }
            if (!pivotable(cell.symbol) || cell.coefficient > -epsilon) {
                continue;
            }
            bool decidedAbove = false;
            for (std::size_t h = 0; h < l && !decidedAbove; ++h) {
                decidedAbove = !nearZero(coefficient(*objective[h], cell.symbol));
            }
            if (!decidedAbove) {
                best = cell.symbol;
                break;
            }
        }
    }
    return best;
}

// The restricted row that first reaches 0 as `entering` grows (ties: lowest basic symbol).
SimplexTableau::Slot SimplexTableau::chooseLeaving(Symbol entering) const {
    Slot best = noSlot;
    double bestRatio = 0;
    for (Slot slot : symbols_[entering].column) {
        Symbol basic = basic_[slot];
        if (!restricted(basic)) {
            continue;
        }
        double a = coefficient(rows_[slot], entering);
        double ratio;
        if (symbols_[basic].kind == Kind::dummy) {
            ratio = 0; // fixed at 0: any move is blocked at once
        } else if (a < -epsilon) {
            ratio = std::max(0.0, rows_[slot].constant) / -a;
        } else {
            continue;
        }
        if (best == noSlot || ratio < bestRatio || (ratio == bestRatio && basic < basic_[best])) {
            best = slot;
            bestRatio = ratio;
        }
    }
    return best;
}

// Dual simplex: while a restricted row is negative, pivot it out on the symbol that keeps
// the objective optimal (smallest lexicographic cost ratio; ties: lowest symbol).
bool SimplexTableau::dualOptimize() {
    for (std::size_t i = 0, cap = iterationCap(); i < cap; ++i) {
        Symbol leaving = noSymbol;
        std::size_t kept = 0;
        for (Symbol symbol : infeasible_) {
            Slot slot = symbols_[symbol].row;
            if (slot == noSlot || rows_[slot].constant >= -epsilon) {
                continue;
            }
            infeasible_[kept++] = symbol;
            leaving = std::min(leaving, symbol);
        }
        infeasible_.resize(kept);
        if (leaving == noSymbol) {
            return true;
        }
        Slot slot = symbols_[leaving].row;
        Symbol entering = noSymbol;
        double enteringCoefficient = 0;
        for (const Cell& cell : rows_[slot].cells) {
            if (!pivotable(cell.symbol) || cell.coefficient <= epsilon) {
                continue;
            }
            if (entering == noSymbol ||
                compareRatios(cell.symbol, cell.coefficient, entering, enteringCoefficient) < 0) {
                entering = cell.symbol;
                enteringCoefficient = cell.coefficient;
            }
        }
        if (entering == noSymbol) {
            infeasible_.clear();
            return false; // the row cannot reach 0: the required constraints contradict
        }
        pivot(slot, entering);
    }
    infeasible_.clear();
    return false;
}

int SimplexTableau::compareRatios(Symbol a, double aCoefficient, Symbol b, double bCoefficient) const {
    for (const Level& l : levels_) {
        double x = coefficient(l.row, a) / aCoefficient;
        double y = coefficient(l.row, b) / bCoefficient;
        if (x < y - epsilon) {
            return -1;
        }
        if (x > y + epsilon) {
            return 1;
        }
    }
    return 0;
}

std::size_t SimplexTableau::iterationCap() const {
    return 1000 + 50 * symbols_.size();
}

double SimplexTableau::value(LayoutEngine::Variable variable) const {
    if (variable >= externals_.size() || externals_[variable] == noSymbol) {
        return 0.0;
    }
    Slot slot = symbols_[externals_[variable]].row;
    if (slot == noSlot) {
        return 0.0;
    }
    double value = rows_[slot].constant;
    return nearZero(value) ? 0.0 : value;
}

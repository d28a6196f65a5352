/*
 * Solves linear constraints over named variables with a simplex tableau. Optional constraints go
 * straight into the tableau. Required ones go through enforce: when they contradict, the latest
 * member of a minimal contradiction is marked broken and a conflict is queued in pending_. Edits
 * that free or loosen a required constraint give later broken ones another chance. An edit the
 * tableau can't take rebuilds it from constraints_ in id order. solve optimizes, copies values
 * into values_ and returns the queued conflicts, checked again against the current constraints.
 * Variables must exist before a constraint names them.
 */
#include <UIKit/Layout/LayoutEngine.hpp>
#include <UIKit/Layout/SimplexTableau.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
bool isRequired(double priority) {
    return priority >= LayoutEngine::required;
}

void checkPriority(double priority, const std::string& description) {
    // The test is negated so that NaN, which fails both comparisons, is rejected as well.
    if (!(priority >= 1 && priority <= LayoutEngine::required)) {
        throw std::invalid_argument("LayoutEngine: priority " + std::to_string(priority) +
                                    " of constraint \"" + description + "\" is outside 1...1000");
    }
}
} // namespace

LayoutEngine::LayoutEngine() : tableau_(std::make_unique<SimplexTableau>()) {}
LayoutEngine::~LayoutEngine() = default;
LayoutEngine::LayoutEngine(LayoutEngine&&) noexcept = default;
LayoutEngine& LayoutEngine::operator=(LayoutEngine&&) noexcept = default;

LayoutEngine::Variable LayoutEngine::addVariable(std::string name) {
    names_.push_back(std::move(name));
    values_.push_back(0.0);
    return static_cast<Variable>(names_.size() - 1);
}

const std::string& LayoutEngine::variableName(Variable variable) const {
    if (variable >= names_.size()) {
        throw std::out_of_range("LayoutEngine: unknown variable " + std::to_string(variable));
    }
    return names_[variable];
}

LayoutEngine::ConstraintId LayoutEngine::addConstraint(Expression expression, Relation relation,
                                                       double priority, std::string description) {
    checkPriority(priority, description);
    if (!std::isfinite(expression.constant)) {
        throw std::invalid_argument("LayoutEngine: constraint \"" + description +
                                    "\" has a non-finite constant");
    }
    for (const Term& term : expression.terms) {
        if (term.variable >= names_.size()) {
            throw std::invalid_argument("LayoutEngine: constraint \"" + description +
                                        "\" uses unknown variable " + std::to_string(term.variable));
        }
        if (!std::isfinite(term.coefficient)) {
            throw std::invalid_argument("LayoutEngine: constraint \"" + description +
                                        "\" has a non-finite coefficient");
        }
    }
    // One term per variable, in variable order.
    std::stable_sort(expression.terms.begin(), expression.terms.end(),
                     [](const Term& a, const Term& b) { return a.variable < b.variable; });
    // After sorting, duplicate variables sit side by side, so adding into the last term merges
    // them: x:1, y:2, x:-1 sorts to x:1, x:-1, y:2, merges to x:0, y:2, and the zero drop leaves
    // y:2.
    std::vector<Term> merged;
    for (const Term& term : expression.terms) {
        if (!merged.empty() && merged.back().variable == term.variable) {
            merged.back().coefficient += term.coefficient;
        } else {
            merged.push_back(term);
        }
    }
    std::erase_if(merged, [](const Term& term) { return term.coefficient == 0.0; });
    expression.terms = std::move(merged);

    // Every check comes first, so a rejected constraint uses no id. Ids rise with each addition,
    // and later code relies on this to tell earlier constraints from later ones.
    const ConstraintId id = nextId_++;
    const Record& added =
        constraints_.emplace(id, Record{std::move(expression), relation, priority, std::move(description)})
            .first->second;
    // The record must already be in constraints_, because enforce looks it up by id.
    if (isRequired(priority)) {
        enforce(id, false);
    } else {
        tableau_->add(id, added.expression, relation, priority);
    }
    return id;
}

void LayoutEngine::removeConstraint(ConstraintId id) {
    auto it = constraints_.find(id);
    if (it == constraints_.end()) {
        return;
    }
    // Each broken constraint is the latest member of its contradiction, so only freeing an
    // enforced required one can help, and only later ones. Example: required x == 10 (id 1) and x
    // == 20 (id 2) leave id 2 broken; removing id 1 lets the recheck from 2 enforce it.
    const bool relaxes = isRequired(it->second.priority) && broken_.count(id) == 0;
    broken_.erase(id);
    tableau_->remove(id);
    constraints_.erase(it);
    if (relaxes) {
        recheckBrokenFrom(id + 1);
    }
}

bool LayoutEngine::hasConstraint(ConstraintId id) const {
    return constraints_.count(id) != 0;
}

void LayoutEngine::setConstant(ConstraintId id, double constant) {
    Record& changed = record(id);
    if (!std::isfinite(constant)) {
        throw std::invalid_argument("LayoutEngine: non-finite constant for constraint \"" +
                                    changed.description + "\"");
    }
    if (changed.expression.constant == constant) {
        return;
    }
    changed.expression.constant = constant;
    // A broken constraint is not in the tableau, so the new constant is tried by enforcing it
    // again, followed by the later broken ones.
    if (broken_.count(id) != 0) {
        recheckBrokenFrom(id);
        return;
    }
    if (!tableau_->setConstant(id, constant)) {
        // The required constraints no longer hold together, and the tableau is left
        // infeasible: start again from the constraints.
        rebuild();
        return;
    }
    if (isRequired(changed.priority)) {
        recheckBrokenFrom(id + 1);
    }
}

void LayoutEngine::setPriority(ConstraintId id, double priority) {
    Record& changed = record(id);
    checkPriority(priority, changed.description);
    if (changed.priority == priority) {
        return;
    }
    const bool wasRequired = isRequired(changed.priority);
    const bool wasBroken = broken_.erase(id) != 0;
    tableau_->remove(id);
    changed.priority = priority;
    if (isRequired(priority)) {
        // Enforced as new (wasBroken false), so any contradiction is reported again; the recheck
        // then handles later constraints it frees or breaks.
        enforce(id, false);
        recheckBrokenFrom(id + 1);
    } else {
        tableau_->add(id, changed.expression, changed.relation, priority);
        // Going from required to optional frees later constraints only if this one was held in the
        // tableau.
        if (wasRequired && !wasBroken) {
            recheckBrokenFrom(id + 1);
        }
    }
}

double LayoutEngine::priority(ConstraintId id) const {
    return record(id).priority;
}

const std::string& LayoutEngine::description(ConstraintId id) const {
    return record(id).description;
}

std::vector<LayoutEngine::Conflict> LayoutEngine::solve() {
    tableau_->optimize();
    values_.resize(names_.size());
    for (Variable variable = 0; variable < names_.size(); ++variable) {
        values_[variable] = tableau_->value(variable);
    }

    // Report each constraint that is still broken once, with the conflict as it stands now:
    // constraints in an earlier report may have been removed or changed since.
    std::vector<Conflict> conflicts;
    std::set<ConstraintId> reported;
    // Walking newest first means the latest report for each constraint wins. reported skips older
    // reports, and constraints no longer broken are skipped.
    for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
        const ConstraintId broken = it->broken;
        if (broken_.count(broken) == 0 || !reported.insert(broken).second) {
            continue;
        }
        std::vector<ConstraintId> candidates;
        for (ConstraintId id : it->involved) {
            if (id == broken || (id < broken && hasConstraint(id) && isRequired(record(id).priority) &&
                                 broken_.count(id) == 0)) {
                candidates.push_back(id);
            }
        }
        // If every member still qualifies and they still clash, the queued conflict only needs
        // shrinking; otherwise it is worked out again from the constraints before broken.
        if (candidates.size() == it->involved.size() && !holdTogether(candidates)) {
            conflicts.push_back(Conflict{minimalConflict(std::move(candidates), broken), broken});
        } else {
            conflicts.push_back(Conflict{explainBroken(broken), broken});
        }
    }
    // Restores the order in which constraints were broken. pending_ is cleared so each conflict is
    // returned once.
    std::reverse(conflicts.begin(), conflicts.end());
    pending_.clear();
    return conflicts;
}

double LayoutEngine::value(Variable variable) const {
    if (variable >= names_.size()) {
        throw std::out_of_range("LayoutEngine: unknown variable " + std::to_string(variable));
    }
    return variable < values_.size() ? values_[variable] : 0.0;
}

bool LayoutEngine::isBroken(ConstraintId id) const {
    return broken_.count(id) != 0;
}

LayoutEngine::Record& LayoutEngine::record(ConstraintId id) {
    auto it = constraints_.find(id);
    if (it == constraints_.end()) {
        throw std::out_of_range("LayoutEngine: unknown constraint " + std::to_string(id));
    }
    return it->second;
}

const LayoutEngine::Record& LayoutEngine::record(ConstraintId id) const {
    return const_cast<LayoutEngine*>(this)->record(id);
}

// Puts a required constraint into the tableau. If it contradicts the required constraints
// there, the most recently added constraint of the (minimal) contradiction is broken; when
// that is another one, this one is tried again without it.
void LayoutEngine::enforce(ConstraintId id, bool wasBroken) {
    // Each pass places id, gives up on it, or breaks another constraint and retries id with that
    // one out of the tableau.
    for (;;) {
        const Record& constraint = record(id);
        SimplexTableau::AddResult result =
            tableau_->add(id, constraint.expression, constraint.relation, required);
        if (result.added) {
            broken_.erase(id);
            return;
        }
        std::vector<ConstraintId> candidates;
        // Broken constraints aren't in the tableau, and optional ones are dropped from the
        // certificate, so only id and enforced required constraints remain.
        for (ConstraintId other : result.involved) {
            if (other == id || (tableau_->contains(other) && isRequired(record(other).priority))) {
                candidates.push_back(other);
            }
        }
        // minimalConflict expects candidates in ascending ids; id last then means no later
        // constraint is involved, only earlier ones, and it was reported already.
        if (wasBroken && candidates.back() == id) {
            // Still contradicted by earlier constraints alone: nothing new to report.
            broken_.insert(id);
            return;
        }
        std::vector<ConstraintId> involved = minimalConflict(std::move(candidates), id);
        // The latest member yields. With y >= 5 (id 3) and y <= 2 (id 7), enforcing either one
        // breaks 7.
        const ConstraintId victim = involved.back();
        broken_.insert(victim);
        if (victim == id) {
            if (!wasBroken) {
                pending_.push_back(Conflict{std::move(involved), id});
            }
            return;
        }
        tableau_->remove(victim);
        pending_.push_back(Conflict{std::move(involved), victim});
    }
}

// Gives every broken constraint from `first` on, in order, another chance. Enforcing one may
// break later ones, which the same pass then visits.
void LayoutEngine::recheckBrokenFrom(ConstraintId first) {
    for (auto it = broken_.lower_bound(first); it != broken_.end();) {
        const ConstraintId id = *it;
        enforce(id, true);
        // enforce changes broken_ and can invalidate it. Resuming after id still reaches any
        // constraints it broke, since those have larger ids.
        it = broken_.upper_bound(id);
    }
}

// A new tableau with every constraint in the order added, breaking each required one that
// contradicts the earlier ones. Reports those that were not broken before.
void LayoutEngine::rebuild() {
    // Kept so that only newly broken constraints are reported; clear gives the moved-from set a
    // known empty state.
    const std::set<ConstraintId> wasBroken = std::move(broken_);
    broken_.clear();
    tableau_ = std::make_unique<SimplexTableau>();
    for (const auto& [id, constraint] : constraints_) {
        SimplexTableau::AddResult result =
            tableau_->add(id, constraint.expression, constraint.relation, constraint.priority);
        if (result.added) {
            continue;
        }
        broken_.insert(id);
        if (wasBroken.count(id) == 0) {
            std::vector<ConstraintId> candidates;
            for (ConstraintId other : result.involved) {
                if (other == id || (tableau_->contains(other) && isRequired(record(other).priority))) {
                    candidates.push_back(other);
                }
            }
            pending_.push_back(Conflict{minimalConflict(std::move(candidates), id), id});
        }
    }
}

bool LayoutEngine::holdTogether(const std::vector<ConstraintId>& ids) const {
    SimplexTableau scratch;
    for (ConstraintId id : ids) {
        const Record& constraint = record(id);
        if (!scratch.add(id, constraint.expression, constraint.relation, required).added) {
            return false;
        }
    }
    return true;
}

// Shrinks a contradicting set of required constraints (ascending ids, containing `broken`)
// to a minimal one: drops members, the most recent first, while the rest still contradict.
// The tableau's certificate usually is minimal already; this makes sure, and falls back on
// all enforced required constraints should rounding have spoilt the certificate.
std::vector<LayoutEngine::ConstraintId> LayoutEngine::minimalConflict(std::vector<ConstraintId> candidates,
                                                                      ConstraintId broken) const {
    // If the candidates fit together, the certificate is unreliable. The set widens to all
    // enforced required constraints plus broken, and if those fit too, broken is returned alone.
    if (holdTogether(candidates)) {
        candidates.clear();
        for (const auto& [id, constraint] : constraints_) {
            if (id == broken || (isRequired(constraint.priority) && tableau_->contains(id))) {
                candidates.push_back(id);
            }
        }
        if (holdTogether(candidates)) {
            return {broken};
        }
    }
    // Members other than broken are tried from the back and dropped when the rest still clash.
    // Example: {1, 2, 4, 6}, broken 6, with 4 playing no part: dropping 4 keeps the clash, so it
    // goes; dropping 2 or 1 lets the rest fit, so they stay, giving {1, 2, 6}.
    for (std::size_t i = candidates.size(); i-- > 0;) {
        if (candidates[i] == broken) {
            continue;
        }
        std::vector<ConstraintId> trial = candidates;
        trial.erase(trial.begin() + static_cast<std::ptrdiff_t>(i));
        if (!holdTogether(trial)) {
            candidates = std::move(trial);
        }
    }
    return candidates;
}

// Why `broken` is broken now: a minimal contradiction with the enforced required
// constraints added before it.
std::vector<LayoutEngine::ConstraintId> LayoutEngine::explainBroken(ConstraintId broken) const {
    // Only enforced required constraints with smaller ids count, because a broken constraint
    // yields to earlier ones.
    SimplexTableau earlier;
    for (const auto& [id, constraint] : constraints_) {
        if (id >= broken) {
            break;
        }
        if (isRequired(constraint.priority) && broken_.count(id) == 0) {
            earlier.add(id, constraint.expression, constraint.relation, required);
        }
    }
    const Record& constraint = record(broken);
    SimplexTableau::AddResult result =
        earlier.add(broken, constraint.expression, constraint.relation, required);
    if (result.added) {
        return {broken};
    }
    return minimalConflict(std::move(result.involved), broken);
}

/*
 * Turns one view tree's installed constraints, frame-placed views and intrinsic sizes into
 * LayoutEngine constraints, solves them, and stores the resulting frames on the views that
 * constraints place. rebuild walks the tree, registers the root, then adds constraints in
 * activation order; views and guides are registered lazily as expressions name them, and
 * registerView registers ancestors first, so views_ stays parents-before-children. updateIfNeeded
 * drives everything: it rebuilds only when structure is dirty, pushes changed constants and
 * priorities in place through refreshInputs, then runs up to four solve and readSolution rounds so
 * safe-area insets and width-dependent heights can settle. Conflicts go to stderr, at most once
 * per live NSLayoutConstraint.
 */
#include <UIKit/Layout/LayoutSystem.hpp>

#include <UIKit/NSLayoutConstraint.hpp>
#include <UIKit/UILayoutGuide.hpp>
#include <UIKit/UIView.hpp>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>

namespace {
// The class name plus the view's address, so variable names and descriptions differ between live
// views of the same class.
std::string name(const UIView& view) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, ":%p", static_cast<const void*>(&view));
    return view.className() + buffer;
}

// "%g" keeps six significant digits, so 320 prints as "320" and 0.5 as "0.5"; used only in
// descriptions.
std::string number(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// Equal, and any value not listed, maps to Relation::equal.
LayoutEngine::Relation relationOf(NSLayoutRelation relation) {
    switch (relation) {
    case NSLayoutRelation::lessThanOrEqual:
        return LayoutEngine::Relation::lessOrEqual;
    case NSLayoutRelation::greaterThanOrEqual:
        return LayoutEngine::Relation::greaterOrEqual;
    case NSLayoutRelation::equal:
        break;
    }
    return LayoutEngine::Relation::equal;
}
} // namespace

namespace detail {

// Example: centre (100, 50) with bounds 40×20 gives {80, 40, 40, 20}; standardized() turns a
// negative bounds size positive first.
CGRect untransformedFrame(const UIView& view) {
    CGPoint c = view.center();
    CGSize s = view.bounds().standardized().size;
    return {c.x - s.width / 2, c.y - s.height / 2, s.width, s.height};
}

std::shared_ptr<UIView> LayoutSystem::viewOfItem(const std::shared_ptr<NSObject>& item) {
    if (auto view = std::dynamic_pointer_cast<UIView>(item)) {
        return view;
    }
    if (auto guide = std::dynamic_pointer_cast<UILayoutGuide>(item)) {
        return guide->owningView();
    }
    return nullptr;
}

void LayoutSystem::frameChanged(const UIView& view) {
    // An unregistered view's frame is not an engine input, so only registered views mark the
    // layout dirty.
    if (viewIndex_.count(&view)) {
        dirty_ = true;
    }
}

void LayoutSystem::intrinsicSizeChanged(const UIView& view) {
    // A view that is not registered may now have a non-negative intrinsic size, which rebuild only
    // picks up when it walks the tree, so this needs a structural rebuild.
    if (viewIndex_.count(&view)) {
        dirty_ = true;
    } else {
        setStructureDirty();
    }
}

std::optional<CGRect> LayoutSystem::layoutFrame(const UIView& view) const {
    auto it = viewIndex_.find(&view);
    // Frame-placed views have their frames as inputs, so only registered constraint-placed views
    // have a computed frame to report.
    if (it == viewIndex_.end() || views_[it->second].frameTied) {
        return std::nullopt;
    }
    return view.layoutFrame({});
}

bool LayoutSystem::isBroken(const NSLayoutConstraint& constraint) const {
    auto it = constraintIds_.find(&constraint);
    // False for constraints never added to the engine, such as those with a missing item.
    return it != constraintIds_.end() && engine_.isBroken(it->second);
}

// ---------------------------------------------------------------------------------
// Building the engine

void LayoutSystem::rebuild() {
    // A fresh engine restarts variable and constraint ids, so every table holding old ids is
    // cleared with it.
    engine_ = LayoutEngine();
    views_.clear();
    viewIndex_.clear();
    guides_.clear();
    guideIndex_.clear();
    constraints_.clear();
    constraintIds_.clear();
    ++rebuilds_;

    std::vector<std::shared_ptr<NSLayoutConstraint>> all;
    std::vector<UIView*> sized;
    // Depth-first pre-order walk; subviews are pushed in reverse so they pop in their stored
    // order.
    std::vector<UIView*> stack{&root_};
    while (!stack.empty()) {
        UIView* v = stack.back();
        stack.pop_back();
        auto installed = v->constraints();
        all.insert(all.end(), installed.begin(), installed.end());
        CGSize intrinsic = v->intrinsicContentSize();
        // Only constraint-placed views with at least one non-negative intrinsic dimension are kept
        // for later registration.
        if (!v->translatesAutoresizingMaskIntoConstraints() &&
            (intrinsic.width >= 0 || intrinsic.height >= 0)) {
            sized.push_back(v);
        }
        auto subviews = v->subviews();
        for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
            stack.push_back(it->get());
        }
    }
    std::sort(all.begin(), all.end(),
              [](const auto& a, const auto& b) { return a->activationOrder({}) < b->activationOrder({}); });
    // The root goes first so that views_.front() is the root (updateIfNeeded relies on this) and
    // its ties get the lowest ids.
    registerView(root_);
    for (const auto& c : all) {
        // Constraints rejected by addConstraint are skipped and never reach the engine.
        addConstraint(c);
    }
    // Constraint-placed views with content take their intrinsic size even when no
    // constraint names them.
    for (UIView* v : sized) {
        registerView(*v);
    }
}

LayoutSystem::ViewEntry& LayoutSystem::registerView(UIView& view) {
    // Registration is idempotent: a view registered earlier returns its existing entry.
    if (auto it = viewIndex_.find(&view); it != viewIndex_.end()) {
        return views_[it->second];
    }
    auto parentRef = view.superview();
    UIView* parent = parentRef.get();
    if (parent) {
        // Recursing first registers the whole ancestor chain, so the parent's index exists below
        // and views_ stays parents-before-children, as readSolution requires.
        registerView(*parent);
    }
    ViewEntry entry;
    entry.view = &view;
    entry.parent = parent;
    std::string base = name(view);
    entry.vars = {engine_.addVariable(base + ".minX"), engine_.addVariable(base + ".minY"),
                  engine_.addVariable(base + ".width"), engine_.addVariable(base + ".height")};
    entry.frameTied = view.translatesAutoresizingMaskIntoConstraints();
    entry.insets = view.safeAreaInsets();
    bool sizedRoot = !parent && !entry.frameTied;
    if (entry.frameTied || sizedRoot) {
        // Frame-placed views keep their frames: four required ties, in the manner of
        // the platform's autoresizing-mask constraints. A root placed by constraints
        // keeps only its origin so; its size is held at the fitting-size level, so that
        // its own constraints and content size it, and it keeps the size it has only
        // where they leave it free.
        CGRect f = parent ? untransformedFrame(view)
                          : CGRect{0, 0, view.bounds().size.width, view.bounds().size.height};
        // Child positions are relative to the parent's bounds origin. Example: a parent scrolled
        // to bounds origin (0, 100) and a child frame at y 150 give child.minY = parent.minY + 50.
        CGPoint origin = parent ? parent->bounds().origin : CGPoint{};
        Vars pv{};
        if (parent) {
            pv = views_[viewIndex_.at(parent)].vars;
        }
        // Negated because each tie reads var − parentVar + constant == 0; a width of 40 becomes w
        // − 40 == 0.
        entry.frameConstants = {-(f.origin.x - origin.x), -(f.origin.y - origin.y), -f.size.width,
                                -f.size.height};
        const char* labels[4] = {".minX == ", ".minY == ", ".width == ", ".height == "};
        double shown[4] = {f.origin.x, f.origin.y, f.size.width, f.size.height};
        for (int i = 0; i < 4; ++i) {
            LayoutEngine::Expression e;
            Var own[4] = {entry.vars.x, entry.vars.y, entry.vars.w, entry.vars.h};
            e.terms.push_back({own[i], 1});
            // Only the two position ties reference the parent; width and height are tied to
            // absolute lengths.
            if (parent && i < 2) {
                e.terms.push_back({i == 0 ? pv.x : pv.y, -1});
            }
            e.constant = entry.frameConstants[std::size_t(i)];
            // Only the root's width and height use the fitting-size priority; every other tie is
            // required.
            bool held = sizedRoot && i >= 2;
            entry.frameIds[std::size_t(i)] = engine_.addConstraint(
                std::move(e), LayoutEngine::Relation::equal,
                held ? double(UILayoutPriorityFittingSizeLevel) : LayoutEngine::required,
                (held ? "<NSLayoutConstraint " : "<NSAutoresizingMaskLayoutConstraint ") + base + labels[i] +
                    number(shown[i]) + (held ? " @" + number(UILayoutPriorityFittingSizeLevel) : "") +
                    "   (active)>");
        }
    }
    viewIndex_[&view] = views_.size();
    views_.push_back(entry);
    if (!views_.back().frameTied) {
        // A constraint-placed view gets its hugging and compression-resistance constraints as soon
        // as it is registered.
        refreshIntrinsicSize(views_.back());
    }
    return views_.back();
}

LayoutSystem::GuideEntry& LayoutSystem::registerGuide(const std::shared_ptr<UILayoutGuide>& guide) {
    if (auto it = guideIndex_.find(guide.get()); it != guideIndex_.end()) {
        return guides_[it->second];
    }
    auto owner = guide->owningView();
    // The owner is registered first so its variables and current insets are available for the
    // ties.
    const ViewEntry& ownerEntry = registerView(*owner);
    GuideEntry entry;
    entry.guide = guide.get();
    entry.owner = owner.get();
    std::string base = name(*owner) + ".safeArea";
    entry.vars = {engine_.addVariable(base + ".minX"), engine_.addVariable(base + ".minY"),
                  engine_.addVariable(base + ".width"), engine_.addVariable(base + ".height")};
    entry.insets = ownerEntry.insets;
    const UIEdgeInsets& in = entry.insets;
    Vars g = entry.vars, v = ownerEntry.vars;
    std::pair<Var, Var> pairs[4] = {{g.x, v.x}, {g.y, v.y}, {g.w, v.w}, {g.h, v.h}};
    // The ties read g − v + constant == 0. With a top inset of 20, a bottom inset of 34 and an
    // owner height of 800, the guide's minY is the owner's minY + 20 and its height is 746.
    double constants[4] = {-in.left, -in.top, in.left + in.right, in.top + in.bottom};
    const char* labels[4] = {".minX", ".minY", ".width", ".height"};
    for (int i = 0; i < 4; ++i) {
        LayoutEngine::Expression e{{{pairs[i].first, 1}, {pairs[i].second, -1}}, constants[i]};
        entry.ids[std::size_t(i)] =
            engine_.addConstraint(std::move(e), LayoutEngine::Relation::equal, LayoutEngine::required,
                                  "<UIViewSafeAreaLayoutGuide " + base + labels[i] + ">");
    }
    guideIndex_[guide.get()] = guides_.size();
    guides_.push_back(entry);
    return guides_.back();
}

LayoutEngine::Expression LayoutSystem::attributeExpression(const std::shared_ptr<NSObject>& item,
                                                           int attribute, double factor) {
    LayoutEngine::Expression e;
    // A null item, or one that is neither a view nor a guide, contributes an empty expression.
    if (!item) {
        return e;
    }
    Vars vars{};
    if (auto view = std::dynamic_pointer_cast<UIView>(item)) {
        vars = registerView(*view).vars;
    } else if (auto guide = std::dynamic_pointer_cast<UILayoutGuide>(item)) {
        vars = registerGuide(guide).vars;
    } else {
        return e;
    }
    // factor scales every term: right is x + w, centre is x + w/2, so centerX with factor −2 gives
    // −2x − w. Leading and trailing map to left and right.
    switch (NSLayoutAttribute(attribute)) {
    case NSLayoutAttribute::left:
    case NSLayoutAttribute::leading:
        e.terms = {{vars.x, factor}};
        break;
    case NSLayoutAttribute::right:
    case NSLayoutAttribute::trailing:
        e.terms = {{vars.x, factor}, {vars.w, factor}};
        break;
    case NSLayoutAttribute::top:
        e.terms = {{vars.y, factor}};
        break;
    case NSLayoutAttribute::bottom:
        e.terms = {{vars.y, factor}, {vars.h, factor}};
        break;
    case NSLayoutAttribute::centerX:
        e.terms = {{vars.x, factor}, {vars.w, factor / 2}};
        break;
    case NSLayoutAttribute::centerY:
        e.terms = {{vars.y, factor}, {vars.h, factor / 2}};
        break;
    case NSLayoutAttribute::width:
        e.terms = {{vars.w, factor}};
        break;
    case NSLayoutAttribute::height:
        e.terms = {{vars.h, factor}};
        break;
    case NSLayoutAttribute::notAnAttribute:
        break;
    }
    return e;
}

bool LayoutSystem::addConstraint(const std::shared_ptr<NSLayoutConstraint>& c) {
    auto first = c->firstItem();
    auto second = c->secondItem();
    // A missing first item, or a second attribute without its item, leaves the constraint out of
    // the engine and out of constraintIds_.
    if (!first || (c->secondAttribute() != NSLayoutAttribute::notAnAttribute && !second)) {
        return false;
    }
    LayoutEngine::Expression e = attributeExpression(first, int(c->firstAttribute()), 1);
    if (c->secondAttribute() != NSLayoutAttribute::notAnAttribute) {
        // With the constant set below, this gives first − multiplier·second − constant (relation)
        // 0. Example: a.width == 0.5·b.width + 10 becomes a.w − 0.5·b.w − 10 == 0.
        auto rhs = attributeExpression(second, int(c->secondAttribute()), -c->multiplier());
        e.terms.insert(e.terms.end(), rhs.terms.begin(), rhs.terms.end());
    }
    e.constant = -c->constant();
    // The engine throws outside 1…1000, so priority 0 becomes 1 and anything above 1000 becomes
    // 1000.
    double priority = std::clamp(double(c->priority()), 1.0, LayoutEngine::required);
    Id id = engine_.addConstraint(std::move(e), relationOf(c->relation()), priority, c->description());
    // The constant and priority are remembered so refreshInputs calls the engine only when they
    // change.
    constraints_.push_back({c, id, c->constant(), priority});
    constraintIds_[c.get()] = id;
    return true;
}

// ---------------------------------------------------------------------------------
// Inputs

void LayoutSystem::setSizeConstraint(ViewEntry& entry, int slot, double constant, double priority) {
    // Slots are axis·2 + kind: 0 width hugging (w <= c), 1 width compression (w >= c), 2 height
    // hugging, 3 height compression.
    auto& id = entry.sizeIds[std::size_t(slot)];
    priority = std::clamp(priority, 1.0, LayoutEngine::required);
    if (!id) {
        bool horizontal = slot < 2;
        bool hugging = slot % 2 == 0;
        LayoutEngine::Expression e{{{horizontal ? entry.vars.w : entry.vars.h, 1}}, -constant};
        std::string label = name(*entry.view) + (horizontal ? ".width" : ".height") +
                            (hugging ? " <= " : " >= ") + number(constant) + " @" + number(priority) +
                            (hugging ? " (content hugging)" : " (compression resistance)");
        id = engine_.addConstraint(std::move(e),
                                   hugging ? LayoutEngine::Relation::lessOrEqual
                                           : LayoutEngine::Relation::greaterOrEqual,
                                   priority, "<NSContentSizeLayoutConstraint " + label + ">");
    } else {
        // An existing constraint is updated in place, which avoids a rebuild; its description
        // keeps the text it was created with.
        if (entry.sizeConstants[std::size_t(slot)] != constant) {
            engine_.setConstant(*id, -constant);
        }
        if (entry.sizePriorities[std::size_t(slot)] != priority) {
            engine_.setPriority(*id, priority);
        }
    }
    entry.sizeConstants[std::size_t(slot)] = constant;
    entry.sizePriorities[std::size_t(slot)] = priority;
}

void LayoutSystem::refreshIntrinsicSize(ViewEntry& entry) {
    const UIView& view = *entry.view;
    CGSize size = view.intrinsicContentSize();
    CGFloat lengths[2] = {size.width, size.height};
    for (int axis = 0; axis < 2; ++axis) {
        for (int kind = 0; kind < 2; ++kind) {
            int slot = axis * 2 + kind;
            // A negative intrinsic length means no size on that axis, so both of that axis's
            // constraints are removed.
            if (lengths[axis] < 0) {
                if (auto& id = entry.sizeIds[std::size_t(slot)]) {
                    engine_.removeConstraint(*id);
                    id.reset();
                }
                continue;
            }
            auto priority = kind == 0
                                ? view.contentHuggingPriority(UILayoutConstraintAxis(axis))
                                : view.contentCompressionResistancePriority(UILayoutConstraintAxis(axis));
            setSizeConstraint(entry, slot, lengths[axis], priority);
        }
    }
}

void LayoutSystem::refreshInputs() {
    for (auto& entry : views_) {
        if (!entry.frameTied) {
            refreshIntrinsicSize(entry);
            if (entry.parent) {
                // Constraint-placed non-root views have no frame ties; a constraint-placed root
                // continues so its origin and held size follow its current bounds.
                continue;
            }
        }
        const UIView& view = *entry.view;
        std::array<double, 4> constants;
        if (entry.parent) {
            CGRect f = untransformedFrame(view);
            CGPoint origin = entry.parent->bounds().origin;
            constants = {-(f.origin.x - origin.x), -(f.origin.y - origin.y), -f.size.width, -f.size.height};
        } else {
            // The root's ties use origin 0 and its bounds size, matching how registerView created
            // them.
            constants = {0, 0, -view.bounds().size.width, -view.bounds().size.height};
        }
        for (std::size_t i = 0; i < 4; ++i) {
            if (constants[i] != entry.frameConstants[i]) {
                engine_.setConstant(entry.frameIds[i], constants[i]);
                entry.frameConstants[i] = constants[i];
            }
        }
    }
    for (auto& entry : constraints_) {
        auto c = entry.constraint.lock();
        // Constraints that no longer exist are skipped; their engine entries stay until the next
        // rebuild.
        if (!c) {
            continue;
        }
        if (c->constant() != entry.constant) {
            engine_.setConstant(entry.id, -c->constant());
            entry.constant = c->constant();
        }
        double priority = std::clamp(double(c->priority()), 1.0, LayoutEngine::required);
        if (priority != entry.priority) {
            engine_.setPriority(entry.id, priority);
            entry.priority = priority;
        }
    }
}

bool LayoutSystem::readSolution() {
    bool changed = false;
    for (auto& entry : views_) {
        // solved is in root coordinates.
        entry.solved = {engine_.value(entry.vars.x), engine_.value(entry.vars.y), engine_.value(entry.vars.w),
                        engine_.value(entry.vars.h)};
        if (!entry.parent) {
            entry.insets = entry.view->safeAreaInsets();
            continue;
        }
        // Parents come first, so theirs are already up to date.
        const ViewEntry& parent = views_[viewIndex_.at(entry.parent)];
        CGRect safe = UIEdgeInsetsInsetRect(parent.solved, parent.insets);
        const CGRect& f = entry.solved;
        // Each inset is how far the parent's safe rectangle reaches into this view, clamped to
        // 0…size. Example: parent safe minY 44 and view minY 0 give a top inset of 44; a view at
        // minY 60 gives 0.
        auto clampTo = [](CGFloat v, CGFloat limit) { return std::clamp(v, 0.0, std::max(0.0, limit)); };
        entry.insets = {
            clampTo(safe.minY() - f.minY(), f.height()), clampTo(safe.minX() - f.minX(), f.width()),
            clampTo(f.maxY() - safe.maxY(), f.height()), clampTo(f.maxX() - safe.maxX(), f.width())};
    }
    for (auto& guide : guides_) {
        const UIEdgeInsets& in = views_[viewIndex_.at(guide.owner)].insets;
        // Guide ties change only when the owner's insets changed; a change asks for another solve.
        if (in == guide.insets) {
            continue;
        }
        double constants[4] = {-in.left, -in.top, in.left + in.right, in.top + in.bottom};
        for (std::size_t i = 0; i < 4; ++i) {
            engine_.setConstant(guide.ids[i], constants[i]);
        }
        guide.insets = in;
        changed = true;
    }
    for (auto& entry : views_) {
        // A height-hugging entry means the view has an intrinsic height, so it is asked again for
        // the width it was solved to; both height slots take the answer.
        if (entry.frameTied || !entry.sizeIds[2]) {
            continue;
        }
        // Content that wraps answers its height for the width it was given.
        CGSize size = entry.view->intrinsicContentSizeForWidth(entry.solved.size.width);
        if (size.height >= 0 && size.height != entry.sizeConstants[2]) {
            setSizeConstraint(entry, 2, size.height, entry.sizePriorities[2]);
            setSizeConstraint(entry, 3, size.height, entry.sizePriorities[3]);
            changed = true;
        }
    }
    return changed;
}

void LayoutSystem::report(const std::vector<LayoutEngine::Conflict>& conflicts) {
    for (const auto& conflict : conflicts) {
        std::shared_ptr<NSLayoutConstraint> broken;
        // Linear search by engine id; a conflict broken on a frame or guide tie finds no
        // NSLayoutConstraint, so it is not deduplicated and prints again after each rebuild.
        for (const auto& entry : constraints_) {
            if (entry.id == conflict.broken) {
                broken = entry.constraint.lock();
            }
        }
        // A rebuild re-adds the same constraints; a conflict is reported once.
        if (broken) {
            bool seen = std::any_of(reported_.begin(), reported_.end(),
                                    [&](const auto& weak) { return weak.lock() == broken; });
            if (seen) {
                continue;
            }
            reported_.push_back(broken);
        }
        std::ostringstream text;
        text << "Unable to simultaneously satisfy constraints.\n"
             << "\tAt least one of the constraints in the following list cannot hold together with the "
                "others.\n"
             << "(\n";
        for (std::size_t i = 0; i < conflict.involved.size(); ++i) {
            text << "    \"" << engine_.description(conflict.involved[i]) << "\""
                 << (i + 1 < conflict.involved.size() ? "," : "") << "\n";
        }
        text << ")\n\n"
             << "Will attempt to recover by breaking constraint \n"
             << engine_.description(conflict.broken) << "\n";
        std::cerr << text.str() << std::flush;
    }
}

// ---------------------------------------------------------------------------------
// Solving

void LayoutSystem::updateIfNeeded() {
    if (!dirty_) {
        return;
    }
    if (structureDirty_) {
        rebuild();
        structureDirty_ = false;
    }
    refreshInputs();
    // Insets and wrapping heights depend on the solution; they settle in a few rounds.
    for (int round = 0; round < 4; ++round) {
        // Conflicts are reported every round. After the fourth round, inputs changed by
        // readSolution stay in the engine unsolved until the next update.
        report(engine_.solve());
        if (!readSolution()) {
            break;
        }
    }
    for (const auto& entry : views_) {
        if (entry.frameTied || !entry.parent) {
            continue;
        }
        const ViewEntry& parent = views_[viewIndex_.at(entry.parent)];
        CGPoint origin = parent.view->bounds().origin;
        // Inverse of the tie at registration: subtract the parent's solved origin and add its
        // bounds origin. Example: parent solved x 20, child x 50, bounds origin 0 give frame x 30.
        CGRect f{entry.solved.origin.x - parent.solved.origin.x + origin.x,
                 entry.solved.origin.y - parent.solved.origin.y + origin.y, entry.solved.size.width,
                 entry.solved.size.height};
        // layoutFrame returns a reference stored on the view; comparing first avoids marking the
        // parent for layout when nothing moved.
        auto& kept = entry.view->layoutFrame({});
        if (kept != f) {
            kept = f;
            parent.view->setNeedsLayout();
        }
    }
    dirty_ = false;
    // Last, so that what the root's new size sets off (autoresized subviews) marks the
    // layout for another round.
    const ViewEntry& root = views_.front();
    if (!root.frameTied && !(root.view->bounds().size == root.solved.size)) {
        // Only the size comes from the solution; the origin is kept from the root's current frame.
        root.view->setFrame({untransformedFrame(*root.view).origin, root.solved.size});
    }
}

} // namespace detail

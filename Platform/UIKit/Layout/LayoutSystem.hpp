#pragma once

#include <CoreGraphics/CGGeometry.hpp>
#include <Foundation/NSObject.hpp>
#include <UIKit/Layout/LayoutEngine.hpp>
#include <UIKit/UIEdgeInsets.hpp>

#include <array>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class LayoutSystemTestApi;
class NSLayoutConstraint;
class UILayoutGuide;
class UIView;

namespace detail {

// The rectangle a view covers for layout and frame animations, in its superview's
// coordinates: centred on `center()`, the size of `bounds()`. The transform is left out,
// as the platform's layout leaves it out, and so is the layer's anchor point: `setFrame`
// and layout passes place a view by its centre, so this is the frame they set.
CGRect untransformedFrame(const UIView& view);

// The constraint layout of one view tree, kept by the tree's root view (the window, for
// views in a window).
//
// Every view that a constraint refers to, and each of its ancestors, gets four engine
// variables: its rectangle (minX, minY, width, height) in the root's coordinates.
// Views placed by frame (autoresizing-mask translation on), a root so placed among
// them, are tied to their frames by required constraints; views placed by constraints
// get their intrinsic size as hugging and compression resistance. A root placed by
// constraints keeps its origin, and its size is held only at the fitting-size level:
// its own constraints and content size it (the layout then sets its frame), and it
// keeps its size where they leave it free. A safe-area guide is its view's rectangle
// less the view's safe-area insets, which are recomputed from the solution
// until they settle (a view's insets depend on where it ends up).
//
// Constraints are added to the engine in this order: the frame and guide ties of each
// view as it is first met, then each constraint in activation order. Of required
// constraints that contradict each other the engine breaks the most recently added
// one, so the constraint activated last gives way; the layout reports each conflict on
// stderr once and lays out the rest.
//
// A change of structure (constraints activated or removed, views added or removed,
// autoresizing translation switched) rebuilds the engine at the next update; constants,
// priorities, frames, insets and intrinsic sizes are updated in place.
//
// Main thread only, like the views.
class LayoutSystem {
public:
    explicit LayoutSystem(UIView& root) : root_(root) {}

    // The view that places a constraint's item: the item itself when it is a view, a
    // layout guide's owning view; none for anything else.
    static std::shared_ptr<UIView> viewOfItem(const std::shared_ptr<NSObject>& item);

    void setStructureDirty() { structureDirty_ = dirty_ = true; }
    void setDirty() { dirty_ = true; }
    // A frame-placed view moved or changed size.
    void frameChanged(const UIView& view);
    // A view's intrinsic size changed; a view that had none may now take part.
    void intrinsicSizeChanged(const UIView& view);
    bool needsUpdate() const { return dirty_; }

    // Solves when something changed and marks for layout the superviews of the views
    // whose computed frames changed.
    void updateIfNeeded();

    // The frame the layout computed for `view` (in its superview's coordinates), for a
    // view that constraints place.
    std::optional<CGRect> layoutFrame(const UIView& view) const;
    bool isBroken(const NSLayoutConstraint& constraint) const;

private:
    friend class ::LayoutSystemTestApi;

    using Var = LayoutEngine::Variable;
    using Id = LayoutEngine::ConstraintId;
    struct Vars {
        Var x, y, w, h;
    };
    struct ViewEntry {
        UIView* view = nullptr;
        const UIView* parent = nullptr;
        Vars vars{};
        bool frameTied = false; // root, or placed by its frame
        std::array<Id, 4> frameIds{};
        std::array<double, 4> frameConstants{};
        // Intrinsic size: hugging and compression resistance per axis, when present.
        std::array<std::optional<Id>, 4> sizeIds{};
        std::array<double, 4> sizeConstants{};
        std::array<double, 4> sizePriorities{};
        CGRect solved{};
        UIEdgeInsets insets{};
    };
    struct GuideEntry {
        const UILayoutGuide* guide = nullptr;
        const UIView* owner = nullptr;
        Vars vars{};
        std::array<Id, 4> ids{};
        UIEdgeInsets insets{};
    };
    struct ConstraintEntry {
        std::weak_ptr<NSLayoutConstraint> constraint;
        Id id = 0;
        double constant = 0;
        double priority = 0;
    };

    void rebuild();
    ViewEntry& registerView(UIView& view);
    GuideEntry& registerGuide(const std::shared_ptr<UILayoutGuide>& guide);
    bool addConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint);
    LayoutEngine::Expression attributeExpression(const std::shared_ptr<NSObject>& item, int attribute,
                                                 double factor);
    // Ties of frame-placed views and intrinsic sizes, from the current model.
    void refreshInputs();
    void refreshIntrinsicSize(ViewEntry& entry);
    void setSizeConstraint(ViewEntry& entry, int slot, double constant, double priority);
    // Reads the solution; recomputes insets and width-dependent intrinsic sizes from it.
    // Returns whether any input changed (another solve is needed).
    bool readSolution();
    void report(const std::vector<LayoutEngine::Conflict>& conflicts);

    UIView& root_;
    LayoutEngine engine_;
    bool structureDirty_ = true;
    bool dirty_ = true;
    std::vector<ViewEntry> views_; // parents before children
    std::unordered_map<const UIView*, std::size_t> viewIndex_;
    std::vector<GuideEntry> guides_;
    std::unordered_map<const UILayoutGuide*, std::size_t> guideIndex_;
    std::vector<ConstraintEntry> constraints_;
    std::unordered_map<const NSLayoutConstraint*, Id> constraintIds_;
    std::vector<std::weak_ptr<NSLayoutConstraint>> reported_;
    // Engine rebuilds in the process, for tests.
    static inline int rebuilds_ = 0;
};

} // namespace detail

/*
 * Runs layout for a view tree whose single detail::LayoutSystem lives at the root and is made on
 * first use. layoutIfNeeded lets the system solve pending constraints, then walks down from the
 * topmost flagged ancestor, calling layoutSubviews on each flagged view. The base layoutSubviews
 * moves constraint-placed subviews to their solved frames. Priority, intrinsic-size and safe-area
 * changes mark the system dirty, so the next pass solves again.
 */
#include <UIKit/UIView.hpp>

#include <UIKit/Layout/LayoutSystem.hpp>
#include <UIKit/UILayoutGuide.hpp>
#include <UIKit/UIWindow.hpp>

#include <algorithm>

// Layout passes, intrinsic content size and its priorities, and the safe area. The
// constraints themselves are solved by the tree's detail::LayoutSystem.

detail::LayoutSystem& UIView::layoutSystem() {
    // Any view in a tree reaches the same system through its root.
    UIView* root = rootView();
    if (!root->layoutSystem_) {
        root->layoutSystem_ = std::make_shared<detail::LayoutSystem>(*root);
    }
    return *root->layoutSystem_;
}

void UIView::geometryOfTreeChanged() {
    UIView* root = rootView();
    // Does not create the system, since a tree that never used layout has nothing to update.
    if (root->layoutSystem_) {
        root->layoutSystem_->frameChanged(*this);
    }
}

void UIView::layoutIfNeeded() {
    // Layout starts at the topmost ancestor that needs it, as on the platform.
    for (int round = 0; round < 4; ++round) {
        detail::LayoutSystem& system = layoutSystem();
        system.updateIfNeeded();
        UIView* start = this;
        // start keeps being overwritten, so it ends at the highest flagged ancestor, not the
        // nearest.
        for (UIView* a = superview_.lock().get(); a; a = a->superview_.lock().get()) {
            if (a->needsLayout_) {
                start = a;
            }
        }
        start->layoutSubtree();
        // A layoutSubviews may have changed constraints; settle them in another round.
        if (!layoutSystem().needsUpdate()) {
            break;
        }
    }
}

void UIView::layoutSubtree() {
    if (needsLayout_) {
        // The flag is cleared before layoutSubviews, so a setNeedsLayout made inside it stays set.
        needsLayout_ = false;
        ++layoutPassCount_;
        layoutSubviews();
    }
    // Children are visited even when this view was not flagged, because a clean parent may hold
    // flagged descendants.
    for (const auto& sub : subviews()) {
        sub->layoutSubtree();
    }
}

void UIView::layoutSubviews() {
    detail::LayoutSystem& system = layoutSystem();
    for (const auto& sub : subviews()) {
        if (sub->translatesAutoresizingMask_) {
            continue;
        }
        // Without a solved frame the subview keeps its current one.
        if (auto f = system.layoutFrame(*sub)) {
            sub->applyGeometry({f->midX(), f->midY()}, f->size, true);
        }
    }
}

void UIView::setTranslatesAutoresizingMaskIntoConstraints(bool translates) {
    if (translates == translatesAutoresizingMask_) {
        return;
    }
    translatesAutoresizingMask_ = translates;
    layoutSystem().setStructureDirty();
}

CGSize UIView::intrinsicContentSizeForWidth(CGFloat) const {
    return intrinsicContentSize();
}

void UIView::invalidateIntrinsicContentSize() {
    layoutSystem().intrinsicSizeChanged(*this);
    // The superview's layoutSubviews is what places this view, so the superview is the one marked.
    if (auto parent = superview()) {
        parent->setNeedsLayout();
    }
}

UILayoutPriority UIView::contentHuggingPriority(UILayoutConstraintAxis axis) const {
    // The axis values 0 and 1 index the two-entry priority arrays.
    return hugging_[int(axis)];
}

void UIView::setContentHuggingPriority(UILayoutPriority priority, UILayoutConstraintAxis axis) {
    hugging_[int(axis)] = priority;
    layoutSystem().setDirty();
}

UILayoutPriority UIView::contentCompressionResistancePriority(UILayoutConstraintAxis axis) const {
    return compression_[int(axis)];
}

void UIView::setContentCompressionResistancePriority(UILayoutPriority priority, UILayoutConstraintAxis axis) {
    compression_[int(axis)] = priority;
    layoutSystem().setDirty();
}

void UIView::safeAreaInsetsChanged(detail::PassKey<UIWindow>) {
    layoutSystem().setDirty();
    setNeedsLayout();
}

UIEdgeInsets UIView::safeAreaInsets() const {
    auto parent = superview();
    if (!parent) {
        return {};
    }
    // Example: a superview with bounds (0, 0, 320, 480) and a top safe inset of 44, and a view
    // frame at y 20: top is 44 - 20 = 24. At y 60 the result is -16, which clamps to 0, and no
    // inset exceeds the view's own height or width.
    CGRect safe = UIEdgeInsetsInsetRect(parent->bounds(), parent->safeAreaInsets());
    CGRect f = frame();
    auto clampTo = [](CGFloat v, CGFloat limit) { return std::clamp(v, 0.0, std::max(0.0, limit)); };
    return {clampTo(safe.minY() - f.minY(), f.height()), clampTo(safe.minX() - f.minX(), f.width()),
            clampTo(f.maxY() - safe.maxY(), f.height()), clampTo(f.maxX() - safe.maxX(), f.width())};
}

const std::shared_ptr<UILayoutGuide>& UIView::safeAreaLayoutGuide() {
    // Made on first request and kept, so every call returns the same guide.
    if (!safeAreaGuide_) {
        safeAreaGuide_ =
            UILayoutGuide::makeSafeArea({}, std::static_pointer_cast<UIView>(shared_from_this()));
    }
    return safeAreaGuide_;
}

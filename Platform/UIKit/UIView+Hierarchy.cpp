#include <UIKit/UIView.hpp>

#include <UIKit/Layout/LayoutSystem.hpp>
#include <UIKit/UIWindow.hpp>

#include <algorithm>

// The view tree: adding, moving and removing subviews (their layers follow), and the
// window a view is in.

void UIView::addSubview(const std::shared_ptr<UIView>& view) {
    insertSubview(view, subviews_.size());
}

void UIView::insertSubview(const std::shared_ptr<UIView>& view, std::size_t index) {
    if (!view || view.get() == this || isDescendantOfView(view.get())) {
        return;
    }
    attachSubview(view, index);
}

void UIView::attachSubview(const std::shared_ptr<UIView>& view, std::size_t index) {
    bool sameParent = view->superview_.lock().get() == this;
    if (sameParent) {
        // Re-adding moves the view within its siblings; its constraints stay.
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        std::size_t oldIndex = std::size_t(it - subviews_.begin());
        subviews_.erase(it);
        if (index > oldIndex) {
            --index;
        }
    } else {
        view->detachFromSuperview();
    }
    index = std::min(index, subviews_.size());
    // The layer goes just below the layer of the sibling that will follow it, or on top.
    if (index < subviews_.size()) {
        const auto& next = subviews_[index]->layer_;
        const auto& list = layer_->sublayerList();
        auto pos = std::find(list.begin(), list.end(), next);
        layer_->insertSublayer(view->layer_, std::size_t(pos - list.begin()));
    } else {
        layer_->addSublayer(view->layer_);
    }
    subviews_.insert(subviews_.begin() + std::ptrdiff_t(index), view);
    if (sameParent) {
        return;
    }
    view->superview_ = std::static_pointer_cast<UIView>(shared_from_this());
    // The subtree's own layout merges into this tree's.
    view->layoutSystem_.reset();
    layoutSystem().setStructureDirty();
    setNeedsLayout();
    view->setNeedsLayout();
    if (!view->tintColor_) {
        view->notifyTintChange();
    }
}

void UIView::detachFromSuperview() {
    auto parent = superview_.lock();
    if (!parent) {
        return;
    }
    // Constraints that tie this subtree to the rest of the tree go with the removal.
    for (UIView* ancestor = parent.get(); ancestor; ancestor = ancestor->superview_.lock().get()) {
        auto installed = ancestor->constraints_;
        for (const auto& c : installed) {
            auto a = detail::LayoutSystem::viewOfItem(c->firstItem());
            auto b = detail::LayoutSystem::viewOfItem(c->secondItem());
            if ((a && a->isDescendantOfView(this)) || (b && b->isDescendantOfView(this))) {
                c->setActive(false);
            }
        }
    }
    parent->layoutSystem().setStructureDirty();
    auto& list = parent->subviews_;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& v) { return v.get() == this; }),
               list.end());
    layer_->removeFromSuperlayer();
    superview_.reset();
    parent->setNeedsLayout();
}

void UIView::removeFromSuperview() {
    if (superview_.expired()) {
        return;
    }
    // The superview may hold the only reference.
    auto self = shared_from_this();
    detachFromSuperview();
    layoutSystem().setStructureDirty();
}

void UIView::bringSubviewToFront(const std::shared_ptr<UIView>& view) {
    if (!view || view->superview_.lock().get() != this) {
        return;
    }
    attachSubview(view, subviews_.size());
    // Above every sublayer, also layers that belong to no view.
    layer_->addSublayer(view->layer_);
}

void UIView::sendSubviewToBack(const std::shared_ptr<UIView>& view) {
    if (!view || view->superview_.lock().get() != this) {
        return;
    }
    attachSubview(view, 0);
}

bool UIView::isDescendantOfView(const UIView* view) const {
    for (const UIView* v = this; v; v = v->superview_.lock().get()) {
        if (v == view) {
            return true;
        }
    }
    return false;
}

UIView* UIView::rootView() {
    UIView* v = this;
    while (auto parent = v->superview_.lock()) {
        v = parent.get();
    }
    return v;
}

std::shared_ptr<UIWindow> UIView::window() const {
    const UIView* v = this;
    while (auto parent = v->superview_.lock()) {
        v = parent.get();
    }
    auto* window = dynamic_cast<const UIWindow*>(v);
    if (!window) {
        return nullptr;
    }
    return std::const_pointer_cast<UIWindow>(
        std::static_pointer_cast<const UIWindow>(window->shared_from_this()));
}

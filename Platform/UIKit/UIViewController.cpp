/*
 * Implements the controller's life cycle apart from presentation: lazy loading of the root view
 * and its back-link, appearance states passed down to on-screen children, the containment tree of
 * strong children_ and weak parent_, and the responder chain. Appearance calls come as begin then
 * end pairs.
 */
#include <UIKit/UIViewController.hpp>

#include <UIKit/UINavigationController.hpp>
#include <UIKit/UIScreen.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

// Clears the view's back-reference so it does not point at a destroyed controller.
UIViewController::~UIViewController() {
    if (view_) {
        view_->setViewController(nullptr);
    }
}

void UIViewController::initWithNibName(const std::optional<std::string>& nibName,
                                       const std::shared_ptr<Bundle>& bundle) {
    nibName_ = nibName;
    nibBundle_ = bundle;
}

bool UIViewController::initWithCoder(NSCoder& coder) {
    return coder.decodes();
}

std::string UIViewController::description() const {
    char buffer[64];
    // For typeName_ "UIViewController" this yields "<UIViewController: " followed by the %p
    // address and ">".
    std::snprintf(buffer, sizeof buffer, ": %p>", static_cast<const void*>(this));
    return "<" + typeName_ + buffer;
}

// ---------------------------------------------------------------------------------
// The root view

const std::shared_ptr<UIView>& UIViewController::view() {
    // loadingView_ guards re-entry: a loadView that reads view() gets the still-empty pointer
    // instead of recursing.
    if (view_ || loadingView_) {
        return view_;
    }
    loadingView_ = true;
    loadView();
    loadingView_ = false;
    if (!view_) {
        std::fprintf(stderr, "%s made no view in loadView; it gets a plain one.\n", description().c_str());
        // Calls the base explicitly, bypassing the override that made nothing, so view_ is set
        // before viewDidLoad runs.
        UIViewController::loadView();
    }
    viewDidLoad();
    return view_;
}

void UIViewController::setView(const std::shared_ptr<UIView>& view) {
    // The old view loses its back-reference before the new one gets it.
    if (view_ == view) {
        return;
    }
    if (view_) {
        view_->setViewController(nullptr);
    }
    view_ = view;
    if (view_) {
        view_->setViewController(sharedAs<UIResponder>());
    }
}

void UIViewController::loadView() {
    auto view = UIView::make(UIScreen::mainScreen().bounds());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setView(view);
}

// ---------------------------------------------------------------------------------
// Appearance

std::vector<std::shared_ptr<UIViewController>> UIViewController::childrenOnScreen() const {
    std::vector<std::shared_ptr<UIViewController>> result;
    for (const auto& child : children_) {
        // A child whose view is unloaded or not under this view is skipped and gets no appearance
        // calls from the parent.
        if (view_ && child->view_ && child->view_->isDescendantOfView(view_.get())) {
            result.push_back(child);
        }
    }
    return result;
}

void UIViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    // The calls may drop the last other reference (a container letting go).
    auto self = shared_from_this();
    if (isAppearing) {
        // Repeated begins are dropped, so appearanceChanges_ rises once per real change.
        if (appearance_ == AppearanceState::appearing || appearance_ == AppearanceState::appeared) {
            return;
        }
        appearance_ = AppearanceState::appearing;
        appearanceAnimated_ = animated;
        ++appearanceChanges_;
        viewWillAppear(animated);
    } else {
        if (appearance_ == AppearanceState::disappearing || appearance_ == AppearanceState::disappeared) {
            return;
        }
        appearance_ = AppearanceState::disappearing;
        appearanceAnimated_ = animated;
        ++appearanceChanges_;
        viewWillDisappear(animated);
    }
    // Children are told after the parent; a child already in the target state stops there.
    for (const auto& child : childrenOnScreen()) {
        child->beginAppearanceTransition(isAppearing, animated);
    }
}

void UIViewController::endAppearanceTransition() {
    auto self = shared_from_this();
    if (appearance_ == AppearanceState::appearing) {
        appearance_ = AppearanceState::appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == AppearanceState::disappearing) {
        appearance_ = AppearanceState::disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    for (const auto& child : childrenOnScreen()) {
        child->endAppearanceTransition();
    }
}

// ---------------------------------------------------------------------------------
// Containment

void UIViewController::addChildViewController(const std::shared_ptr<UIViewController>& child) {
    if (!child || child.get() == this) {
        return;
    }
    auto self = std::static_pointer_cast<UIViewController>(shared_from_this());
    if (child->parent_.lock() == self) {
        return;
    }
    // If child is among this controller's ancestors, adding it would form a cycle.
    for (auto ancestor = parent_.lock(); ancestor; ancestor = ancestor->parent_.lock()) {
        if (ancestor == child) {
            std::fprintf(stderr, "%s cannot become a child of its own child %s.\n",
                         child->description().c_str(), description().c_str());
            return;
        }
    }
    if (child->parentViewController()) {
        // The old parent's didMoveToParentViewController(nullptr) call comes before willMove to
        // the new parent.
        child->removeFromParentViewController();
    }
    child->willMoveToParentViewController(self);
    children_.push_back(child);
    // parent_ is weak and children_ strong, so a parent keeps its children alive, not the reverse.
    child->parent_ = self;
}

void UIViewController::removeFromParentViewController() {
    auto parent = parent_.lock();
    if (!parent) {
        return;
    }
    auto self = std::static_pointer_cast<UIViewController>(shared_from_this());
    auto& siblings = parent->children_;
    // The parent's reference may be the last, but self holds one through the call.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
    parent_.reset();
    didMoveToParentViewController(nullptr);
}

std::shared_ptr<UINavigationController> UIViewController::navigationController() const {
    for (auto parent = parent_.lock(); parent; parent = parent->parent_.lock()) {
        if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(parent)) {
            return navigation;
        }
    }
    return nullptr;
}

std::shared_ptr<UIViewController> UIViewController::rootOfContainment() {
    auto root = std::static_pointer_cast<UIViewController>(shared_from_this());
    while (auto parent = root->parent_.lock()) {
        root = parent;
    }
    return root;
}

// ---------------------------------------------------------------------------------
// Responder chain

std::shared_ptr<UIResponder> UIViewController::nextResponder() const {
    if (view_) {
        if (auto superview = view_->superview()) {
            return superview;
        }
    }
    if (auto parent = parent_.lock()) {
        return parent;
    }
    // A presented root controller's view sits in the window, so the window comes before the
    // presenter.
    return presenting_.lock();
}

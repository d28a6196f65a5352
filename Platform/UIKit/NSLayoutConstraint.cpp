/*
 * Builds, installs and describes layout constraints. make fills in a fresh, inactive constraint.
 * setActive(true) goes through install, which finds the nearest common ancestor of the items'
 * views, appends the constraint to that view's list, stamps it with a rising activation number and
 * records the view in installedOn_; isActive reports whether that view is still alive. uninstall
 * reverses this. Activation and deactivation mark the owner's layout structure dirty, while
 * constant and priority changes only mark it dirty.
 */
#include <UIKit/NSLayoutConstraint.hpp>

#include <UIKit/Layout/LayoutSystem.hpp>
#include <UIKit/UILayoutGuide.hpp>
#include <UIKit/UIView.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace {
// Starts at 1, so an activation order of 0 can only mean the constraint was never installed.
std::uint64_t nextActivationOrder() {
    static std::uint64_t counter = 0;
    return ++counter;
}

const char* attributeName(NSLayoutAttribute attribute) {
    switch (attribute) {
    case NSLayoutAttribute::left:
        return "left";
    case NSLayoutAttribute::right:
        return "right";
    case NSLayoutAttribute::top:
        return "top";
    case NSLayoutAttribute::bottom:
        return "bottom";
    case NSLayoutAttribute::leading:
        return "leading";
    case NSLayoutAttribute::trailing:
        return "trailing";
    case NSLayoutAttribute::width:
        return "width";
    case NSLayoutAttribute::height:
        return "height";
    case NSLayoutAttribute::centerX:
        return "centerX";
    case NSLayoutAttribute::centerY:
        return "centerY";
    case NSLayoutAttribute::notAnAttribute:
        return "notAnAttribute";
    }
    return "?";
}

std::string pointerText(const void* p) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", p);
    return buffer;
}

// Every layout guide gets the same fixed suffix; anything that is neither a view nor a guide,
// including null, prints as (gone).
std::string itemName(const std::shared_ptr<NSObject>& item) {
    if (auto view = std::dynamic_pointer_cast<UIView>(item)) {
        return view->className() + ":" + pointerText(view.get());
    }
    if (auto guide = std::dynamic_pointer_cast<UILayoutGuide>(item)) {
        return "UILayoutGuide:" + pointerText(guide.get()) + "'UIViewSafeAreaLayoutGuide'";
    }
    return "(gone)";
}

// %g keeps whole numbers short: 1000 prints as 1000 and 0.5 as 0.5.
std::string number(CGFloat value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// Walks up from a, starting at a itself, and returns the first view that b descends from. With no
// b, a owns the constraint alone; null means the two views are in different trees.
std::shared_ptr<UIView> commonAncestor(const std::shared_ptr<UIView>& a, const std::shared_ptr<UIView>& b) {
    if (!b) {
        return a;
    }
    for (auto v = a; v; v = v->superview()) {
        if (b->isDescendantOfView(v.get())) {
            return v;
        }
    }
    return nullptr;
}
} // namespace

std::shared_ptr<NSLayoutConstraint> NSLayoutConstraint::make() {
    return std::shared_ptr<NSLayoutConstraint>(new NSLayoutConstraint());
}

std::shared_ptr<NSLayoutConstraint>
NSLayoutConstraint::make(const std::shared_ptr<NSObject>& firstItem, NSLayoutAttribute firstAttribute,
                         NSLayoutRelation relation, const std::shared_ptr<NSObject>& secondItem,
                         NSLayoutAttribute secondAttribute, CGFloat multiplier, CGFloat constant) {
    auto c = make();
    c->firstItem_ = firstItem;
    c->firstAttribute_ = firstAttribute;
    c->relation_ = relation;
    c->secondItem_ = secondItem;
    // A constant-only constraint therefore always has notAnAttribute as its second attribute,
    // whatever was passed in, and install and description depend on that.
    c->secondAttribute_ = secondItem ? secondAttribute : NSLayoutAttribute::notAnAttribute;
    c->multiplier_ = multiplier;
    c->constant_ = constant;
    return c;
}

void NSLayoutConstraint::activateConstraints(
    const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints) {
    // Each activation only marks the layout; it is rebuilt once, at the next pass.
    for (const auto& c : constraints) {
        if (c) {
            c->setActive(true);
        }
    }
}

void NSLayoutConstraint::deactivateConstraints(
    const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints) {
    for (const auto& c : constraints) {
        if (c) {
            c->setActive(false);
        }
    }
}

bool NSLayoutConstraint::install() {
    if (isEmpty()) {
        return false;
    }
    auto first = firstItem();
    auto second = secondItem();
    auto a = detail::LayoutSystem::viewOfItem(first);
    auto b = detail::LayoutSystem::viewOfItem(second);
    // The second view is needed only when there is a second attribute; a missing first view always
    // fails.
    if (!a || (secondAttribute_ != NSLayoutAttribute::notAnAttribute && !b)) {
        std::cerr << "Unable to activate constraint " << description()
                  << ": one of its items no longer exists." << std::endl;
        return false;
    }
    auto owner = commonAncestor(a, b);
    if (!owner) {
        std::cerr << "Unable to activate constraint with anchors " << itemName(first) << "."
                  << attributeName(firstAttribute_) << " and " << itemName(second) << "."
                  << attributeName(secondAttribute_)
                  << " because they have no common ancestor. The constraint was not activated." << std::endl;
        return false;
    }
    // The owner's list holds the strong reference that keeps an active constraint alive, while
    // installedOn_ stays weak.
    owner->installedConstraints({}).push_back(
        std::static_pointer_cast<NSLayoutConstraint>(shared_from_this()));
    installedOn_ = owner;
    activationOrder_ = nextActivationOrder();
    return true;
}

void NSLayoutConstraint::uninstall() {
    auto owner = installedOn_.lock();
    if (!owner) {
        return;
    }
    // The owner's list may hold the only reference.
    auto self = shared_from_this();
    auto& list = owner->installedConstraints({});
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& c) { return c.get() == this; }),
               list.end());
    installedOn_.reset();
    // Removing a constraint changes the set the layout solves, so the structure is rebuilt rather
    // than just laid out again.
    owner->layoutSystem({}).setStructureDirty();
}

void NSLayoutConstraint::setActive(bool active) {
    // Setting the current state again does nothing, so activating twice never adds a second entry
    // to the owner's list.
    if (active == isActive()) {
        return;
    }
    if (!active) {
        uninstall();
        return;
    }
    // A failed install leaves the constraint inactive and the layout untouched.
    if (install()) {
        installedView()->layoutSystem({}).setStructureDirty();
    }
}

void NSLayoutConstraint::setConstant(CGFloat constant) {
    constant_ = constant;
    if (auto owner = installedView()) {
        owner->layoutSystem({}).setDirty();
    }
}

void NSLayoutConstraint::setPriority(UILayoutPriority priority) {
    // Priority stays in [1, 1000]: 0 becomes 1 and 2000 becomes 1000.
    priority_ = std::clamp(priority, 1.0f, UILayoutPriorityRequired);
    if (auto owner = installedView()) {
        owner->layoutSystem({}).setDirty();
    }
}

bool NSLayoutConstraint::isBroken() const {
    auto owner = installedView();
    // An inactive constraint is never reported as broken.
    return owner && owner->layoutSystem({}).isBroken(*this);
}

std::string NSLayoutConstraint::description() const {
    std::string text = "<NSLayoutConstraint:" + pointerText(this) + " ";
    if (isEmpty()) {
        return text + "(empty)>";
    }
    text += itemName(firstItem()) + "." + attributeName(firstAttribute_);
    // Any relation other than equal and lessThanOrEqual prints as >=.
    text += relation_ == NSLayoutRelation::equal             ? " == "
            : relation_ == NSLayoutRelation::lessThanOrEqual ? " <= "
                                                             : " >= ";
    // For example, multiplier 2 and constant -8 give "2*UIView:0x....width - 8". A constant-only
    // constraint prints its constant as the right side, even when it is 0.
    if (secondAttribute_ != NSLayoutAttribute::notAnAttribute) {
        if (multiplier_ != 1) {
            text += number(multiplier_) + "*";
        }
        text += itemName(secondItem()) + "." + attributeName(secondAttribute_);
        if (constant_ != 0) {
            text += (constant_ < 0 ? " - " : " + ") + number(std::fabs(constant_));
        }
    } else {
        text += number(constant_);
    }
    if (priority_ != UILayoutPriorityRequired) {
        text += " @" + number(priority_);
    }
    if (!identifier_.empty()) {
        text += " '" + identifier_ + "'";
    }
    text += isActive() ? "   (active)>" : ">";
    return text;
}

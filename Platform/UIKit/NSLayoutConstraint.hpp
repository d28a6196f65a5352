#pragma once

#include <CoreGraphics/CGGeometry.hpp>
#include <Foundation/NSObject.hpp>
#include <Support/PassKey.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class NSLayoutConstraintTestApi;
class UIView;

namespace detail {
class LayoutSystem;
} // namespace detail

// Raw values as on the platform.
enum class NSLayoutAttribute {
    notAnAttribute = 0,
    left = 1,
    right = 2,
    top = 3,
    bottom = 4,
    leading = 5,
    trailing = 6,
    width = 7,
    height = 8,
    centerX = 9,
    centerY = 10,
};

enum class NSLayoutRelation { lessThanOrEqual = -1, equal = 0, greaterThanOrEqual = 1 };

using UILayoutPriority = float;
inline constexpr UILayoutPriority UILayoutPriorityRequired = 1000;
inline constexpr UILayoutPriority UILayoutPriorityDefaultHigh = 750;
inline constexpr UILayoutPriority UILayoutPriorityDefaultLow = 250;
inline constexpr UILayoutPriority UILayoutPriorityFittingSizeLevel = 50;

// A linear relation between two layout attributes:
//     first.attribute  relation  multiplier * second.attribute + constant
// or, without a second item, a relation with the constant alone. Items are views and
// layout guides, held weakly. Constraints are made by anchors (see NSLayoutAnchor) or
// `make`, and take part in layout only while active.
//
// Activation installs the constraint in the layout of the items' view tree; both items
// must be in one tree. A changed constant or priority takes effect at the next layout
// pass.
class NSLayoutConstraint : public NSObject {
public:
    // The empty constraint: no items, inactive. Activating it does nothing.
    static std::shared_ptr<NSLayoutConstraint> make();
    static std::shared_ptr<NSLayoutConstraint>
    make(const std::shared_ptr<NSObject>& firstItem, NSLayoutAttribute firstAttribute,
         NSLayoutRelation relation, const std::shared_ptr<NSObject>& secondItem,
         NSLayoutAttribute secondAttribute, CGFloat multiplier, CGFloat constant);

    // Activates a batch at once: the layout is rebuilt once for all of them.
    static void activateConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints);
    static void deactivateConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints);

    bool isActive() const { return !installedOn_.expired(); }
    void setActive(bool active);

    CGFloat constant() const { return constant_; }
    void setConstant(CGFloat constant);
    UILayoutPriority priority() const { return priority_; }
    void setPriority(UILayoutPriority priority);

    std::shared_ptr<NSObject> firstItem() const { return firstItem_.lock(); }
    NSLayoutAttribute firstAttribute() const { return firstAttribute_; }
    NSLayoutRelation relation() const { return relation_; }
    std::shared_ptr<NSObject> secondItem() const { return secondItem_.lock(); }
    NSLayoutAttribute secondAttribute() const { return secondAttribute_; }
    CGFloat multiplier() const { return multiplier_; }
    bool isEmpty() const { return firstAttribute_ == NSLayoutAttribute::notAnAttribute; }

    const std::string& identifier() const { return identifier_; }
    void setIdentifier(const std::string& identifier) { identifier_ = identifier; }

    // "<NSLayoutConstraint:0x... UIView:0x....height == 50   (active)>"
    std::string description() const;

    // The view the constraint is installed on while active: the nearest common ancestor
    // of its items.
    std::shared_ptr<UIView> installedView() const { return installedOn_.lock(); }

    // The order of activation, in which the layout adds constraints to its engine.
    std::uint64_t activationOrder(detail::PassKey<detail::LayoutSystem>) const { return activationOrder_; }

private:
    friend class ::NSLayoutConstraintTestApi;

    NSLayoutConstraint() = default;
    // True when the layout gave this constraint up to resolve a conflict between
    // required constraints.
    bool isBroken() const;

    // Installs without rebuilding the layout; false (with a message) when the items are
    // in different view trees.
    bool install();
    void uninstall();

    std::weak_ptr<NSObject> firstItem_;
    NSLayoutAttribute firstAttribute_ = NSLayoutAttribute::notAnAttribute;
    NSLayoutRelation relation_ = NSLayoutRelation::equal;
    std::weak_ptr<NSObject> secondItem_;
    NSLayoutAttribute secondAttribute_ = NSLayoutAttribute::notAnAttribute;
    CGFloat multiplier_ = 1;
    CGFloat constant_ = 0;
    UILayoutPriority priority_ = UILayoutPriorityRequired;
    std::string identifier_;
    std::weak_ptr<UIView> installedOn_;
    // Activation order; the layout adds constraints in this order.
    std::uint64_t activationOrder_ = 0;
};

using NSLayoutConstraintRef = std::shared_ptr<NSLayoutConstraint>;

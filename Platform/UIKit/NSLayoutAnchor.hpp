/*
 * Typed anchors that build constraints. Every public method of the three subclasses goes through
 * relate, which takes strong references to both items at that moment and passes them to
 * NSLayoutConstraint::make with the attributes, a relation, a multiplier and a constant. The
 * returned constraint is made but not installed, so it joins layout only after setActive(true) or
 * activateConstraints. Each subclass accepts only its own kind as the other anchor, so mixing axes
 * or dimensions fails to compile rather than failing at run time.
 */
#pragma once

#include <UIKit/NSLayoutConstraint.hpp>

#include <memory>

// One layout attribute of a view or layout guide, used to make constraints. The three
// kinds below only relate to their own kind, so a horizontal edge can never be tied to
// a vertical one. Anchors hold their item weakly.
class NSLayoutAnchor {
public:
    NSLayoutAnchor(std::weak_ptr<NSObject> item, NSLayoutAttribute attribute)
        : item_(std::move(item)), attribute_(attribute) {}

    // Null once the view or guide has been destroyed; the anchor does not keep it alive.
    std::shared_ptr<NSObject> item() const { return item_.lock(); }
    NSLayoutAttribute attribute() const { return attribute_; }

protected:
    // A null `other` makes a constraint against the constant alone: the second item is null and
    // its attribute is notAnAttribute, the form the dimension's constant methods use.
    std::shared_ptr<NSLayoutConstraint> relate(NSLayoutRelation relation, const NSLayoutAnchor* other,
                                               CGFloat multiplier, CGFloat constant) const {
        return NSLayoutConstraint::make(item(), attribute_, relation, other ? other->item() : nullptr,
                                        other ? other->attribute_ : NSLayoutAttribute::notAnAttribute,
                                        multiplier, constant);
    }

private:
    std::weak_ptr<NSObject> item_;
    NSLayoutAttribute attribute_;
};

// Left, right, leading, trailing, centre x. Layout is left to right: leading is left.
class NSLayoutXAxisAnchor : public NSLayoutAnchor {
public:
    using NSLayoutAnchor::NSLayoutAnchor;
    // Relates this x-edge as this == other + constant with multiplier 1; for example, a constant
    // of 8 from leading to leading puts this edge eight points after the other.
    std::shared_ptr<NSLayoutConstraint> constraintEqualToAnchor(const NSLayoutXAxisAnchor& other,
                                                                CGFloat constant = 0) const {
        return relate(NSLayoutRelation::equal, &other, 1, constant);
    }
    std::shared_ptr<NSLayoutConstraint> constraintGreaterThanOrEqualToAnchor(const NSLayoutXAxisAnchor& other,
                                                                             CGFloat constant = 0) const {
        return relate(NSLayoutRelation::greaterThanOrEqual, &other, 1, constant);
    }
    std::shared_ptr<NSLayoutConstraint> constraintLessThanOrEqualToAnchor(const NSLayoutXAxisAnchor& other,
                                                                          CGFloat constant = 0) const {
        return relate(NSLayoutRelation::lessThanOrEqual, &other, 1, constant);
    }
};

// Top, bottom, centre y.
class NSLayoutYAxisAnchor : public NSLayoutAnchor {
public:
    using NSLayoutAnchor::NSLayoutAnchor;
    std::shared_ptr<NSLayoutConstraint> constraintEqualToAnchor(const NSLayoutYAxisAnchor& other,
                                                                CGFloat constant = 0) const {
        return relate(NSLayoutRelation::equal, &other, 1, constant);
    }
    std::shared_ptr<NSLayoutConstraint> constraintGreaterThanOrEqualToAnchor(const NSLayoutYAxisAnchor& other,
                                                                             CGFloat constant = 0) const {
        return relate(NSLayoutRelation::greaterThanOrEqual, &other, 1, constant);
    }
    std::shared_ptr<NSLayoutConstraint> constraintLessThanOrEqualToAnchor(const NSLayoutYAxisAnchor& other,
                                                                          CGFloat constant = 0) const {
        return relate(NSLayoutRelation::lessThanOrEqual, &other, 1, constant);
    }
};

// Width and height.
class NSLayoutDimension : public NSLayoutAnchor {
public:
    using NSLayoutAnchor::NSLayoutAnchor;
    // Fixes the size alone; for example, a constant of 50 gives width == 50 with no second item.
    std::shared_ptr<NSLayoutConstraint> constraintEqualToConstant(CGFloat constant) const {
        return relate(NSLayoutRelation::equal, nullptr, 1, constant);
    }
    std::shared_ptr<NSLayoutConstraint> constraintGreaterThanOrEqualToConstant(CGFloat constant) const {
        return relate(NSLayoutRelation::greaterThanOrEqual, nullptr, 1, constant);
    }
    std::shared_ptr<NSLayoutConstraint> constraintLessThanOrEqualToConstant(CGFloat constant) const {
        return relate(NSLayoutRelation::lessThanOrEqual, nullptr, 1, constant);
    }
    std::shared_ptr<NSLayoutConstraint> constraintEqualToAnchor(const NSLayoutDimension& other,
                                                                CGFloat constant = 0) const {
        return relate(NSLayoutRelation::equal, &other, 1, constant);
    }
    // The only method with a multiplier other than 1: multiplier 0.5 and constant 10 give this ==
    // 0.5 * other + 10.
    std::shared_ptr<NSLayoutConstraint> constraintEqualToAnchor(const NSLayoutDimension& other,
                                                                CGFloat multiplier, CGFloat constant) const {
        return relate(NSLayoutRelation::equal, &other, multiplier, constant);
    }
};

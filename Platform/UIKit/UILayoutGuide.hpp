#pragma once

#include <CoreGraphics/CGGeometry.hpp>
#include <Foundation/NSObject.hpp>
#include <Support/PassKey.hpp>
#include <UIKit/NSLayoutAnchor.hpp>

#include <memory>

class UIView;

// A rectangle in a view's coordinates that constraints can refer to without a view of
// its own. Views offer one: the safe-area layout guide, the view's bounds less its
// safe-area insets.
class UILayoutGuide : public NSObject {
public:
    std::shared_ptr<UIView> owningView() const { return owningView_.lock(); }
    // The guide's rectangle in the owning view's coordinates.
    CGRect layoutFrame() const;

    NSLayoutXAxisAnchor leadingAnchor() { return {weak_from_this(), NSLayoutAttribute::leading}; }
    NSLayoutXAxisAnchor trailingAnchor() { return {weak_from_this(), NSLayoutAttribute::trailing}; }
    NSLayoutXAxisAnchor leftAnchor() { return {weak_from_this(), NSLayoutAttribute::left}; }
    NSLayoutXAxisAnchor rightAnchor() { return {weak_from_this(), NSLayoutAttribute::right}; }
    NSLayoutYAxisAnchor topAnchor() { return {weak_from_this(), NSLayoutAttribute::top}; }
    NSLayoutYAxisAnchor bottomAnchor() { return {weak_from_this(), NSLayoutAttribute::bottom}; }
    NSLayoutXAxisAnchor centerXAnchor() { return {weak_from_this(), NSLayoutAttribute::centerX}; }
    NSLayoutYAxisAnchor centerYAnchor() { return {weak_from_this(), NSLayoutAttribute::centerY}; }
    NSLayoutDimension widthAnchor() { return {weak_from_this(), NSLayoutAttribute::width}; }
    NSLayoutDimension heightAnchor() { return {weak_from_this(), NSLayoutAttribute::height}; }

    // The safe-area guide of `owner`; a view makes its own.
    static std::shared_ptr<UILayoutGuide> makeSafeArea(detail::PassKey<UIView>,
                                                       const std::shared_ptr<UIView>& owner);

private:
    UILayoutGuide() = default;
    std::weak_ptr<UIView> owningView_;
};

/*
 * Builds a view's safe-area guide and derives its rectangle on demand from the owner's current
 * bounds and insets.
 */
#include <UIKit/UILayoutGuide.hpp>

#include <UIKit/UIView.hpp>

std::shared_ptr<UILayoutGuide> UILayoutGuide::makeSafeArea(detail::PassKey<UIView>,
                                                           const std::shared_ptr<UIView>& owner) {
    auto guide = std::shared_ptr<UILayoutGuide>(new UILayoutGuide());
    guide->owningView_ = owner;
    return guide;
}

CGRect UILayoutGuide::layoutFrame() const {
    auto owner = owningView();
    if (!owner) {
        // A guide whose view is gone has a zero rectangle.
        return CGRectZero;
    }
    return UIEdgeInsetsInsetRect(owner->bounds(), owner->safeAreaInsets());
}

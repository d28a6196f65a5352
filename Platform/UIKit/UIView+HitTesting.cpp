/*
 * Finds the touched view by trying subviews front-most first, each in its own coordinates, and
 * falls back to this view. Hidden, non-interactive or near-transparent views reject the touch
 * along with their subtrees.
 */
#include <UIKit/UIView.hpp>

std::shared_ptr<UIView> UIView::hitTest(const CGPoint& point) {
    if (isHidden() || !userInteractionEnabled_ || presentationAlpha() < 0.01) {
        return nullptr;
    }
    if (!pointInside(point)) {
        return nullptr;
    }
    auto list = subviews_;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (auto hit = (*it)->hitTest((*it)->pointFromSuperview(point))) {
            return hit;
        }
    }
    return std::static_pointer_cast<UIView>(shared_from_this());
}

bool UIView::pointInside(const CGPoint& point) const {
    return bounds().contains(point);
}

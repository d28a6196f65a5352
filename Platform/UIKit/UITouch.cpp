/*
 * Converts the stored window-coordinate touch point into a view's coordinates.
 */
#include <UIKit/UITouch.hpp>

#include <UIKit/UIView.hpp>

CGPoint UITouch::locationInView(const UIView* view) const {
    if (!view) {
        return location_;
    }
    // Converting from a null view treats the point as being in window coordinates.
    return view->convertPointFromView(location_, nullptr);
}

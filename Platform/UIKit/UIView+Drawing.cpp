#include <UIKit/UIView.hpp>

#include <UIKit/Rendering/ViewDrawing.hpp>

void UIView::draw(const CGRect&) {
    // The renderer installs the drawing it records before it calls `draw`.
    if (drawing_) {
        drawing_->drawsNothing = true;
    }
}

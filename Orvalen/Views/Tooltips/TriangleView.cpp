/*
 * Draws a tooltip arrow as one filled triangle. Both initialisers turn off autoresizing-mask
 * translation, and setDirection asks for a redraw. draw picks the triangle's three corners from
 * direction_ and fills them with color_.
 */
#include "Orvalen/Views/Tooltips/TriangleView.hpp"

#include <UIKit/UIGraphics.hpp>

TriangleView::TriangleView() : color_(UIColor::whiteColor()), direction_(TooltipDirection::down) {}

void TriangleView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setTranslatesAutoresizingMaskIntoConstraints(false);
}

bool TriangleView::initWithCoder(NSCoder& coder) {
    if (!UIView::initWithCoder(coder)) {
        return false;
    }
    setTranslatesAutoresizingMaskIntoConstraints(false);
    return true;
}

void TriangleView::setDirection(TooltipDirection direction) {
    direction_ = direction;
    setNeedsDisplay();
}

void TriangleView::draw(const CGRect& rect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    // No colour (none assigned) fills nothing, like a clear one.
    if (!context || !color_) {
        return;
    }
    context->beginPath();
    switch (direction_) {
    case TooltipDirection::down:
        // With the down arrow's 20 x 15 bounds this path runs (0,0), (20,0), (10,15): the base
        // lies along the top and the tip sits at the bottom middle.
        context->moveTo(rect.minX(), rect.minY());
        context->addLineTo(rect.maxX(), rect.minY());
        context->addLineTo(rect.maxX() / 2, rect.maxY());
        break;
    case TooltipDirection::right:
        // With the right arrow's 15 x 20 bounds this path runs (0,20), (0,0), (15,10): the base
        // lies along the left edge and the tip sits at the right middle.
        context->moveTo(rect.minX(), rect.maxY());
        context->addLineTo(rect.minX(), rect.minY());
        context->addLineTo(rect.maxX(), rect.maxY() / 2);
        break;
    }
    context->closePath();
    context->setFillColor(color_->CGColor());
    context->fillPath();
}

/*
 * Gives the bar its light background and a half-point translucent dark hairline on both
 * initialisation paths, and keeps the hairline on the bottom edge at each layout.
 */
#include <UIKit/UINavigationBar.hpp>

void UINavigationBar::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setupBar();
}

bool UINavigationBar::initWithCoder(NSCoder& coder) {
    if (!UIView::initWithCoder(coder)) {
        return false;
    }
    setupBar();
    return true;
}

void UINavigationBar::setupBar() {
    setBackgroundColor(UIColor::colorWithWhite(0.97f));
    hairline_ = UIView::make();
    hairline_->setBackgroundColor(UIColor::colorWithWhite(0, 0.3f));
    addSubview(hairline_);
    setNeedsLayout();
}

void UINavigationBar::layoutSubviews() {
    UIView::layoutSubviews();
    CGRect b = bounds();
    // For example, bounds of 390 by 91 put the hairline at y 90.5, 390 wide and 0.5 high.
    hairline_->setFrame({0, b.size.height - 0.5, b.size.width, 0.5});
}

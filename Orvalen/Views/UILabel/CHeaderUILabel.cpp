/*
 * Builds the header label in two ways: the frame and decoder initialisers run the platform label's
 * initialiser and then apply the header style through `setupLabel`, while `makeWithTextColor` runs
 * only the platform initialiser and then sets font and colour.
 */
#include "Orvalen/Views/UILabel/CHeaderUILabel.hpp"

std::shared_ptr<CHeaderUILabel> CHeaderUILabel::makeWithTextColor(const std::shared_ptr<UIColor>& textColor,
                                                                  const std::shared_ptr<UIFont>& font) {
    auto label = UIView::allocate<CHeaderUILabel>();
    // The platform label's own initialiser: no style of this class.
    label->UILabel::initWithFrame(CGRectZero);
    label->setFont(font);
    label->setTextColor(textColor);
    return label;
}

void CHeaderUILabel::initWithFrame(const CGRect& frame) {
    UILabel::initWithFrame(frame);
    // Runs after the platform initialiser, so the style replaces its defaults.
    setupLabel();
}

bool CHeaderUILabel::initWithCoder(NSCoder& coder) {
    if (!UILabel::initWithCoder(coder)) {
        return false;
    }
    setupLabel();
    return true;
}

void CHeaderUILabel::setupLabel() {
    setTranslatesAutoresizingMaskIntoConstraints(false);
    setFont(Fonts::Semibold::twenty());
    setTextAlignment(NSTextAlignment::center);
    setTextColor(UIColor::blackColor());
}

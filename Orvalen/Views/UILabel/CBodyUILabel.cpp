/*
 * Styles the body-text label. Both initialisers apply setupLabel, and makeWithTextColor builds a
 * label with only the given font and colour.
 */
#include "Orvalen/Views/UILabel/CBodyUILabel.hpp"

std::shared_ptr<CBodyUILabel> CBodyUILabel::makeWithTextColor(const std::shared_ptr<UIColor>& textColor,
                                                              const std::shared_ptr<UIFont>& font) {
    auto label = UIView::allocate<CBodyUILabel>();
    // The platform label's own initialiser: no style of this class.
    label->UILabel::initWithFrame(CGRectZero);
    // Because setupLabel is skipped here, this label keeps autoresizing-mask translation and the
    // platform's default alignment and line count.
    label->setFont(font);
    label->setTextColor(textColor);
    return label;
}

void CBodyUILabel::initWithFrame(const CGRect& frame) {
    UILabel::initWithFrame(frame);
    setupLabel();
}

bool CBodyUILabel::initWithCoder(NSCoder& coder) {
    if (!UILabel::initWithCoder(coder)) {
        return false;
    }
    setupLabel();
    return true;
}

void CBodyUILabel::setupLabel() {
    setTranslatesAutoresizingMaskIntoConstraints(false);
    setFont(Fonts::Regular::eighteen());
    setTextAlignment(NSTextAlignment::center);
    setTextColor(UIColor::grayColor());
    // Zero lets the text wrap onto as many lines as it needs.
    setNumberOfLines(0);
}

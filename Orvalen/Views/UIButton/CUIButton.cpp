/*
 * Styles the filled text button. Both initialisers run the platform's own initialiser and then
 * setupUI, and makeWithTitle builds one with a chosen title and background colour.
 */
#include "Orvalen/Views/UIButton/CUIButton.hpp"

#include "Orvalen/Helpers/Fonts.hpp"
#include "Orvalen/Helpers/UIHelper.hpp"

std::shared_ptr<CUIButton> CUIButton::makeWithTitle(const std::string& title,
                                                    const std::shared_ptr<UIColor>& backgroundColor) {
    auto button = UIView::allocate<CUIButton>();
    // The base initialiser is named outright, so setupUI runs once, on the next line, and not also
    // from this class's initWithFrame.
    button->UIButton::initWithFrame(CGRectZero);
    button->setupUI();
    button->setTitle(title, UIControlStateNormal);
    // Set after setupUI, so this colour replaces the main colour that setupUI has just applied.
    button->setBackgroundColor(backgroundColor);
    return button;
}

void CUIButton::initWithFrame(const CGRect& frame) {
    UIButton::initWithFrame(frame);
    setupUI();
}

bool CUIButton::initWithCoder(NSCoder& coder) {
    if (!UIButton::initWithCoder(coder)) {
        return false;
    }
    setupUI();
    return true;
}

void CUIButton::setupUI() {
    setTranslatesAutoresizingMaskIntoConstraints(false);
    setBackgroundColor(UIHelper::instance().mainColor);
    titleLabel()->setFont(Fonts::Semibold::twenty());
    setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    layer()->setShadowColor(UIColor::grayColor()->CGColor());
    layer()->setShadowRadius(5);
    layer()->setShadowOpacity(0.4f);
    layer()->setCornerRadius(10);
    layer()->setShadowOffset({5, 10});
}

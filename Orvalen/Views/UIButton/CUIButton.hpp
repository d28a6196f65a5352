#pragma once

#include <UIKit/UIButton.hpp>

#include <memory>
#include <string>

// The screen's filled text button: a rounded rectangle (radius 10) in the theme's main
// colour with a white semibold 20 title and a soft gray shadow 5 points right and 10
// down, placed by constraints only. The layer does not clip, so the shadow shows.
class CUIButton : public UIButton {
public:
    // The plain initialiser: the frame initialiser with the zero rectangle.
    static std::shared_ptr<CUIButton> make() { return UIView::make<CUIButton>(); }
    // The styled button with `title` for the normal state and `backgroundColor` in place
    // of the main colour.
    static std::shared_ptr<CUIButton> makeWithTitle(const std::string& title,
                                                    const std::shared_ptr<UIColor>& backgroundColor);

private:
    virtual void setupUI();

protected:
    CUIButton() = default;
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(NSCoder& coder) override;
};

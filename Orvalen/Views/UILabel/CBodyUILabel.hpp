#pragma once

#include "Orvalen/Helpers/Fonts.hpp"

#include <UIKit/UILabel.hpp>

#include <memory>

// The screen's body text style, for text of any length. The plain and frame
// initialisers apply it: regular 18 (Fonts::Regular::eighteen()), centred, gray, as
// many lines as the text needs at the width layout gives it, placed by constraints
// only. Callers set the text and may override anything afterwards. A font the process
// lacks leaves the platform's default font.
class CBodyUILabel : public UILabel {
public:
    // The plain initialiser: the frame initialiser with the zero rectangle.
    static std::shared_ptr<CBodyUILabel> make() { return UIView::make<CBodyUILabel>(); }
    // A platform label with only `font`, then `textColor`, set (none leaves the
    // label's default); the rest of the style is not applied: natural alignment, one
    // line, autoresizing-mask translation on.
    static std::shared_ptr<CBodyUILabel>
    makeWithTextColor(const std::shared_ptr<UIColor>& textColor = UIColor::grayColor(),
                      const std::shared_ptr<UIFont>& font = Fonts::Regular::eighteen());

private:
    virtual void setupLabel();

protected:
    CBodyUILabel() = default;
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(NSCoder& coder) override;
};

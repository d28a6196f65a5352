#pragma once

#include "Orvalen/Helpers/Fonts.hpp"

#include <UIKit/UILabel.hpp>

#include <memory>

// The screen's header style, for titles and short headings. The plain and frame
// initialisers apply it: semibold 20 (Fonts::Semibold::twenty()), centred, black, one
// line, placed by constraints only. Callers set the text and may override anything
// afterwards. A font the process lacks leaves the platform's default font.
class CHeaderUILabel : public UILabel {
public:
    // The plain initialiser: the frame initialiser with the zero rectangle.
    static std::shared_ptr<CHeaderUILabel> make() { return UIView::make<CHeaderUILabel>(); }
    // A platform label with only `font`, then `textColor`, set (none leaves the
    // label's default); the rest of the style is not applied: natural alignment, one
    // line, autoresizing-mask translation on.
    static std::shared_ptr<CHeaderUILabel>
    makeWithTextColor(const std::shared_ptr<UIColor>& textColor = UIColor::blackColor(),
                      const std::shared_ptr<UIFont>& font = Fonts::Semibold::twenty());

private:
    virtual void setupLabel();

protected:
    CHeaderUILabel() = default;
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(NSCoder& coder) override;
};

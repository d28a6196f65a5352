#pragma once

#include <Support/PassKey.hpp>
#include <UIKit/NSTextAlignment.hpp>
#include <UIKit/UIColor.hpp>
#include <UIKit/UIFont.hpp>
#include <UIKit/UIView.hpp>

#include <functional>
#include <memory>
#include <string>

class UIButton;

// A read-only text in one font and colour.
//
// Defaults: empty text, the platform's default font (UIFont::defaultFont(), also what a
// font of none gives), black text (also what a colour of none gives), natural alignment,
// one line. With `numberOfLines` 0 the text wraps over as many lines as it needs at the
// width layout gives the label; a positive number keeps at most that many, the last
// ending in an ellipsis when text is left out. The lines are centred vertically in the
// bounds.
//
// The intrinsic size is the text's size from the same layout step that draws it
// (TextLayout), so a label sized by it shows its text in full; with more than one line
// its height follows the width layout settles on. Takes no touches by default. Main
// thread only.
class UILabel : public UIView {
public:
    // The plain initialiser.
    static std::shared_ptr<UILabel> make() { return UIView::make<UILabel>(); }

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    // Never none: the default font when none was set.
    std::shared_ptr<UIFont> font() const;
    void setFont(const std::shared_ptr<UIFont>& font);
    // Never none: black when none was set.
    std::shared_ptr<UIColor> textColor() const;
    void setTextColor(const std::shared_ptr<UIColor>& color);
    NSTextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);

    CGSize intrinsicContentSize() const override;
    CGSize intrinsicContentSizeForWidth(CGFloat width) const override;
    void draw(const CGRect& rect) override;

    // Tells a button whose title this label shows that the text's size may have changed.
    void setContentChangeHandler(detail::PassKey<UIButton>, std::function<void()> handler) {
        onContentChange_ = std::move(handler);
    }

protected:
    UILabel();

private:
    void contentChanged();

    std::string text_;
    std::shared_ptr<UIFont> font_;
    std::shared_ptr<UIColor> textColor_;
    NSTextAlignment textAlignment_ = NSTextAlignment::natural;
    int numberOfLines_ = 1;
    std::function<void()> onContentChange_;
};

using UILabelRef = std::shared_ptr<UILabel>;

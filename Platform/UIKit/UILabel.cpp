/*
 * Keeps a label's text, font, colour, alignment and line count and turns each change into the work
 * it needs. Colour and alignment only redraw. Text, font and line count go through contentChanged,
 * which also invalidates the intrinsic size and calls the handler an owning button installed. Both
 * measuring and drawing go through TextLayout with the stored font and line count, so the size a
 * label reports fits what it draws.
 */
#include <UIKit/UILabel.hpp>

#include <UIKit/Text/TextLayout.hpp>
#include <UIKit/UIGraphics.hpp>

#include <limits>

UILabel::UILabel() {
    setUserInteractionEnabled(false);
    // Text is laid out for the bounds it is drawn in.
    UIView::setContentMode(UIViewContentMode::redraw);
}

void UILabel::setText(const std::string& text) {
    // Setting the same text again skips the redraw, the size invalidation and the handler call.
    if (text == text_) {
        return;
    }
    text_ = text;
    contentChanged();
}

std::shared_ptr<UIFont> UILabel::font() const {
    return font_ ? font_ : UIFont::defaultFont();
}

void UILabel::setFont(const std::shared_ptr<UIFont>& font) {
    // There is no equality check here, so setting the same font again still runs contentChanged.
    font_ = font;
    contentChanged();
}

std::shared_ptr<UIColor> UILabel::textColor() const {
    return textColor_ ? textColor_ : UIColor::blackColor();
}

void UILabel::setTextColor(const std::shared_ptr<UIColor>& color) {
    textColor_ = color;
    setNeedsDisplay();
}

void UILabel::setTextAlignment(NSTextAlignment alignment) {
    textAlignment_ = alignment;
    setNeedsDisplay();
}

void UILabel::setNumberOfLines(int lines) {
    // As with text, an unchanged line count triggers no relayout or handler call.
    if (lines == numberOfLines_) {
        return;
    }
    numberOfLines_ = lines;
    contentChanged();
}

void UILabel::contentChanged() {
    setNeedsDisplay();
    invalidateIntrinsicContentSize();
    // The handler is optional; a label outside a button has none.
    if (onContentChange_) {
        onContentChange_();
    }
}

CGSize UILabel::intrinsicContentSize() const {
    // Measured at unbounded width, so the result is the size the text takes when no width limit is
    // imposed.
    return TextLayout::measure(text_, font_, std::numeric_limits<CGFloat>::infinity(), numberOfLines_);
}

CGSize UILabel::intrinsicContentSizeForWidth(CGFloat width) const {
    // With one line the offered width changes nothing, so the unbounded measurement is reused;
    // with 0 or several lines the width decides where the text wraps and so the height.
    if (numberOfLines_ == 1) {
        return intrinsicContentSize();
    }
    return TextLayout::measure(text_, font_, width, numberOfLines_);
}

void UILabel::draw(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context || text_.empty()) {
        // Not the base `draw`: that would mark the label as one that never draws.
        return;
    }
    TextLayout::draw(context->cairo(), text_, font_, textColor(), bounds(), textAlignment_, numberOfLines_);
}

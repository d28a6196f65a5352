/*
 * Builds the alert's view tree and lays it out by hand with frames, not constraints. initWithFrame
 * places the box and both labels. setTexts and setActions change the content, hiding or rebuilding
 * parts, and then request layout. layoutSubviews stacks the title, message and button rows inside
 * a box of fixed width, sizes the box to what it used and centres it. separators_ is filled by
 * setActions in the order layoutSubviews reads it.
 */
#include <UIKit/Presentation/AlertView.hpp>

#include <UIKit/UIFont.hpp>

#include <cmath>

namespace detail {

namespace {
// Margins in points inside the box; the top and bottom ones apply only when a title or a message
// is shown.
constexpr CGFloat sideMargin = 16;
constexpr CGFloat topMargin = 20;
constexpr CGFloat bottomMargin = 20;
constexpr CGFloat titleToMessage = 4;
constexpr CGFloat hairline = 0.5;

// A button that is its own target, so that the alert's buttons need no other object.
class ActionButton : public UIButton {
public:
    std::function<void()> onTap;
    void tapped() {
        if (onTap) {
            onTap();
        }
    }
};

std::shared_ptr<UILabel> makeLabel(const std::shared_ptr<UIFont>& font) {
    auto label = UILabel::make();
    label->setFont(font);
    label->setTextAlignment(NSTextAlignment::center);
    // Zero lines lets a label wrap to as many lines as its text needs at the box's inner width.
    label->setNumberOfLines(0);
    label->setTextColor(UIColor::blackColor());
    return label;
}

std::shared_ptr<UIView> makeSeparator() {
    auto separator = UIView::make();
    separator->setBackgroundColor(UIColor::colorWithWhite(0, 0.25f));
    // Separators lie over the buttons, so they must let touches pass through to them.
    separator->setUserInteractionEnabled(false);
    return separator;
}
} // namespace

AlertView::AlertView()
    : box_(UIView::make()), titleLabel_(makeLabel(UIFont::boldSystemFontOfSize(17))),
      messageLabel_(makeLabel(UIFont::systemFontOfSize(13))) {}

void AlertView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::colorWithWhite(0, 0.2f));
    box_->setBackgroundColor(UIColor::colorWithWhite(0.96f));
    box_->layer()->setCornerRadius(14);
    box_->setClipsToBounds(true);
    addSubview(box_);
    box_->addSubview(titleLabel_);
    box_->addSubview(messageLabel_);
}

void AlertView::setTexts(const std::optional<std::string>& title, const std::optional<std::string>& message) {
    titleLabel_->setText(title.value_or(""));
    // A missing or empty text hides its label, and layoutSubviews checks that to leave the label's
    // space out.
    titleLabel_->setHidden(!title || title->empty());
    messageLabel_->setText(message.value_or(""));
    messageLabel_->setHidden(!message || message->empty());
    setNeedsLayout();
}

void AlertView::setActions(const std::vector<std::shared_ptr<UIAlertAction>>& actions,
                           std::function<void(std::size_t)> onPick) {
    for (const auto& view : buttons_) {
        view->removeFromSuperview();
    }
    for (const auto& view : separators_) {
        view->removeFromSuperview();
    }
    buttons_.clear();
    separators_.clear();
    // Exactly two actions share one row; one action, or three or more, stack one row each.
    bool sideBySide = actions.size() == 2;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const auto& action = actions[i];
        auto button = UIView::make<ActionButton>();
        button->setTitle(action->title(), UIControlStateNormal);
        bool cancel = action->style() == UIAlertActionStyleCancel;
        button->titleLabel()->setFont(cancel ? UIFont::boldSystemFontOfSize(17)
                                             : UIFont::systemFontOfSize(17));
        button->setTitleColor(action->style() == UIAlertActionStyleDestructive
                                  ? UIColor::colorWithRGBA(1.0f, 0.23f, 0.19f)
                                  : UIColor::systemBlueColor(),
                              UIControlStateNormal);
        // Each button captures its own index and a copy of onPick, so the callback stays valid
        // after setActions returns.
        button->onTap = [onPick, i] {
            if (onPick) {
                onPick(i);
            }
        };
        button->addTarget(button, &ActionButton::tapped, UIControlEventTouchUpInside);
        box_->addSubview(button);
        buttons_.push_back(button);
        // Two side-by-side buttons get two separators in all, the row's top line and then the
        // divider; stacked buttons get one each, so separators_[i] lies along the top of
        // buttons_[i].
        if (!sideBySide || i == 0) {
            separators_.push_back(makeSeparator()); // above the row or the button
        }
        if (sideBySide && i == 1) {
            separators_.push_back(makeSeparator()); // between the two
        }
    }
    // Added after every button so that each separator draws above the buttons it borders.
    for (const auto& separator : separators_) {
        box_->addSubview(separator);
    }
    setNeedsLayout();
}

void AlertView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGFloat inner = boxWidth - 2 * sideMargin;
    CGFloat y = 0;
    bool hasTitle = !titleLabel_->isHidden();
    bool hasMessage = !messageLabel_->isHidden();
    if (hasTitle || hasMessage) {
        y += topMargin;
        if (hasTitle) {
            CGFloat height = titleLabel_->intrinsicContentSizeForWidth(inner).height;
            titleLabel_->setFrame({sideMargin, y, inner, height});
            y += height;
        }
        if (hasMessage) {
            y += hasTitle ? titleToMessage : 0;
            CGFloat height = messageLabel_->intrinsicContentSizeForWidth(inner).height;
            messageLabel_->setFrame({sideMargin, y, inner, height});
            y += height;
        }
        y += bottomMargin;
    }
    // Example: a title 22 points tall and no message end the text block at 20 + 22 + 20 = 62; two
    // buttons then fill 62 to 106, each 135 wide, with the divider at x = 134.75.
    if (buttons_.size() == 2) {
        CGFloat half = boxWidth / 2;
        separators_[0]->setFrame({0, y, boxWidth, hairline});
        separators_[1]->setFrame({half - hairline / 2, y, hairline, buttonHeight});
        buttons_[0]->setFrame({0, y, half, buttonHeight});
        buttons_[1]->setFrame({half, y, half, buttonHeight});
        y += buttonHeight;
    } else {
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            separators_[i]->setFrame({0, y, boxWidth, hairline});
            buttons_[i]->setFrame({0, y, boxWidth, buttonHeight});
            y += buttonHeight;
        }
    }
    CGRect b = bounds();
    // The box is as tall as its content, and its origin is rounded to whole points; with no text
    // and no actions its height is 0.
    box_->setFrame({std::round(b.midX() - boxWidth / 2), std::round(b.midY() - y / 2), boxWidth, y});
}

} // namespace detail

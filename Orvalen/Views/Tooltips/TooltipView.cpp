/*
 * Builds the tooltip bubble in code and shows it. newInstance creates the view, whose constructor
 * makes the label, button and body without placing them. It then pins the bubble's size and calls
 * setupTooltipPopup, which adds the two arrows, then the body over them, then the button and
 * message inside the body, each with its constraints. fadeIn reveals the finished bubble, and a
 * tap on OK travels the responder chain to nextButtonAction, which runs the presenter's callback.
 */
#include "Orvalen/Views/Tooltips/TooltipView.hpp"

#include "Orvalen/Helpers/Fonts.hpp"
#include "Orvalen/Helpers/UIHelper.hpp"

#include <UIKit/NSLayoutConstraint.hpp>

namespace {
// The OK button's action name; the button sends it without a target.
constexpr const char* kNextButtonAction = "nextButtonAction";
} // namespace

std::shared_ptr<TooltipView> TooltipView::newInstance() {
    auto tooltip = UIView::make<TooltipView>();
    // Turned off first, so only these two size constraints and the presenter's placing constraints
    // decide the bubble's frame.
    tooltip->setTranslatesAutoresizingMaskIntoConstraints(false);
    NSLayoutConstraint::activateConstraints({
        tooltip->widthAnchor().constraintEqualToConstant(Constants::viewWidth),
        tooltip->heightAnchor().constraintEqualToConstant(Constants::viewHeight),
    });
    // Runs once the size is fixed. It works through the contentView() and arrow getters, so a body
    // or arrow assigned before this call is the one that gets built.
    tooltip->setupTooltipPopup();
    return tooltip;
}

TooltipView::TooltipView() {
    // Made here but added to the body only in setupTooltipPopup; its text is white so it reads on
    // the secondary-coloured body.
    tooltipDescription_ = CBodyUILabel::make();
    tooltipDescription_->setTextAlignment(NSTextAlignment::center);
    tooltipDescription_->setTextColor(UIColor::whiteColor());

    nextButton_ = UIButton::make();
    nextButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Not localised: the same in every language.
    nextButton_->setTitle("OK", UIControlStateNormal);
    nextButton_->addTarget(nullptr, kNextButtonAction, UIControlEventTouchUpInside);

    contentView_ = UIView::make();
    // The handler lives in this object, so it never outlives `this`.
    exposeAction(kNextButtonAction, [this] { nextButtonAction(); });
}

void TooltipView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
}

bool TooltipView::initWithCoder(NSCoder& coder) {
    return UIView::initWithCoder(coder);
}

// Made lazily, so setupTooltipPopup lays out whichever arrow the setter assigned before it ran, or
// a fresh one.
std::shared_ptr<TriangleView> TooltipView::bottomIndicatorView() {
    if (!bottomIndicatorView_) {
        bottomIndicatorView_ = TriangleView::make();
    }
    return bottomIndicatorView_;
}

std::shared_ptr<TriangleView> TooltipView::rightIndicatorView() {
    if (!rightIndicatorView_) {
        rightIndicatorView_ = TriangleView::make();
    }
    return rightIndicatorView_;
}

void TooltipView::setMessage(const std::string& message) {
    message_ = message;
    tooltipDescription_->setText(message_);
}

void TooltipView::setupTooltipPopup() {
    const auto& theme = UIHelper::instance();
    auto body = contentView();
    body->setTranslatesAutoresizingMaskIntoConstraints(false);

    // The right arrow is 15 wide and 20 tall, the down arrow's sizes swapped because it points
    // sideways. Pinned to the trailing edge and centred vertically, it spans y 80.5 to 100.5 in
    // the 181-tall bubble.
    auto rightArrow = rightIndicatorView();
    rightArrow->setDirection(TooltipDirection::right);
    rightArrow->setColor(theme.secondaryColor);
    addSubview(rightArrow);
    NSLayoutConstraint::activateConstraints({
        rightArrow->trailingAnchor().constraintEqualToAnchor(trailingAnchor()),
        rightArrow->widthAnchor().constraintEqualToConstant(Constants::indicatorHeight),
        rightArrow->heightAnchor().constraintEqualToConstant(Constants::indicatorWidth),
        rightArrow->centerYAnchor().constraintEqualToAnchor(centerYAnchor()),
    });

    // Centred at x 160 and standing on the bubble's bottom edge, so it covers y 166 to 181.
    auto downArrow = bottomIndicatorView();
    downArrow->setDirection(TooltipDirection::down);
    downArrow->setColor(theme.secondaryColor);
    downArrow->setBackgroundColor(UIColor::clearColor());
    addSubview(downArrow);
    NSLayoutConstraint::activateConstraints({
        downArrow->centerXAnchor().constraintEqualToAnchor(centerXAnchor()),
        downArrow->widthAnchor().constraintEqualToConstant(Constants::indicatorWidth),
        downArrow->heightAnchor().constraintEqualToConstant(Constants::indicatorHeight),
        downArrow->bottomAnchor().constraintEqualToAnchor(bottomAnchor()),
    });

    // Added after the arrows, so the body covers their bases.
    body->layer()->setCornerRadius(Constants::indicatorHeight);
    body->setBackgroundColor(theme.secondaryColor);
    addSubview(body);
    // The positive constants place the body's bottom 3 points below the down arrow's top, at y
    // 169. Its trailing edge lies 3 points past the right arrow's leading edge, so the body is 320
    // - 15 + 3 = 308 points wide.
    NSLayoutConstraint::activateConstraints({
        body->topAnchor().constraintEqualToAnchor(topAnchor()),
        body->bottomAnchor().constraintEqualToAnchor(downArrow->topAnchor(), Constants::arrowBottomMargin),
        body->leadingAnchor().constraintEqualToAnchor(leadingAnchor()),
        body->trailingAnchor().constraintEqualToAnchor(rightArrow->leadingAnchor(),
                                                       Constants::arrowBottomMargin),
        body->heightAnchor().constraintEqualToConstant(Constants::viewMinimumHeight),
    });

    // The button's width comes from its title plus the 16-point side insets set below; only its
    // centre, bottom and height are constrained.
    body->addSubview(nextButton_);
    // The title label may be absent, so the font is set only when one exists.
    if (const auto& titleLabel = nextButton_->titleLabel()) {
        titleLabel->setFont(Fonts::Semibold::fourteen());
    }
    nextButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    nextButton_->setBackgroundColor(theme.mainColor);
    nextButton_->setUserInteractionEnabled(true);
    nextButton_->setEnabled(true);
    nextButton_->layer()->setCornerRadius(Constants::buttonCornerRadius);
    nextButton_->setContentEdgeInsets({0, Constants::defaultMargin, 0, Constants::defaultMargin});
    // Horizontally this puts the button at x 160, which is 6 points right of the 308-wide body's
    // centre at 154. Its 20-point height ends 10 points above the body's bottom.
    NSLayoutConstraint::activateConstraints({
        // Centred on the bubble, not on the body.
        nextButton_->centerXAnchor().constraintEqualToAnchor(centerXAnchor()),
        nextButton_->bottomAnchor().constraintEqualToAnchor(body->bottomAnchor(),
                                                            -Constants::descriptionMargin),
        nextButton_->heightAnchor().constraintEqualToConstant(Constants::skipBtnHeight),
    });

    // Added last so its edges can hang off both the body and the button: 10 points in from the
    // body's top and sides and 10 above the button, which leaves 288 of the body's 308 points for
    // text.
    body->addSubview(tooltipDescription_);
    NSLayoutConstraint::activateConstraints({
        tooltipDescription_->topAnchor().constraintEqualToAnchor(body->topAnchor(),
                                                                 Constants::descriptionMargin),
        tooltipDescription_->bottomAnchor().constraintEqualToAnchor(nextButton_->topAnchor(),
                                                                    -Constants::descriptionMargin),
        tooltipDescription_->leadingAnchor().constraintEqualToAnchor(body->leadingAnchor(),
                                                                     Constants::descriptionMargin),
        tooltipDescription_->trailingAnchor().constraintEqualToAnchor(body->trailingAnchor(),
                                                                      -Constants::descriptionMargin),
    });

    // Shows any message that was set before setup; later changes go through setMessage.
    tooltipDescription_->setText(message());
}

void TooltipView::show() {
    fadeIn();
}

void TooltipView::fadeIn(std::function<void()> completion) {
    // Alpha drops to 0 before the view is unhidden, so the bubble never appears at full opacity
    // before the fade starts.
    setAlpha(0);
    setHidden(false);
    UIView::animate(
        1.0, [this] { setAlpha(1); },
        [completion = std::move(completion)](bool) {
            if (completion) {
                completion();
            }
        });
}

void TooltipView::nextButtonAction() {
    // A copy: the callback may replace itself while it runs.
    if (auto callback = onActionCallback_) {
        callback();
    }
}

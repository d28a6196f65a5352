/*
 * Builds the shutter. The constructor makes the 55-point disc, and the initialisers wire its tap
 * to captureImageAction and centre it in the view. draw turns the view's own layer into the white
 * ring around the disc. setIsButtonActive switches the disc between enabled white and disabled
 * gray, and captureImageAction passes each tap to the delegate while the delegate still exists.
 */
#include "Orvalen/Views/UIButton/CameraCaptureButtonView.hpp"

#include <UIKit/NSLayoutConstraint.hpp>

CameraCaptureButtonView::CameraCaptureButtonView() {
    captureButton_ = UIButton::make();
    captureButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Half of the 55-point size set in setupUI, so the disc is a full circle.
    captureButton_->layer()->setCornerRadius(27.5);
    captureButton_->setBackgroundColor(UIColor::whiteColor());
}

void CameraCaptureButtonView::connectButton() {
    // The target is held weakly, which needs the view's own reference: registered as
    // soon as the view exists.
    captureButton_->addTarget(sharedAs<CameraCaptureButtonView>(),
                              &CameraCaptureButtonView::captureImageAction, UIControlEventTouchUpInside);
}

void CameraCaptureButtonView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    connectButton();
    setupUI();
}

bool CameraCaptureButtonView::initWithCoder(NSCoder& coder) {
    if (!UIView::initWithCoder(coder)) {
        return false;
    }
    connectButton();
    setupUI();
    return true;
}

void CameraCaptureButtonView::setIsButtonActive(bool active) {
    isButtonActive_ = active;
    if (isButtonActive_) {
        activateButton();
    } else {
        deActivateButton();
    }
}

void CameraCaptureButtonView::activateButton() {
    captureButton_->setEnabled(true);
    // The animation holds the view only weakly, so a view released during the 0.5 s fade is not
    // kept alive, and the colour change is then skipped.
    auto weakSelf = weakAs<CameraCaptureButtonView>();
    UIView::animate(0.5, [weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->captureButton_->setBackgroundColor(UIColor::whiteColor());
        }
    });
}

void CameraCaptureButtonView::deActivateButton() {
    // The disc is disabled at once, before the fade to gray begins, so taps made during the
    // animation are already ignored.
    captureButton_->setEnabled(false);
    auto weakSelf = weakAs<CameraCaptureButtonView>();
    UIView::animate(0.5, [weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->captureButton_->setBackgroundColor(UIColor::grayColor());
        }
    });
}

void CameraCaptureButtonView::captureImageAction() {
    if (auto d = delegate()) {
        d->didTakeImage();
    }
}

void CameraCaptureButtonView::setupUI() {
    setBackgroundColor(UIColor::clearColor());
    layer()->setBackgroundColor(UIColor::clearColor()->CGColor());
    addSubview(captureButton_);
    NSLayoutConstraint::activateConstraints({
        captureButton_->centerXAnchor().constraintEqualToAnchor(centerXAnchor()),
        captureButton_->centerYAnchor().constraintEqualToAnchor(centerYAnchor()),
        captureButton_->heightAnchor().constraintEqualToConstant(55),
        captureButton_->widthAnchor().constraintEqualToConstant(55),
    });
}

void CameraCaptureButtonView::draw(const CGRect& rect) {
    layer()->setBorderWidth(Constants::borderWidth);
    layer()->setBorderColor(UIColor::whiteColor()->CGColor());
    layer()->setMasksToBounds(true);
    // Masking with half the drawn width as the radius makes the view round; a 75-point-wide view,
    // for example, gets radius 37.5. The 3-point white border then shows as a ring around the
    // centred disc.
    layer()->setCornerRadius(rect.size.width / 2);
    setBackgroundColor(UIColor::clearColor());
}

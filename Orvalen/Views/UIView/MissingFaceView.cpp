/*
 * Builds the missing-face warning panel. The constructor creates the white header label and the
 * white face icon. The initialisers add both as subviews, constrain them to the panel's safe-area
 * top and centre, and start the icon's endless bob. The bob moves the icon's frame directly inside
 * animation blocks.
 */
#include "Orvalen/Views/UIView/MissingFaceView.hpp"

#include "Orvalen/Extentions/UIImageView+Ext.hpp"
#include "Orvalen/Helpers/Global.hpp"
#include "Orvalen/Helpers/Images.hpp"

#include <UIKit/NSLayoutConstraint.hpp>
#include <UIKit/UILayoutGuide.hpp>

namespace {
std::shared_ptr<CHeaderUILabel> makeLabel() {
    auto label = CHeaderUILabel::make();
    label->setText(Global::Strings::missingFace());
    label->setTextColor(UIColor::whiteColor());
    return label;
}

std::shared_ptr<UIImageView> makeIcon() {
    auto icon = UIImageView::makeWithImage(Images::iconFace());
    // Aspect-fit keeps the whole icon visible inside its 60 x 60 square.
    icon->setContentMode(UIViewContentMode::scaleAspectFit);
    icon->setTranslatesAutoresizingMaskIntoConstraints(false);
    setImageColor(*icon, UIColor::whiteColor());
    return icon;
}

// The icon's frame moved down by `dy` points.
void moveDown(UIView& view, CGFloat dy) {
    CGRect frame = view.frame();
    frame.origin.y += dy;
    view.setFrame(frame);
}
} // namespace

MissingFaceView::MissingFaceView() : camerAuthHeaderLabel_(makeLabel()), faceIconImageView_(makeIcon()) {}

void MissingFaceView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setupUI();
}

bool MissingFaceView::initWithCoder(NSCoder& coder) {
    if (!UIView::initWithCoder(coder)) {
        return false;
    }
    setupUI();
    return true;
}

void MissingFaceView::setupUI() {
    // The owner places the panel by anchors, so its own autoresizing mask must not turn into
    // constraints.
    setTranslatesAutoresizingMaskIntoConstraints(false);
    addViews();
    animateView();
}

void MissingFaceView::addViews() {
    addSubview(camerAuthHeaderLabel_);
    addSubview(faceIconImageView_);
    NSLayoutConstraint::activateConstraints({
        faceIconImageView_->topAnchor().constraintEqualToAnchor(safeAreaLayoutGuide()->topAnchor(), 30),
        faceIconImageView_->centerXAnchor().constraintEqualToAnchor(centerXAnchor()),
        faceIconImageView_->heightAnchor().constraintEqualToConstant(60),
        faceIconImageView_->widthAnchor().constraintEqualToConstant(60),
        camerAuthHeaderLabel_->topAnchor().constraintEqualToAnchor(faceIconImageView_->bottomAnchor(), 10),
        camerAuthHeaderLabel_->centerXAnchor().constraintEqualToAnchor(centerXAnchor()),
        camerAuthHeaderLabel_->heightAnchor().constraintEqualToConstant(30),
    });
}

void MissingFaceView::animateView() {
    auto self = sharedAs<MissingFaceView>();
    UIView::animate(
        1.0, [self] { moveDown(*self->faceIconImageView_, -20); },
        // The second stage starts however the first one ended.
        [self](bool) {
            // Duration 1 s, delay 0.25 s. Autoreverse with repeat moves the icon down 20 and back
            // up again without end, so it swings between its raised place (-20) and its laid-out
            // place (0).
            UIView::animateKeyframes(
                1.0, 0.25,
                static_cast<UIViewKeyframeAnimationOptions>(UIViewKeyframeAnimationOptionAutoreverse |
                                                            UIViewKeyframeAnimationOptionRepeat),
                [self] { moveDown(*self->faceIconImageView_, 20); });
        });
}

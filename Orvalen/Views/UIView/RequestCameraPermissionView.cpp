/*
 * Builds the camera-permission panel and runs its staged animations. The constructor makes the
 * picture, the title, the description and an "Allow" button in the main colour. Each initialiser
 * then registers the button's target and lays the four views out in one column. `animateInViews`
 * and `animateOutViews` walk the same top-to-bottom list and give the view at index i a start
 * delay of i × 0.15 s. With four views, the last one starts at 0.45 s and ends at 0.6 s. Only the
 * last view's animator carries the caller's completion.
 */
#include "Orvalen/Views/UIView/RequestCameraPermissionView.hpp"

#include "Orvalen/Helpers/Global.hpp"
#include "Orvalen/Helpers/Images.hpp"
#include "Orvalen/Helpers/UIHelper.hpp"

#include <UIKit/NSLayoutConstraint.hpp>
#include <UIKit/UIViewPropertyAnimator.hpp>

#include <vector>

namespace {
std::shared_ptr<UIImageView> makeImageView() {
    auto view = UIImageView::makeWithImage(Images::cameraIcon());
    view->setContentMode(UIViewContentMode::scaleAspectFit);
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    return view;
}

std::shared_ptr<CHeaderUILabel> makeTitle() {
    auto label = CHeaderUILabel::make();
    label->setText(Global::Strings::cameraAuth());
    return label;
}

std::shared_ptr<CBodyUILabel> makeDescription() {
    auto label = CBodyUILabel::make();
    label->setText(Global::Strings::accessCameraPermission());
    return label;
}

// Where the views wait above their place while they are out.
constexpr CGFloat kRise = -20;
// Serves both as each view's animation length and as the gap between successive starts.
constexpr double kStepDuration = 0.15;
} // namespace

RequestCameraPermissionView::RequestCameraPermissionView()
    : camerImageView_(makeImageView()), camerAuthHeaderLabel_(makeTitle()),
      cameraAuthDescriptionLabel_(makeDescription()),
      allowButton_(CUIButton::makeWithTitle(Global::Strings::allow(), UIHelper::instance().mainColor)) {}

void RequestCameraPermissionView::connectButton() {
    // The target is held weakly, which needs the panel's own reference: registered as
    // soon as the panel exists.
    allowButton_->addTarget(sharedAs<RequestCameraPermissionView>(),
                            &RequestCameraPermissionView::allowButtonAction, UIControlEventTouchUpInside);
}

void RequestCameraPermissionView::initWithFrame(const CGRect&) {
    UIView::initWithFrame(CGRectZero);
    connectButton();
    setupUI();
}

bool RequestCameraPermissionView::initWithCoder(NSCoder& coder) {
    if (!UIView::initWithCoder(coder)) {
        return false;
    }
    connectButton();
    setupUI();
    return true;
}

void RequestCameraPermissionView::setupUI() {
    addSubview(camerImageView_);
    addSubview(camerAuthHeaderLabel_);
    addSubview(cameraAuthDescriptionLabel_);
    addSubview(allowButton_);
    // Title and description span the panel width less 50 points on each side, so the body text
    // wraps within that width; the picture and the button keep fixed sizes.
    NSLayoutConstraint::activateConstraints({
        camerImageView_->centerXAnchor().constraintEqualToAnchor(centerXAnchor()),
        camerImageView_->topAnchor().constraintEqualToAnchor(topAnchor(), Constants::imageTopSpace),
        camerImageView_->heightAnchor().constraintEqualToConstant(Constants::imageSize),
        camerImageView_->widthAnchor().constraintEqualToConstant(Constants::imageSize),
        camerAuthHeaderLabel_->topAnchor().constraintEqualToAnchor(camerImageView_->bottomAnchor(),
                                                                   Constants::labelTopSpace),
        camerAuthHeaderLabel_->leadingAnchor().constraintEqualToAnchor(leadingAnchor(), 50),
        camerAuthHeaderLabel_->trailingAnchor().constraintEqualToAnchor(trailingAnchor(), -50),
        cameraAuthDescriptionLabel_->topAnchor().constraintEqualToAnchor(
            camerAuthHeaderLabel_->bottomAnchor(), Constants::labelTopSpace),
        cameraAuthDescriptionLabel_->leadingAnchor().constraintEqualToAnchor(leadingAnchor(), 50),
        cameraAuthDescriptionLabel_->trailingAnchor().constraintEqualToAnchor(trailingAnchor(), -50),
        allowButton_->topAnchor().constraintEqualToAnchor(cameraAuthDescriptionLabel_->bottomAnchor(),
                                                          Constants::buttonTopSpace),
        allowButton_->centerXAnchor().constraintEqualToAnchor(centerXAnchor()),
        allowButton_->heightAnchor().constraintEqualToConstant(Constants::buttonHeight),
        allowButton_->widthAnchor().constraintEqualToConstant(Constants::buttonWidth),
    });
}

void RequestCameraPermissionView::allowButtonAction() {
    // The delegate is weak: once its owner releases it, a tap does nothing.
    if (auto d = delegate()) {
        d->didTapAllowButton();
    }
}

void RequestCameraPermissionView::animateInViews() {
    const std::vector<std::shared_ptr<UIView>> views = {camerImageView_, camerAuthHeaderLabel_,
                                                        cameraAuthDescriptionLabel_, allowButton_};
    for (const auto& view : views) {
        // All four views go transparent before any animator runs, so the later ones stay hidden
        // while they wait for their delay.
        view->setAlpha(0);
    }
    for (std::size_t i = 0; i < views.size(); ++i) {
        // Index 0 starts now, and index 3 starts after 0.45 s.
        animateInView(views[i], double(i) * kStepDuration);
    }
}

void RequestCameraPermissionView::animateOutViews(std::function<void()> completionHandler) {
    const std::vector<std::shared_ptr<UIView>> views = {camerImageView_, camerAuthHeaderLabel_,
                                                        cameraAuthDescriptionLabel_, allowButton_};
    // Stays empty for the first three views and is set only before the last, so the completion
    // runs once, with the button's animation.
    std::function<void()> handler;
    for (std::size_t i = 0; i < views.size(); ++i) {
        if (i + 1 == views.size()) {
            handler = completionHandler;
        }
        animateOutView(views[i], double(i) * kStepDuration, handler);
    }
}

void RequestCameraPermissionView::animateInView(const std::shared_ptr<UIView>& view, double delay) {
    // Moved to the raised, transparent start before the animator is built, so the animation runs
    // from there to the identity transform.
    view->setAlpha(0);
    view->setTransform(CGAffineTransformMakeTranslation(0, kRise));
    // Ease-in-out over 0.15 s: the view drops from 20 points above its place to its place and goes
    // from alpha 0 to 1.
    auto animator = UIViewPropertyAnimator::make(kStepDuration, UIViewAnimationCurve::easeInOut, [view] {
        view->setAlpha(1);
        view->setTransform(CGAffineTransformIdentity);
    });
    animator->startAnimationAfterDelay(delay);
}

void RequestCameraPermissionView::animateOutView(const std::shared_ptr<UIView>& view, double delay,
                                                 std::function<void()> completionHandler) {
    // The reverse: from wherever the view is to alpha 0 and 20 points up, where it stays after the
    // animator ends.
    auto animator = UIViewPropertyAnimator::make(kStepDuration, UIViewAnimationCurve::easeInOut, [view] {
        view->setAlpha(0);
        view->setTransform(CGAffineTransformMakeTranslation(0, kRise));
    });
    // Whatever position the animator reports.
    animator->addCompletion([completionHandler](UIViewAnimatingPosition) {
        // An empty handler, as passed for every view but the last, is skipped.
        if (completionHandler) {
            completionHandler();
        }
    });
    animator->startAnimationAfterDelay(delay);
}

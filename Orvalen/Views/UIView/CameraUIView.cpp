/*
 * Builds the camera preview container's children and drives the blur veil over them. Construction
 * makes the light blur effect and the captured-photo image view. The initialisers then create the
 * blur view lazily and clip the container. `addViews()` puts the photo view, the missing-face
 * panel and the blur view into the tree. The blur pair toggles `isBlurred_` and animates the blur
 * view's effect between none and the stored light blur. Showing and hiding the photo also go
 * through that pair.
 */
#include "Orvalen/Views/UIView/CameraUIView.hpp"

#include <UIKit/NSLayoutConstraint.hpp>
#include <UIKit/UILayoutGuide.hpp>

namespace {
// Fills the container, cropping the photo to keep its aspect, with corners rounded to 20 points
// and content clipped to them.
std::shared_ptr<UIImageView> makeCapturedImageView() {
    auto view = UIImageView::make();
    view->setContentMode(UIViewContentMode::scaleAspectFill);
    view->layer()->setCornerRadius(20);
    view->layer()->setMasksToBounds(true);
    view->setClipsToBounds(true);
    view->setHidden(false);
    return view;
}
} // namespace

CameraUIView::CameraUIView()
    : visualEffect_(UIBlurEffect::effectWithStyle(UIBlurEffectStyle::light)),
      capturedImageView_(makeCapturedImageView()) {}

void CameraUIView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setupUI();
}

bool CameraUIView::initWithCoder(NSCoder& coder) {
    if (!UIView::initWithCoder(coder)) {
        return false;
    }
    setupUI();
    return true;
}

std::shared_ptr<UIVisualEffectView> CameraUIView::visualEffectView() {
    if (!visualEffectView_) {
        auto view = UIVisualEffectView::makeWithEffect(visualEffect_);
        view->setHidden(true);
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        view->setUserInteractionEnabled(false);
        visualEffectView_ = view;
    }
    return visualEffectView_;
}

void CameraUIView::setVisualEffectView(const std::shared_ptr<UIVisualEffectView>& view) {
    visualEffectView_ = view;
}

std::shared_ptr<MissingFaceView> CameraUIView::missingFace() {
    if (!missingFace_) {
        auto panel = MissingFaceView::make();
        panel->setHidden(true);
        panel->setUserInteractionEnabled(false);
        missingFace_ = panel;
    }
    return missingFace_;
}

void CameraUIView::setMissingFace(const std::shared_ptr<MissingFaceView>& panel) {
    missingFace_ = panel;
}

void CameraUIView::setupUI() {
    // This first call to `visualEffectView()` creates the blur view; it is not yet a subview, so
    // only its frame is set here.
    visualEffectView()->setFrame(bounds());
    layer()->setMasksToBounds(true);
    setClipsToBounds(true);
}

void CameraUIView::setIsSessionRunning(bool running) {
    isSessionRunning_ = running;
    if (isSessionRunning_) {
        unblurrPreview();
    } else {
        blurrPreview();
    }
}

void CameraUIView::showImageView(const std::shared_ptr<UIImage>& image) {
    missingFace()->setHidden(true);
    capturedImageView_->setImage(image);
    capturedImageView_->setHidden(false);
    unblurrPreview(0.5);
}

void CameraUIView::hideImageView() {
    blurrPreview();
    capturedImageView_->setHidden(true);
    unblurrPreview(0.5);
}

void CameraUIView::addCapturedImage() {
    addSubview(capturedImageView_);
    capturedImageView_->setFrame(layer()->bounds());
}

void CameraUIView::blurrPreview(double time) {
    if (isBlurred_) {
        return;
    }
    auto blurView = visualEffectView();
    // Brought to the front on every blur because subviews added later would otherwise sit above
    // the veil.
    bringSubviewToFront(blurView);
    blurView->setFrame(bounds());
    // The effect starts empty and is set inside the animation block, so the blur fades in rather
    // than appearing at once.
    blurView->setEffect(nullptr);
    // Set before the animation starts, so a call made while it runs returns early.
    isBlurred_ = true;
    blurView->setHidden(false);
    auto self = sharedAs<CameraUIView>();
    UIView::animate(time, 0, UIViewAnimationOptionNone,
                    [self] { self->visualEffectView()->setEffect(self->visualEffect_); });
}

void CameraUIView::unblurrPreview(double time) {
    if (!isBlurred_) {
        return;
    }
    // Cleared at the start rather than on completion, so a new blur can begin while this fade-out
    // runs.
    isBlurred_ = false;
    auto self = sharedAs<CameraUIView>();
    UIView::animate(
        time, 0, UIViewAnimationOptionNone, [self] { self->visualEffectView()->setEffect(nullptr); },
        // Left shown, without effect, when the animation was cut short.
        [self](bool finished) {
            if (finished) {
                self->visualEffectView()->setHidden(true);
            }
        });
}

void CameraUIView::showMissingFace(bool show) {
    missingFace()->setHidden(show);
}

void CameraUIView::addViews() {
    addCapturedImage();
    auto panel = missingFace();
    addSubview(panel);
    addSubview(visualEffectView());
    NSLayoutConstraint::activateConstraints({
        panel->topAnchor().constraintEqualToAnchor(safeAreaLayoutGuide()->topAnchor()),
        panel->centerXAnchor().constraintEqualToAnchor(centerXAnchor()),
    });
}

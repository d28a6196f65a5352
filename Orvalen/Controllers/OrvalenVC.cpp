/*
 * Runs the camera screen. Without camera access it shows a permission view; once access is granted
 * it builds the camera container, the round shutter, the back and flip buttons, and a white bottom
 * sheet whose retry and confirm buttons wait off-screen below. Buttons send named actions up the
 * responder chain, and the constructor binds those names to the screen's methods. A lazily made
 * view model owns the camera feed and the captured image; face results arrive through
 * realTimeFaceDetection and a taken picture through updateImageView, which swaps the live controls
 * for the sheet. Confirming dismisses the navigation controller and only then hands the image to
 * the delegate.
 */
#include "Orvalen/Controllers/OrvalenVC.hpp"

#include "Orvalen/Extentions/UIImage+Ext.hpp"
#include "Orvalen/Extentions/UIView+Ext.hpp"
#include "Orvalen/Extentions/UIViewController+Ext.hpp"
#include "Orvalen/Helpers/Global.hpp"
#include "Orvalen/Helpers/Images.hpp"
#include "Orvalen/Helpers/RequestsHelper.hpp"
#include "Orvalen/Helpers/UIHelper.hpp"

#include <QuartzCore/CALayer.hpp>
#include <UIKit/UIColor.hpp>
#include <UIKit/UILayoutGuide.hpp>
#include <UIKit/UINavigationController.hpp>
#include <UIKit/UIViewAnimationOptions.hpp>

#include <functional>

namespace {
// The names under which the screen exposes its button actions; the buttons send them
// without a target, up the responder chain to the screen.
const std::string kGoBack = "goBack";
const std::string kFlipCameraAction = "flipCameraAction";
const std::string kBackToCameraView = "backToCameraView";
const std::string kSendImageBackAction = "sendImageBackAction";

// How long the sheet, the label and each round button take to move.
constexpr double kSheetDuration = 0.5;
// The flip of the preview container while the camera switches.
constexpr double kFlipDuration = 0.5;
// The blur over the preview for a capture and a camera switch, in and out.
constexpr double kBlurTime = 0.25;

// A null target sends the action up the responder chain from the button, so it reaches the screen
// wherever the button sits under its view; a null image leaves the button without one.
std::shared_ptr<UIButton> makeIconButton(const std::shared_ptr<UIImage>& image, const std::string& action) {
    auto button = UIButton::buttonWithType(UIButtonType::custom);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (image) {
        button->setImage(image, UIControlStateNormal);
    }
    button->addTarget(nullptr, action, UIControlEventTouchUpInside);
    return button;
}

std::shared_ptr<UIButton> makeBackButton() {
    // The platform's own tint call, not the component's `imageWithColor`: the close
    // icon is white over the camera picture whatever colour its file has.
    const auto& icon = Images::iconClose();
    return makeIconButton(icon ? icon->imageWithTintColor(UIColor::whiteColor()) : nullptr, kGoBack);
}

std::shared_ptr<UIButton> makeCameraFlipButton() {
    return makeIconButton(Images::flipCamera(), kFlipCameraAction);
}

std::shared_ptr<CircularUIButton> makeRoundButton(const std::shared_ptr<UIImage>& image,
                                                  const std::string& action) {
    // A missing icon is replaced by an empty image, since the round button is always made from an
    // image.
    auto button = CircularUIButton::makeWithImage(image ? image : UIImage::make());
    button->addTarget(nullptr, action, UIControlEventTouchUpInside);
    return button;
}

std::shared_ptr<CircularUIButton> makeReCaputreButton() {
    const auto& icon = Images::retryIcon();
    // The retry icon is tinted grey with the component's own tint, while the confirm icon is used
    // as it is.
    return makeRoundButton(icon ? imageWithColor(icon, UIColor::grayColor()) : nullptr, kBackToCameraView);
}

std::shared_ptr<CircularUIButton> makeSendImageButton() {
    return makeRoundButton(Images::checkIcon(), kSendImageBackAction);
}

std::shared_ptr<CameraCaptureButtonView> makeCameraCaptureButtonView() {
    auto shutter = CameraCaptureButtonView::make();
    shutter->setTranslatesAutoresizingMaskIntoConstraints(false);
    return shutter;
}

std::shared_ptr<UIView> makeButtonsBottomView() {
    auto sheet = UIView::make();
    sheet->setTranslatesAutoresizingMaskIntoConstraints(false);
    sheet->setBackgroundColor(UIColor::whiteColor());
    sheet->layer()->setCornerRadius(20);
    // Only the two top corners are rounded, so the sheet meets the screen's bottom edge squarely.
    sheet->layer()->setMaskedCorners(kCALayerMinXMinYCorner | kCALayerMaxXMinYCorner);
    addViewShadow(*sheet);
    return sheet;
}

std::shared_ptr<CHeaderUILabel> makeImageConfirmationLabel() {
    auto label = CHeaderUILabel::make();
    label->setText(Global::Strings::proceedWithImage());
    label->setTextColor(UIHelper::instance().appBlackColor);
    return label;
}
// Animates the screen's root view to its constraints' constants as they are now, over
// the sheet's duration after `delay`; `alongside` runs in the same animation block. The
// block holds the screen weakly: a screen released meanwhile is left alone.
void animateLayout(const std::weak_ptr<OrvalenVC>& weakScreen, double delay,
                   std::function<void(OrvalenVC&)> alongside = nullptr) {
    UIView::animate(kSheetDuration, delay, UIViewAnimationOptionNone,
                    [weakScreen, alongside = std::move(alongside)] {
                        if (auto screen = weakScreen.lock()) {
                            screen->view()->layoutIfNeeded();
                            if (alongside) {
                                alongside(*screen);
                            }
                        }
                    });
}

} // namespace

// Every control is made here, before the view loads. The three movable constraints start as
// placeholders that addCaptureButtons replaces, and cameraView_ starts as a standalone
// CameraUIView that setupUI replaces through setCameraView.
OrvalenVC::OrvalenVC()
    : requestAuthView_(RequestCameraPermissionView::make()), cameraView_(CameraUIView::make()),
      backButton_(makeBackButton()), cameraFlipButton_(makeCameraFlipButton()),
      reCaputreButton_(makeReCaputreButton()), sendImageButton_(makeSendImageButton()),
      cameraCaptureButtonView_(makeCameraCaptureButtonView()), buttonsBottomView_(makeButtonsBottomView()),
      imageConfirmationLabel_(makeImageConfirmationLabel()),
      sendImageButtonBottomConstrains_(NSLayoutConstraint::make()),
      reCaputreButtonBottomConstrains_(NSLayoutConstraint::make()),
      bottomViewHightConstraint_(NSLayoutConstraint::make()) {
    // The handlers live as long as the screen, so they may refer to it directly.
    exposeAction(kGoBack, [this] { goBack(); });
    exposeAction(kFlipCameraAction, [this] { flipCameraAction(); });
    exposeAction(kBackToCameraView, [this] { backToCameraView(); });
    exposeAction(kSendImageBackAction, [this] { sendImageBackAction(); });
}

// One generator is shared by every screen and is made on first use.
const std::shared_ptr<UISelectionFeedbackGenerator>& OrvalenVC::hapticGenerator() {
    static const std::shared_ptr<UISelectionFeedbackGenerator> generator =
        UISelectionFeedbackGenerator::make();
    return generator;
}

// Made on first call from the screen's own shared pointer, and then kept for the screen's life.
std::shared_ptr<OrvalenViewModel> OrvalenVC::viewModel() {
    if (!viewModel_) {
        viewModel_ = DefaultOrvalenViewModel::make(sharedAs<OrvalenVC>());
    }
    return viewModel_;
}

void OrvalenVC::setupUI() {
    // cameraBuilt_ keeps the build to a single run. Without access the method returns after adding
    // the permission view and leaves cameraBuilt_ false, so the call made after a grant builds the
    // camera.
    if (cameraBuilt_) {
        return;
    }
    if (!viewModel()->haveCameraAccess()) {
        setupAllowPermissionView();
        return;
    }
    cameraBuilt_ = true;

    // The container takes the root view's bounds as they are when the build runs.
    auto container = CameraUIView::make(view()->bounds());
    setCameraView(container);
    view()->addSubview(container);
    // The container is in the hierarchy at its final size, so the preview layer takes
    // all of it; the container's own children come after, above the preview.
    viewModel()->cameraManager()->setupCameraView(container);
    container->addViews();
    addBackButton();
    addCaptureButton();
    addFlipCameraButton();
    addingToolTip();
    addCaptureButtons();
    // The shutter's delegate is set last, once every control is in place.
    cameraCaptureButtonView_->setDelegate(sharedAs<OrvalenVC>());
}

void OrvalenVC::setupAllowPermissionView() {
    view()->addSubview(requestAuthView_);
    // The permission view is framed by hand to the root view's current bounds rather than
    // constrained.
    requestAuthView_->setFrame(view()->bounds());
    requestAuthView_->animateInViews();
    requestAuthView_->setDelegate(sharedAs<OrvalenVC>());
}

void OrvalenVC::addBackButton() {
    auto container = cameraView();
    container->addSubview(backButton_);
    // Placed 10 points below the container's safe-area top and 20 points from its leading edge, 30
    // points square.
    NSLayoutConstraint::activateConstraints({
        backButton_->topAnchor().constraintEqualToAnchor(container->safeAreaLayoutGuide()->topAnchor(), 10),
        backButton_->leadingAnchor().constraintEqualToAnchor(container->leadingAnchor(), 20),
        backButton_->heightAnchor().constraintEqualToConstant(30),
        backButton_->widthAnchor().constraintEqualToConstant(30),
    });
}

void OrvalenVC::addCaptureButton() {
    auto container = cameraView();
    // The shutter goes into the root view, not the container, yet is anchored to the container:
    // centred, 40 points above its bottom, 70 points square.
    view()->addSubview(cameraCaptureButtonView_);
    NSLayoutConstraint::activateConstraints({
        cameraCaptureButtonView_->centerXAnchor().constraintEqualToAnchor(container->centerXAnchor()),
        cameraCaptureButtonView_->bottomAnchor().constraintEqualToAnchor(container->bottomAnchor(), -40),
        cameraCaptureButtonView_->heightAnchor().constraintEqualToConstant(70),
        cameraCaptureButtonView_->widthAnchor().constraintEqualToConstant(70),
    });
}

void OrvalenVC::addFlipCameraButton() {
    auto container = cameraView();
    container->addSubview(cameraFlipButton_);
    // addCaptureButton runs before this, so the shutter is already in the root view when the flip
    // button is centred on it vertically.
    NSLayoutConstraint::activateConstraints({
        cameraFlipButton_->centerYAnchor().constraintEqualToAnchor(cameraCaptureButtonView_->centerYAnchor()),
        cameraFlipButton_->trailingAnchor().constraintEqualToAnchor(container->trailingAnchor(), -20),
        cameraFlipButton_->heightAnchor().constraintEqualToConstant(40),
        cameraFlipButton_->widthAnchor().constraintEqualToConstant(40),
    });
}

void OrvalenVC::addingToolTip() {
    // The tooltip is added to the root view and points down at the shutter.
    showTooltip(*view(), Global::Strings::addingTooltipDesc(), TooltipDirection::down,
                cameraCaptureButtonView_);
}

void OrvalenVC::addCaptureButtons() {
    const auto& root = view();
    // Added after the container, so the sheet, label and round buttons lie above the camera
    // picture.
    root->addSubview(buttonsBottomView_);
    root->addSubview(imageConfirmationLabel_);
    root->addSubview(reCaputreButton_);
    root->addSubview(sendImageButton_);

    // Both round buttons start with their centres 200 points below the sheet's centre, and the
    // sheet starts at height 0 against the bottom, so before a capture they sit below the screen;
    // the in animation sets 20 and 150.
    setReCaputreButtonBottomConstrains(
        reCaputreButton_->centerYAnchor().constraintEqualToAnchor(buttonsBottomView_->centerYAnchor(), 200));
    // On a 390-point-wide root the two buttons' centres sit 97.5 points left and right of the
    // middle.
    setSendImageButtonBottomConstrains(
        sendImageButton_->centerYAnchor().constraintEqualToAnchor(buttonsBottomView_->centerYAnchor(), 200));
    setBottomViewHightConstraint(buttonsBottomView_->heightAnchor().constraintEqualToConstant(0));

    // The quarter-width offsets are read from the root view's width now and stay fixed.
    NSLayoutConstraint::activateConstraints({
        buttonsBottomView_->leadingAnchor().constraintEqualToAnchor(root->leadingAnchor()),
        buttonsBottomView_->trailingAnchor().constraintEqualToAnchor(root->trailingAnchor()),
        buttonsBottomView_->bottomAnchor().constraintEqualToAnchor(root->bottomAnchor()),
        bottomViewHightConstraint(),
        imageConfirmationLabel_->leadingAnchor().constraintEqualToAnchor(root->leadingAnchor()),
        imageConfirmationLabel_->trailingAnchor().constraintEqualToAnchor(root->trailingAnchor()),
        imageConfirmationLabel_->topAnchor().constraintEqualToAnchor(buttonsBottomView_->topAnchor(), 20),
        reCaputreButton_->centerXAnchor().constraintEqualToAnchor(root->centerXAnchor(),
                                                                  -(root->frame().size.width / 4)),
        reCaputreButtonBottomConstrains(),
        reCaputreButton_->heightAnchor().constraintEqualToConstant(60),
        reCaputreButton_->widthAnchor().constraintEqualToConstant(60),
        sendImageButton_->centerXAnchor().constraintEqualToAnchor(root->centerXAnchor(),
                                                                  root->frame().size.width / 4),
        sendImageButtonBottomConstrains(),
        sendImageButton_->heightAnchor().constraintEqualToConstant(60),
        sendImageButton_->widthAnchor().constraintEqualToConstant(60),
    });
}

void OrvalenVC::viewDidLoad() {
    UIViewController::viewDidLoad();
    // The background is set before setupUI, which may return after adding only the permission
    // view.
    view()->setBackgroundColor(UIColor::whiteColor());
    setupUI();
}

void OrvalenVC::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) {
        navigation->navigationBar()->setHidden(true);
    }
    // The feed starts each time the screen appears and stops each time it goes, so a screen
    // covered by another stops its camera.
    cameraView()->setIsSessionRunning(true);
    // Without camera access this starts a session without input, which the camera
    // build completes.
    viewModel()->startCameraFeed();
}

void OrvalenVC::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    if (auto navigation = navigationController()) {
        navigation->navigationBar()->setHidden(false);
    }
    cameraView()->setIsSessionRunning(false);
    viewModel()->stopCameraFeed();
}

void OrvalenVC::didTapAllowButton() {
    auto weakSelf = weakAs<OrvalenVC>();
    // The callback holds the screen weakly, so a screen released before the answer arrives does
    // nothing.
    RequestsHelper::requestCameraPermission([weakSelf](CameraAuthorizationStatus status) {
        auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        switch (status) {
        case CameraAuthorizationStatus::granted:
            // Holds the screen until the fade-out has ended, so the camera build runs
            // even if the host lets the screen go meanwhile.
            self->requestAuthView_->animateOutViews([self] {
                self->requestAuthView_->removeFromSuperview();
                self->setupUI();
            });
            break;
        // With no answer yet the permission view stays as it is.
        case CameraAuthorizationStatus::notRequested:
            break;
        case CameraAuthorizationStatus::unauthorized:
            // A refusal shows the alert offering the settings and leaves the permission view in
            // place.
            openSettingsUIAlertView(*self);
            break;
        }
    });
}

void OrvalenVC::realTimeFaceDetection(bool hasFace, CGRect) {
    // The shutter is active only while the detector reports a face.
    cameraCaptureButtonView_->setIsButtonActive(hasFace);
    cameraView()->showMissingFace(hasFace);
}

void OrvalenVC::didTakeImage() {
    // Only blurs the preview and marks the view model to take a picture; the still screen is shown
    // later by updateImageView, not here.
    cameraView()->blurrPreview(kBlurTime);
    viewModel()->setTakePicture(true);
    hapticGenerator()->selectionChanged();
}

void OrvalenVC::updateImageView() {
    showImageView();
}

void OrvalenVC::showImageView() {
    // Hides the live controls and brings the sheet, round buttons and label above everything else
    // in the root view. It then stops the feed and shows the captured image, or an empty one if
    // there is none, before the sheet slides in.
    cameraCaptureButtonView_->setHidden(true);
    cameraFlipButton_->setHidden(true);
    reCaputreButton_->setHidden(false);
    sendImageButton_->setHidden(false);
    const auto& root = view();
    root->bringSubviewToFront(buttonsBottomView_);
    root->bringSubviewToFront(reCaputreButton_);
    root->bringSubviewToFront(sendImageButton_);
    root->bringSubviewToFront(imageConfirmationLabel_);
    viewModel()->stopCameraFeed();
    auto image = viewModel()->capturedImage();
    cameraView()->showImageView(image ? image : UIImage::make());
    animateBottomButtonsIn();
}

void OrvalenVC::animateBottomButtonsIn() {
    auto weakSelf = weakAs<OrvalenVC>();
    imageConfirmationLabel_->setAlpha(0);
    // Each constant is set just before its own animation call, staggered by delay: the sheet and
    // the label's fade start at once, the confirm button after 0.1 s and the retry button after
    // 0.2 s, each taking 0.5 s.
    bottomViewHightConstraint()->setConstant(150);
    animateLayout(weakSelf, 0, [](OrvalenVC& self) { self.imageConfirmationLabel_->setAlpha(1); });
    sendImageButtonBottomConstrains()->setConstant(20);
    animateLayout(weakSelf, 0.1);
    reCaputreButtonBottomConstrains()->setConstant(20);
    animateLayout(weakSelf, 0.2);
}

void OrvalenVC::animateBottomButtonsOut() {
    auto weakSelf = weakAs<OrvalenVC>();
    imageConfirmationLabel_->setAlpha(1);
    // The reverse order: the retry button leaves first, the confirm button after 0.1 s, and the
    // sheet and label after 0.2 s.
    bottomViewHightConstraint()->setConstant(0);
    animateLayout(weakSelf, 0.2, [](OrvalenVC& self) { self.imageConfirmationLabel_->setAlpha(0); });
    sendImageButtonBottomConstrains()->setConstant(200);
    animateLayout(weakSelf, 0.1);
    reCaputreButtonBottomConstrains()->setConstant(200);
    animateLayout(weakSelf, 0);
}

void OrvalenVC::backToCameraView() {
    if (auto navigation = navigationController()) {
        navigation->navigationBar()->setHidden(true);
    }
    // The round buttons are never hidden here; the out animation only moves them back below the
    // screen.
    cameraCaptureButtonView_->setHidden(false);
    cameraFlipButton_->setHidden(false);
    backButton_->setHidden(false);
    viewModel()->startCameraFeed();
    cameraView()->hideImageView();
    animateBottomButtonsOut();
}

void OrvalenVC::flipCameraAction() {
    cameraView()->blurrPreview(kBlurTime);
    auto weakSelf = weakAs<OrvalenVC>();
    // The closure holds the screen weakly, and the blur is lifted only when the view model reports
    // the camera switch done.
    UIView::transition(cameraView(), kFlipDuration, UIViewAnimationOptionTransitionFlipFromLeft, [weakSelf] {
        hapticGenerator()->selectionChanged();
        if (auto self = weakSelf.lock()) {
            self->viewModel()->flipCamera([weakSelf] {
                if (auto self = weakSelf.lock()) {
                    self->cameraView()->unblurrPreview(kBlurTime);
                }
            });
        }
    });
}

void OrvalenVC::sendImageBackAction() {
    auto image = viewModel()->capturedImage();
    // Nothing happens without a captured image or outside a navigation controller.
    if (!image) {
        return;
    }
    auto navigation = navigationController();
    if (!navigation) {
        return;
    }
    auto weakSelf = weakAs<OrvalenVC>();
    // The delegate gets the image only once the dismissal has finished, so the host receives it
    // with the camera screen already gone.
    navigation->dismiss(true, [weakSelf, image] {
        auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        if (auto delegate = self->delegate()) {
            delegate->didConfirmImage(image);
        }
    });
}

void OrvalenVC::goBack() {
    // Outside a navigation controller the close button does nothing.
    if (auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

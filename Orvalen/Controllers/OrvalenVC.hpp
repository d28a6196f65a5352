#pragma once

#include "Orvalen/ViewModels/OrvalenViewModel.hpp"
#include "Orvalen/Views/UIButton/CameraCaptureButtonView.hpp"
#include "Orvalen/Views/UIButton/CircularUIButton.hpp"
#include "Orvalen/Views/UILabel/CHeaderUILabel.hpp"
#include "Orvalen/Views/UIView/CameraUIView.hpp"
#include "Orvalen/Views/UIView/RequestCameraPermissionView.hpp"

#include <CoreGraphics/CGGeometry.hpp>
#include <UIKit/NSCoder.hpp>
#include <UIKit/NSLayoutConstraint.hpp>
#include <UIKit/UIButton.hpp>
#include <UIKit/UIImage.hpp>
#include <UIKit/UISelectionFeedbackGenerator.hpp>
#include <UIKit/UIView.hpp>
#include <UIKit/UIViewController.hpp>

#include <memory>
#include <optional>
#include <string>

class OrvalenVCTestApi;

// Receives the photo the user accepted. Held weakly by the screen.
class OrvalenVCDelegate {
public:
    virtual ~OrvalenVCDelegate() = default;
    // The accepted photo (never none): the very image the camera side captured. Called
    // on the main thread, once per tap of send, when the navigation controller holding
    // the screen has been dismissed.
    virtual void didConfirmImage(const std::shared_ptr<UIImage>& image) = 0;
};

// The camera screen: the component's one view controller and a host's way in.
//
// A host makes it with one of the platform's three initialisers (`OrvalenVC::make()`,
// `makeWithNibName`, `makeWithCoder`), sets `delegate`, puts it in a navigation
// controller and presents that; the accepted photo arrives in `didConfirmImage`.
// Making the screen touches neither the camera nor the permission: the view model is
// made when the view loads.
//
// When the view loads, the screen shows either the permission panel, whose "Allow"
// asks for camera access, or (with access) the camera build: the preview container
// with its close and flip buttons, the shutter, the tooltip over the shutter and the
// confirmation sheet, which rests below the bottom edge. The camera is built at most
// once per screen. Face reports gate the shutter and the missing-face panel; a photo
// stops the feed and slides the sheet in with retake and send; send dismisses the
// navigation controller and hands the photo over in the dismissal's completion; close
// pops the screen. Without a navigation controller close and send do nothing.
//
// Callbacks that outlive a call (the permission answer, the camera switch's completion,
// the dismissal's completion, the sheet's animation blocks) hold the screen weakly and
// do nothing once it is gone; the fade-out of the permission panel after access was
// granted holds it until the camera build has run. Main thread only.
class OrvalenVC : public UIViewController,
                  public RequestCameraPermissionViewDelegate,
                  public CameraCaptureButtonViewDelegate,
                  public OrvalenViewModelDelegate {
public:
    // The three initialisers of the platform's controller, and no other.
    static std::shared_ptr<OrvalenVC> make() { return UIViewController::make<OrvalenVC>(); }
    static std::shared_ptr<OrvalenVC> makeWithNibName(std::optional<std::string> nibName,
                                                      std::shared_ptr<Bundle> bundle) {
        return UIViewController::makeWithNibName<OrvalenVC>(std::move(nibName), std::move(bundle));
    }
    // None when the coder cannot decode; nothing is read from it.
    static std::shared_ptr<OrvalenVC> makeWithCoder(NSCoder& coder) {
        return UIViewController::makeWithCoder<OrvalenVC>(coder);
    }

    // The permission panel; kept after it has left the screen.
    const std::shared_ptr<RequestCameraPermissionView>& requestAuthView() const { return requestAuthView_; }

    // The preview container: an unshown placeholder until the camera build replaces it.
    virtual std::shared_ptr<CameraUIView> cameraView() const { return cameraView_; }
    virtual void setCameraView(std::shared_ptr<CameraUIView> view) { cameraView_ = std::move(view); }

private:
    // The confirmation sheet's three animated constraints: empty (no items, inactive)
    // until the camera build makes them.
    virtual std::shared_ptr<NSLayoutConstraint> sendImageButtonBottomConstrains() const {
        return sendImageButtonBottomConstrains_;
    }
    virtual void setSendImageButtonBottomConstrains(std::shared_ptr<NSLayoutConstraint> constraint) {
        sendImageButtonBottomConstrains_ = std::move(constraint);
    }
    virtual std::shared_ptr<NSLayoutConstraint> reCaputreButtonBottomConstrains() const {
        return reCaputreButtonBottomConstrains_;
    }
    virtual void setReCaputreButtonBottomConstrains(std::shared_ptr<NSLayoutConstraint> constraint) {
        reCaputreButtonBottomConstrains_ = std::move(constraint);
    }
    virtual std::shared_ptr<NSLayoutConstraint> bottomViewHightConstraint() const {
        return bottomViewHightConstraint_;
    }
    virtual void setBottomViewHightConstraint(std::shared_ptr<NSLayoutConstraint> constraint) {
        bottomViewHightConstraint_ = std::move(constraint);
    }
    // Made on first read, a DefaultOrvalenViewModel reporting to this screen (held
    // weakly by it). The first read happens when the view loads.
    virtual std::shared_ptr<OrvalenViewModel> viewModel();
    virtual void setViewModel(std::shared_ptr<OrvalenViewModel> viewModel) {
        viewModel_ = std::move(viewModel);
    }

public:
    // Held weakly; read only when a photo is delivered.
    virtual std::shared_ptr<OrvalenVCDelegate> delegate() const { return delegate_.lock(); }
    virtual void setDelegate(const std::shared_ptr<OrvalenVCDelegate>& delegate) { delegate_ = delegate; }

private:
    // Builds the screen: the permission panel without camera access, else the camera
    // build. Once the camera build has run, later calls build nothing.
    virtual void setupUI();
    // Lays the permission panel over the root view's bounds and brings it in.
    virtual void setupAllowPermissionView();
    // Close: pops the screen from its navigation controller.
    virtual void goBack();
    // Flip: blurs the preview, plays a flip of the container with a haptic and switches
    // the camera; the blur clears when the switch has completed.
    virtual void flipCameraAction();
    // Retake: brings the live controls back, restarts the feed, hides the photo and
    // slides the sheet out. The captured image is kept.
    virtual void backToCameraView();
    // Send: dismisses the navigation controller and hands the captured image to the
    // delegate in the dismissal's completion. Nothing without a photo or a navigation
    // controller.
    virtual void sendImageBackAction();

public:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // "Allow" on the permission panel: asks for camera access.
    void didTapAllowButton() override;
    // The shutter: blurs the preview, asks the view model for a picture and plays a
    // haptic.
    void didTakeImage() override;
    // The smoothed face answer: the shutter and the missing-face panel follow `hasFace`;
    // `faceFrame` is not used.
    void realTimeFaceDetection(bool hasFace, CGRect faceFrame) override;
    // A photo is in the view model's `capturedImage`: shows it for confirmation. Every
    // call shows the latest photo and restarts the sheet's animation.
    void updateImageView() override;

protected:
    // Makes every control, complete with its settings and action; adds nothing to a
    // view. The controls' actions travel the responder chain to this screen.
    OrvalenVC();

private:
    friend class ::OrvalenVCTestApi;

    // The camera build's steps, in their calling order.
    void addBackButton();
    void addCaptureButton();
    void addFlipCameraButton();
    void addingToolTip();
    void addCaptureButtons();

    void showImageView();
    void animateBottomButtonsIn();
    void animateBottomButtonsOut();

    // Shared by every screen of the process, made on first use.
    static const std::shared_ptr<UISelectionFeedbackGenerator>& hapticGenerator();

    // Fields in their designed order; construction runs in this order.
    const std::shared_ptr<RequestCameraPermissionView> requestAuthView_;
    std::shared_ptr<CameraUIView> cameraView_;
    const std::shared_ptr<UIButton> backButton_;
    const std::shared_ptr<UIButton> cameraFlipButton_;
    const std::shared_ptr<CircularUIButton> reCaputreButton_;
    const std::shared_ptr<CircularUIButton> sendImageButton_;
    const std::shared_ptr<CameraCaptureButtonView> cameraCaptureButtonView_;
    const std::shared_ptr<UIView> buttonsBottomView_;
    const std::shared_ptr<CHeaderUILabel> imageConfirmationLabel_;
    std::shared_ptr<NSLayoutConstraint> sendImageButtonBottomConstrains_;
    std::shared_ptr<NSLayoutConstraint> reCaputreButtonBottomConstrains_;
    std::shared_ptr<NSLayoutConstraint> bottomViewHightConstraint_;
    std::shared_ptr<OrvalenViewModel> viewModel_;
    std::weak_ptr<OrvalenVCDelegate> delegate_;

    // Whether the camera build has run: a screen builds its camera once (a second
    // granted answer, or a later `setupUI()`, would otherwise add a second container
    // and set the camera manager up twice).
    bool cameraBuilt_ = false;
};

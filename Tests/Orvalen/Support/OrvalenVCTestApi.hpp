#pragma once

#include "Orvalen/Controllers/OrvalenVC.hpp"

#include <memory>

// What tests read of the screen's private controls and state. Main thread only.
class OrvalenVCTestApi {
public:
    static std::shared_ptr<UIButton> backButton(const OrvalenVC& screen) { return screen.backButton_; }
    static std::shared_ptr<UIButton> cameraFlipButton(const OrvalenVC& screen) {
        return screen.cameraFlipButton_;
    }
    static std::shared_ptr<CircularUIButton> reCaputreButton(const OrvalenVC& screen) {
        return screen.reCaputreButton_;
    }
    static std::shared_ptr<CircularUIButton> sendImageButton(const OrvalenVC& screen) {
        return screen.sendImageButton_;
    }
    static std::shared_ptr<CameraCaptureButtonView> cameraCaptureButtonView(const OrvalenVC& screen) {
        return screen.cameraCaptureButtonView_;
    }
    static std::shared_ptr<UIView> buttonsBottomView(const OrvalenVC& screen) {
        return screen.buttonsBottomView_;
    }
    static std::shared_ptr<CHeaderUILabel> imageConfirmationLabel(const OrvalenVC& screen) {
        return screen.imageConfirmationLabel_;
    }
    static std::shared_ptr<NSLayoutConstraint> sendImageButtonBottomConstrains(const OrvalenVC& screen) {
        return screen.sendImageButtonBottomConstrains();
    }
    static std::shared_ptr<NSLayoutConstraint> reCaputreButtonBottomConstrains(const OrvalenVC& screen) {
        return screen.reCaputreButtonBottomConstrains();
    }
    static std::shared_ptr<NSLayoutConstraint> bottomViewHightConstraint(const OrvalenVC& screen) {
        return screen.bottomViewHightConstraint();
    }
    // The view model if it has been made; makes none.
    static std::shared_ptr<OrvalenViewModel> viewModelIfMade(const OrvalenVC& screen) {
        return screen.viewModel_;
    }
    // The view model, made on this read if it was not yet (as the screen's own reads do).
    static std::shared_ptr<OrvalenViewModel> viewModel(OrvalenVC& screen) { return screen.viewModel(); }
};

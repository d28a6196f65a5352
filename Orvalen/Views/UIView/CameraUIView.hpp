#pragma once

#include "Orvalen/Views/UIView/MissingFaceView.hpp"

#include <UIKit/UIBlurEffect.hpp>
#include <UIKit/UIImage.hpp>
#include <UIKit/UIImageView.hpp>
#include <UIKit/UIView.hpp>
#include <UIKit/UIVisualEffectView.hpp>

#include <memory>

// The full-screen view that carries the live camera picture. The camera session puts
// its preview layer into this view's layer first; `addViews()` then adds, above it, an
// image view for the captured photo, the missing-face panel and a blur view that can
// veil everything beneath it. The container and every child are cut to its bounds.
//
// Blur: `blurrPreview` brings the blur view to the front and fades the light blur in;
// `unblurrPreview` fades it out and hides the blur view when that animation finishes
// (one that does not finish leaves it shown without effect). `isBlurred` guards both:
// a blur while blurred and an unblur while clear do nothing at all. The blur view never
// takes touches, so controls it veils keep working. The blocks and the unblur's
// completion hold the container until they have run.
//
// A container whose `addViews()` never ran accepts every call; its children are then in
// no view tree and nothing shows. Main thread only.
class CameraUIView : public UIView {
public:
    // The plain initialiser (zero frame), and the frame initialiser.
    static std::shared_ptr<CameraUIView> make(const CGRect& frame = CGRectZero) {
        return UIView::make<CameraUIView>(frame);
    }

    // True from the start of a blur until the start of the next unblur; written by the
    // two blur operations.
    virtual bool isBlurred() const { return isBlurred_; }
    virtual void setIsBlurred(bool blurred) { isBlurred_ = blurred; }
    // Created on first use (the initialiser's set-up): the light blur, hidden, following
    // the container's size, taking no touches.
    virtual std::shared_ptr<UIVisualEffectView> visualEffectView();
    virtual void setVisualEffectView(const std::shared_ptr<UIVisualEffectView>& view);
    // Created on first use (`addViews()`): hidden and taking no touches.
    virtual std::shared_ptr<MissingFaceView> missingFace();
    virtual void setMissingFace(const std::shared_ptr<MissingFaceView>& panel);

private:
    virtual void setupUI();

public:
    // Set by the screen: true when it is about to appear, false when it is about to
    // disappear. After every assignment, changed or not, true clears the preview and
    // false blurs it, over 0.25 s.
    virtual bool isSessionRunning() const { return isSessionRunning_; }
    virtual void setIsSessionRunning(bool running);

    // Shows `image` over the preview (the missing-face panel hidden) and clears the blur
    // over 0.5 s.
    virtual void showImageView(const std::shared_ptr<UIImage>& image);
    // Hides the photo, keeping it, with a blur that is started and at once cleared over
    // 0.5 s: the container ends clear either way.
    virtual void hideImageView();

private:
    virtual void addCapturedImage();

public:
    // Veils the preview over `time` seconds; nothing while blurred.
    virtual void blurrPreview(double time = 0.25);
    // Clears the veil over `time` seconds; nothing while clear.
    virtual void unblurrPreview(double time = 0.25);
    // Sets the missing-face panel's hidden flag to `show`, the face answer: true hides
    // the warning, false shows it.
    virtual void showMissingFace(bool show);
    // Adds the captured-image view (at the container's bounds, for good), the
    // missing-face panel (under the safe-area top, centred) and the blur view, in that
    // order, above whatever the container holds. Called once.
    virtual void addViews();

protected:
    CameraUIView();
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(NSCoder& coder) override;

private:
    bool isBlurred_ = false;
    const std::shared_ptr<UIBlurEffect> visualEffect_;
    std::shared_ptr<UIVisualEffectView> visualEffectView_;
    const std::shared_ptr<UIImageView> capturedImageView_;
    std::shared_ptr<MissingFaceView> missingFace_;
    bool isSessionRunning_ = false;
};

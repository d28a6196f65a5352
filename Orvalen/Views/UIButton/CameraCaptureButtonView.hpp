#pragma once

#include <UIKit/UIButton.hpp>
#include <UIKit/UIView.hpp>

#include <memory>

// Receives the shutter's taps. Held weakly by the shutter.
class CameraCaptureButtonViewDelegate {
public:
    virtual ~CameraCaptureButtonViewDelegate() = default;
    virtual void didTakeImage() = 0;
};

// The shutter control: a white ring with a filled disc inside. The disc is the only
// part that takes taps; each tap on it is reported to the delegate as `didTakeImage()`.
//
// `isButtonActive` switches between active (disc white, taps accepted) and inactive
// (disc gray, taps ignored); the enabled flag changes at once, the colour over 0.5 s.
// A new view reads false but looks and acts active until the first assignment.
class CameraCaptureButtonView : public UIView {
public:
    struct Constants {
        // The width of the ring, in points.
        static constexpr CGFloat borderWidth = 3;
    };

    // The plain initialiser.
    static std::shared_ptr<CameraCaptureButtonView> make() { return UIView::make<CameraCaptureButtonView>(); }

    virtual bool isButtonActive() const { return isButtonActive_; }
    // Runs the observer after every assignment, also of the value already held.
    virtual void setIsButtonActive(bool active);
    virtual std::shared_ptr<CameraCaptureButtonViewDelegate> delegate() const { return delegate_.lock(); }
    virtual void setDelegate(const std::shared_ptr<CameraCaptureButtonViewDelegate>& delegate) {
        delegate_ = delegate;
    }

private:
    virtual void activateButton();
    virtual void deActivateButton();

public:
    // The disc's touch-up-inside action.
    virtual void captureImageAction();

private:
    virtual void setupUI();

public:
    // The disc.
    const std::shared_ptr<UIButton>& captureButton() const { return captureButton_; }

    // Sets up the ring on the layer; draws nothing into the context.
    void draw(const CGRect& rect) override;

protected:
    CameraCaptureButtonView();
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(NSCoder& coder) override;

private:
    void connectButton();

    bool isButtonActive_ = false;
    std::shared_ptr<UIButton> captureButton_;
    std::weak_ptr<CameraCaptureButtonViewDelegate> delegate_;
};

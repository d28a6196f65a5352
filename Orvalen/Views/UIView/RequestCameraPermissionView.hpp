#pragma once

#include "Orvalen/Views/UIButton/CUIButton.hpp"
#include "Orvalen/Views/UILabel/CBodyUILabel.hpp"
#include "Orvalen/Views/UILabel/CHeaderUILabel.hpp"

#include <UIKit/UIImageView.hpp>
#include <UIKit/UIView.hpp>

#include <functional>
#include <memory>

// Receives the permission panel's "Allow" taps. Held weakly by the panel.
class RequestCameraPermissionViewDelegate {
public:
    virtual ~RequestCameraPermissionViewDelegate() = default;
    virtual void didTapAllowButton() = 0;
};

// The panel laid over the screen while camera access is not granted: a camera picture,
// the title "Camera Authorization", an explanatory text and an "Allow" button, in one
// centred column hanging from the panel's top edge. The panel is transparent and
// always starts with zero size; its owner sets its frame.
//
// It only reports taps: every tap on "Allow" is passed to the delegate, if there is one,
// also while the panel fades out, since the button stays enabled. Asking for access and
// taking the panel away are the owner's work.
//
// The four views come in and go out one after the other, top to bottom, 0.15 s apart,
// each over 0.15 s with a property animator: in, they drop 20 points into place while
// fading in; out, they rise 20 points while fading out, and stay so. The panel keeps no
// animator. A missing camera picture leaves its 200 x 200 place empty. Main thread only.
class RequestCameraPermissionView : public UIView {
public:
    // The plain initialiser.
    static std::shared_ptr<RequestCameraPermissionView> make() {
        return UIView::make<RequestCameraPermissionView>();
    }

    virtual std::shared_ptr<RequestCameraPermissionViewDelegate> delegate() const { return delegate_.lock(); }
    virtual void setDelegate(const std::shared_ptr<RequestCameraPermissionViewDelegate>& delegate) {
        delegate_ = delegate;
    }
    // Adds the four views and their 14 constraints. Run by the initialisers.
    virtual void setupUI();
    // The button's touch-up-inside action: tells the delegate, if there is one.
    virtual void allowButtonAction();
    // Sets the four views' alpha to 0 at once and brings them in over 0.6 s. Returns at
    // once.
    virtual void animateInViews();
    // Takes the four views out over about 0.6 s; `completionHandler` (may be empty) runs
    // once, when the button's animation has ended, however it ended. Returns at once.
    virtual void animateOutViews(std::function<void()> completionHandler);

private:
    virtual void animateInView(const std::shared_ptr<UIView>& view, double delay);
    virtual void animateOutView(const std::shared_ptr<UIView>& view, double delay,
                                std::function<void()> completionHandler);

protected:
    // Builds the four views.
    RequestCameraPermissionView();
    // Initialises with the zero rectangle, whatever `frame` says.
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(NSCoder& coder) override;

private:
    // Layout sizes, in points.
    struct Constants {
        static constexpr CGFloat imageSize = 200;
        static constexpr CGFloat imageTopSpace = 150;
        static constexpr CGFloat labelTopSpace = 20;
        static constexpr CGFloat buttonWidth = 130;
        static constexpr CGFloat buttonHeight = 50;
        static constexpr CGFloat buttonTopSpace = 50;
    };

    void connectButton();

    const std::shared_ptr<UIImageView> camerImageView_;
    const std::shared_ptr<CHeaderUILabel> camerAuthHeaderLabel_;
    const std::shared_ptr<CBodyUILabel> cameraAuthDescriptionLabel_;
    const std::shared_ptr<CUIButton> allowButton_;
    std::weak_ptr<RequestCameraPermissionViewDelegate> delegate_;
};

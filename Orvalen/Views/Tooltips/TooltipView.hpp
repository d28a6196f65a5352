#pragma once

#include "Orvalen/Views/Tooltips/TooltipDirection.hpp"
#include "Orvalen/Views/Tooltips/TriangleView.hpp"
#include "Orvalen/Views/UILabel/CBodyUILabel.hpp"

#include <UIKit/UIButton.hpp>
#include <UIKit/UIView.hpp>

#include <functional>
#include <memory>
#include <string>

// A tooltip bubble: a rounded body in the theme's secondary colour holding a white
// message and an "OK" button, with two arrows, one under the body and one at its right
// edge. 320 x 181 points by its own constraints.
//
// Made only by `newInstance()`. The bubble neither places, nor hides, nor removes
// itself: its presenter sets `message`, hides the arrow that does not point at the
// target, adds the bubble to a view and places it by constraints, sets
// `onActionCallback` and calls `show()`; the callback, run by every tap on "OK", takes it
// away again.
//
// The bubble's constraints contradict each other vertically (the body is held 50 points
// tall and also reaches from the top down to the bottom arrow); the layout engine
// reports that once and gives up the body's height, which was activated last, so the
// body is 169 points tall and the message has 119 of them.
//
// Main thread only.
class TooltipView : public UIView {
public:
    // Lengths in points.
    struct Constants {
        // Left and right content insets of the OK button.
        static constexpr CGFloat defaultMargin = 16;
        static constexpr CGFloat skipBtnHeight = 20;
        static constexpr CGFloat buttonCornerRadius = 4;
        // Width of the down arrow, height of the right arrow.
        static constexpr CGFloat indicatorWidth = 20;
        // Height of the down arrow, width of the right arrow, corner radius of the body.
        static constexpr CGFloat indicatorHeight = 15;
        static constexpr CGFloat viewHeight = 181;
        static constexpr CGFloat viewWidth = 320;
        // The body's height: an equality, not a lower bound.
        static constexpr CGFloat viewMinimumHeight = 50;
        // How far the body reaches over the base of each arrow.
        static constexpr CGFloat arrowBottomMargin = 3;
        // The message's insets from the body's top and sides, and the gaps below the
        // message and below the OK button.
        static constexpr CGFloat descriptionMargin = 10;
    };

    // A complete bubble, in no view tree: autoresizing-mask translation off, held at
    // 320 x 181 by two constraints of its own, both arrows added and visible, alpha 1,
    // empty message.
    static std::shared_ptr<TooltipView> newInstance();

    // The body of the bubble.
    virtual std::shared_ptr<UIView> contentView() const { return contentView_; }
    virtual void setContentView(const std::shared_ptr<UIView>& view) { contentView_ = view; }
    // Run by each tap on "OK"; none at construction.
    virtual std::function<void()> onActionCallback() const { return onActionCallback_; }
    virtual void setOnActionCallback(std::function<void()> callback) {
        onActionCallback_ = std::move(callback);
    }
    // The arrows, each made on its first read: white and pointing down until set up.
    virtual std::shared_ptr<TriangleView> bottomIndicatorView();
    virtual void setBottomIndicatorView(const std::shared_ptr<TriangleView>& view) {
        bottomIndicatorView_ = view;
    }
    virtual std::shared_ptr<TriangleView> rightIndicatorView();
    virtual void setRightIndicatorView(const std::shared_ptr<TriangleView>& view) {
        rightIndicatorView_ = view;
    }
    // Empty until assigned. Every assignment, also of the same text, rewrites the
    // message label.
    virtual std::string message() const { return message_; }
    virtual void setMessage(const std::string& message);

    // Builds the bubble: arrows, body, button and label with their constraints, in five
    // batches. Once per bubble; `newInstance()` calls it.
    virtual void setupTooltipPopup();
    // `fadeIn()` without a completion.
    virtual void show();
    // Makes the bubble visible from alpha 0 and fades it in over 1.0 s; `completion`
    // runs when the fade ends, also when it was interrupted.
    virtual void fadeIn(std::function<void()> completion = {});
    // The OK button's action, which reaches the bubble along the responder chain (the
    // button has no target): runs `onActionCallback` when there is one.
    virtual void nextButtonAction();

protected:
    TooltipView();
    // Neither initialiser adds a subview or a constraint: a bubble decoded from an
    // archive is not set up.
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(NSCoder& coder) override;

private:
    std::shared_ptr<CBodyUILabel> tooltipDescription_;
    std::shared_ptr<UIButton> nextButton_;
    std::shared_ptr<UIView> contentView_;
    std::function<void()> onActionCallback_;
    std::shared_ptr<TriangleView> bottomIndicatorView_;
    std::shared_ptr<TriangleView> rightIndicatorView_;
    std::string message_;
};

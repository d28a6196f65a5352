#pragma once

#include <CoreGraphics/CGGeometry.hpp>
#include <Foundation/NSObject.hpp>
#include <QuartzCore/CALayer.hpp>
#include <UIKit/UIViewAnimationTypes.hpp>

#include <functional>

#include <memory>

// A rectangle on screen, backed by a layer. (Minimal for now: frame, bounds, layer.)
class UIView : public NSObject {
public:
    static std::shared_ptr<UIView> make(const CGRect& frame = CGRect::zero()) {
        auto view = std::shared_ptr<UIView>(new UIView());
        view->initWithFrame(frame);
        return view;
    }

    const std::shared_ptr<CALayer>& layer() const { return layer_; }
    CGRect frame() const { return layer_->frame(); }
    void setFrame(const CGRect& frame) { layer_->setFrame(frame); }
    CGRect bounds() const { return layer_->bounds(); }

    // View animations. The animation block runs at once, so model values are final when
    // the call returns; the completion runs on the main loop after delay + duration with
    // finished = true, or false when the animation was interrupted.
    // (Defined with the animation system in UIKit/Animation.)
    static void animate(double duration, double delay, UIViewAnimationOptions options,
                        std::function<void()> animations, std::function<void(bool)> completion = {});
    static void animate(double duration, std::function<void()> animations,
                        std::function<void(bool)> completion = {});
    static void animateKeyframes(double duration, double delay, UIViewKeyframeAnimationOptions options,
                                 std::function<void()> animations, std::function<void(bool)> completion = {});
    static void addKeyframe(double relativeStartTime, double relativeDuration, std::function<void()> animations);
    static void transition(const std::shared_ptr<UIView>& view, double duration, UIViewAnimationOptions options,
                           std::function<void()> animations, std::function<void(bool)> completion = {});
    static void performWithoutAnimation(const std::function<void()>& actions);

protected:
    UIView() : layer_(CALayer::make()) {}
    virtual void initWithFrame(const CGRect& frame) { setFrame(frame); }

private:
    std::shared_ptr<CALayer> layer_;
};

#pragma once

#include <CoreGraphics/CGGeometry.hpp>
#include <Foundation/NSObject.hpp>
#include <QuartzCore/CALayer.hpp>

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

protected:
    UIView() : layer_(CALayer::make()) {}
    virtual void initWithFrame(const CGRect& frame) { setFrame(frame); }

private:
    std::shared_ptr<CALayer> layer_;
};

#include "Orvalen/Extentions/UIView+Ext.hpp"

#include "Orvalen/Views/Tooltips/TooltipView.hpp"

#include <Dispatch/DispatchQueue.hpp>
#include <UIKit/NSLayoutConstraint.hpp>

#include <iostream>

namespace {
// The closing callback of one shown tooltip, run by each tap on its "OK".
//
// It holds the bubble weakly: the bubble holds the callback, and a strong hold would
// keep both (with the target and the dimming view) alive for ever. The bubble is alive
// whenever it runs the callback.
std::function<void()> closingCallback(const std::shared_ptr<UIView>& dimmingView,
                                      const std::shared_ptr<TooltipView>& tooltip,
                                      const std::shared_ptr<UIView>& target,
                                      const std::weak_ptr<UIView>& host) {
    std::weak_ptr<TooltipView> weakTooltip = tooltip;
    return [dimmingView, weakTooltip, target, host] {
        auto tooltip = weakTooltip.lock();
        UIView::animate(
            0.5,
            [&] {
                dimmingView->setAlpha(0);
                if (tooltip) {
                    tooltip->setAlpha(0);
                }
            },
            // A second tap while the fade runs (the bubble still shows) closes again:
            // each step below is harmless the second time.
            [dimmingView, target, host](bool) {
                dimmingView->removeFromSuperview();
                target->setUserInteractionEnabled(true);
                if (auto view = host.lock()) {
                    removeTooltipView(*view);
                }
            });
    };
}

void placeTooltip(const std::shared_ptr<TooltipView>& tooltip, TooltipDirection direction,
                  const std::shared_ptr<UIView>& target) {
    switch (direction) {
    case TooltipDirection::down:
        tooltip->centerXAnchor().constraintEqualToAnchor(target->centerXAnchor())->setActive(true);
        tooltip->bottomAnchor().constraintEqualToAnchor(target->topAnchor(), -10)->setActive(true);
        break;
    case TooltipDirection::right:
        tooltip->centerYAnchor().constraintEqualToAnchor(target->centerYAnchor())->setActive(true);
        tooltip->rightAnchor().constraintEqualToAnchor(target->leftAnchor())->setActive(true);
        // Cannot hold with the one above at the bubble's fixed width: activated last, it
        // is the one the layout gives up, so the arrow's tip meets the target's left edge.
        tooltip->leadingAnchor().constraintEqualToAnchor(target->leadingAnchor())->setActive(true);
        break;
    }
}
} // namespace

void showTooltip(UIView& view, const std::string& message, TooltipDirection direction,
                 const std::shared_ptr<UIView>& inView) {
    if (!inView) {
        std::cerr << "showTooltip: no target view was given; no tooltip is shown." << std::endl;
        return;
    }
    removeTooltipView(view);
    std::weak_ptr<UIView> weakHost = view.sharedAs<UIView>();
    DispatchQueue::main()->async([weakHost, message, direction, target = inView] {
        auto host = weakHost.lock();
        if (!host) {
            return;
        }
        auto dimmingView = UIView::make();
        dimmingView->setAlpha(0);
        dimmingView->setBackgroundColor(UIColor::blackColor());
        dimmingView->setFrame(host->bounds());
        host->addSubview(dimmingView);
        dimmingView->setUserInteractionEnabled(true);

        target->setUserInteractionEnabled(false);
        host->bringSubviewToFront(dimmingView);
        host->bringSubviewToFront(target);
        UIView::animate(1.0, [&] { dimmingView->setAlpha(0.8); });

        auto tooltip = TooltipView::newInstance();
        tooltip->setMessage(message);
        tooltip->setOnActionCallback(closingCallback(dimmingView, tooltip, target, host));
        tooltip->rightIndicatorView()->setHidden(direction != TooltipDirection::right);
        tooltip->bottomIndicatorView()->setHidden(direction != TooltipDirection::down);
        host->addSubview(tooltip);
        placeTooltip(tooltip, direction, target);
        tooltip->show();
    });
}

void removeTooltipView(UIView& view) {
    DispatchQueue::main()->async([host = view.sharedAs<UIView>()] {
        for (const auto& subview : host->subviews()) {
            if (std::dynamic_pointer_cast<TooltipView>(subview)) {
                subview->removeFromSuperview();
            }
        }
    });
}

void addViewShadow(UIView& view, const std::shared_ptr<UIColor>& color, float opacity, CGFloat radius) {
    const auto& layer = view.layer();
    layer->setMasksToBounds(false);
    layer->setShadowColor(color ? std::optional<CGColor>(color->CGColor()) : std::nullopt);
    layer->setShadowOpacity(opacity);
    layer->setShadowRadius(radius);
}

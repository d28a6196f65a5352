#pragma once

#include "Orvalen/Views/Tooltips/TooltipDirection.hpp"

#include <UIKit/UIColor.hpp>
#include <UIKit/UIView.hpp>

#include <memory>
#include <string>

// Shows `message` in a tooltip bubble next to `inView` over a dimmed `view`, until the
// user taps the bubble's "OK".
//
// `inView` must be a direct subview of `view`. Returns before anything is shown: the
// removal of `view`'s earlier bubbles and then the display are posted to the main queue,
// so nothing changes in `view` until the main loop has run them. The display adds a
// black dimming view over `view`'s bounds (fading from alpha 0 to 0.8 over 1.0 s, taking
// the touches that land on it and doing nothing with them), lifts `inView` above it with
// its touches off, and adds the bubble on top of all, placed by constraints next to
// `inView` (for `down` centred above it, its arrow's tip 10 points above its top; for
// `right` centred beside it, its arrow's tip at its left edge), fading in over 1.0 s.
// "OK" fades the dimming view and the bubble out over 0.5 s; then the dimming view goes,
// `inView` takes touches again and the bubble is removed one main-queue turn later.
// Nothing happens when `view` is gone before the display runs; without `inView` a
// message on stderr says so and nothing is posted.
//
// Main thread only.
void showTooltip(UIView& view, const std::string& message, TooltipDirection direction,
                 const std::shared_ptr<UIView>& inView);

// Posts to the main queue the removal of every bubble that is a direct subview of
// `view`, as the subviews stand when it runs; deeper bubbles and every other subview,
// dimming views among them, stay. Main thread only.
void removeTooltipView(UIView& view);

// Gives `view`'s layer a drop shadow at once: masks-to-bounds off, then the shadow's
// colour, opacity and radius; its offset and path are left as they are. Main thread only.
void addViewShadow(UIView& view, const std::shared_ptr<UIColor>& color = UIColor::grayColor(),
                   float opacity = 0.5f, CGFloat radius = 3);

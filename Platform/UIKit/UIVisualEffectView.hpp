#pragma once

#include <UIKit/UIView.hpp>
#include <UIKit/UIVisualEffect.hpp>

#include <memory>

// A view that applies a visual effect to what lies beneath it inside its bounds: with a
// blur effect, the renderer draws the view's backdrop (everything drawn before it in
// the same window, cut to its bounds and its rounded corners) blurred and veiled, then
// the view's own content and subviews on top, which are not blurred.
//
// `effect` is animatable. Its change is reported to the animation system as the blur
// amount, 1 with an effect and 0 without, so setting it inside an animation block fades
// the blur in or out over the duration: while the animation runs, the amount on screen
// (the presentation value) sets how strong the blur and the veil are drawn.
//
// Takes touches like any view. Main thread only.
class UIVisualEffectView : public UIView {
public:
    // The plain initialiser: zero frame, no effect.
    static std::shared_ptr<UIVisualEffectView> make() { return UIView::make<UIVisualEffectView>(); }
    // Zero frame, showing `effect` at once (nothing animates, also inside an animation
    // block).
    static std::shared_ptr<UIVisualEffectView> makeWithEffect(const std::shared_ptr<UIVisualEffect>& effect);

    const std::shared_ptr<UIVisualEffect>& effect() const { return effect_; }
    void setEffect(const std::shared_ptr<UIVisualEffect>& effect);

protected:
    UIVisualEffectView() = default;

private:
    std::shared_ptr<UIVisualEffect> effect_;
};

using UIVisualEffectViewRef = std::shared_ptr<UIVisualEffectView>;

#pragma once

#include <CoreGraphics/CGGeometry.hpp>

#include <cstdint>
#include <functional>
#include <memory>

class UIView;
class UIViewController;

// The timing and the moves of the controller layer's transitions (presentation,
// dismissal, push, pop). Main thread only.
namespace detail {

// Runs `block` on the main loop when a transition ends: `transitionDuration` seconds
// from now when it animates, on a later turn when it does not; never inside the call.
void afterTransition(bool animated, std::function<void()> block);

// Puts `view` at `to`. When animated it moves there from `from` over the transition's
// duration; what is on screen follows the animation, the model is `to` at once.
void moveView(UIView& view, const CGRect& from, const CGRect& to, bool animated);

// Sets `view`'s alpha to `to`; when animated it fades there from `from`.
void fadeView(UIView& view, CGFloat from, CGFloat to, bool animated);

// One appearance change of a controller: begun when made (`viewWillAppear` or
// `viewWillDisappear`), ended by `end()` (the "did" call) unless another change of the
// same controller began in between; that one's own end ends it then. A change made
// without a controller does nothing.
class AppearanceChange {
public:
    AppearanceChange() = default;
    AppearanceChange(std::shared_ptr<UIViewController> controller, bool appearing, bool animated);
    void end() const;

private:
    std::shared_ptr<UIViewController> controller_;
    std::uint64_t change_ = 0;
};

} // namespace detail

#pragma once

#include <UIKit/UIView.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Raw values as on the platform.
enum UIControlEvents : unsigned {
    UIControlEventTouchDown = 1u << 0,
    UIControlEventTouchDownRepeat = 1u << 1,
    UIControlEventTouchDragInside = 1u << 2,
    UIControlEventTouchDragOutside = 1u << 3,
    UIControlEventTouchDragEnter = 1u << 4,
    UIControlEventTouchDragExit = 1u << 5,
    UIControlEventTouchUpInside = 1u << 6,
    UIControlEventTouchUpOutside = 1u << 7,
    UIControlEventTouchCancel = 1u << 8,
    UIControlEventValueChanged = 1u << 12,
    UIControlEventPrimaryActionTriggered = 1u << 13,
    UIControlEventAllTouchEvents = 0x0FFFu,
};

enum UIControlState : unsigned {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1u << 0,
    UIControlStateDisabled = 1u << 1,
    UIControlStateSelected = 1u << 2,
};

// A view that turns touches into actions (target-action).
//
// A touch that begins in an enabled control and ends inside its bounds sends the
// touch-up-inside actions, once per tap. A disabled control sends nothing and takes no
// touches: hit-testing passes over it to the views beneath.
//
// Targets are held weakly; an action whose target is gone is dropped. An action added
// without a target travels the responder chain from the control (control, superview,
// ..., view controller) to the first responder that handles its name.
class UIControl : public UIView {
public:
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isHighlighted() const { return highlighted_; }
    bool isTracking() const { return tracking_; }
    unsigned state() const;

    // An explicit target and one of its member functions.
    template <class T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*action)(), unsigned events) {
        std::weak_ptr<T> weak = target;
        addEntry(std::weak_ptr<NSObject>(target), true, "", events,
                 [weak, action](const std::shared_ptr<UIControl>&) {
                     if (auto t = weak.lock()) {
                         (t.get()->*action)();
                     }
                 });
    }
    // An explicit target and an action name it exposes (UIResponder::exposeAction).
    void addTarget(const std::shared_ptr<UIResponder>& target, const std::string& action, unsigned events);
    // No target: the action name travels the responder chain.
    void addTarget(std::nullptr_t, const std::string& action, unsigned events);
    void removeAllTargets() { entries_.clear(); }
    // Whether an action is registered for any of `events`.
    bool hasActionsForControlEvents(unsigned events) const;

    // Sends the actions registered for `events`, in the order they were added.
    void sendActionsForControlEvents(unsigned events);

    std::shared_ptr<UIView> hitTest(const CGPoint& point) override;
    void touchesBegan(const UITouch& touch) override;
    void touchesMoved(const UITouch& touch) override;
    void touchesEnded(const UITouch& touch) override;
    void touchesCancelled(const UITouch& touch) override;

protected:
    UIControl() = default;
    // Called after enabled, highlighted or selected changed, for controls whose look
    // follows their state.
    virtual void stateDidChange() {}

private:
    struct Entry {
        std::weak_ptr<NSObject> target;
        bool hasTarget = false;
        std::string action;
        unsigned events = 0;
        std::function<void(const std::shared_ptr<UIControl>&)> call;
    };
    void addEntry(std::weak_ptr<NSObject> target, bool hasTarget, std::string action, unsigned events,
                  std::function<void(const std::shared_ptr<UIControl>&)> call);
    void setHighlighted(bool highlighted);

    bool enabled_ = true;
    bool highlighted_ = false;
    bool tracking_ = false;
    std::vector<Entry> entries_;
};

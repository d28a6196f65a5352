/*
 * Tracks a control's enabled, highlighted and tracking flags, turns touch phases into control
 * events, and keeps an ordered list of entries that map event bits to a callback. touchesBegan
 * starts tracking and highlights the control, touchesMoved keeps the highlight in step with
 * whether the touch is inside, and touchesEnded or touchesCancelled stop tracking and send the
 * final event. sendActionsForControlEvents runs each entry whose events overlap the bits sent,
 * with the control as sender.
 */
#include <UIKit/UIControl.hpp>

#include <iostream>

// Builds a bit mask from the flags. Normal is 0, so an enabled, unhighlighted control reports 0
// and an enabled, highlighted one reports 1.
unsigned UIControl::state() const {
    unsigned s = UIControlStateNormal;
    if (!enabled_) {
        s |= UIControlStateDisabled;
    }
    if (highlighted_) {
        s |= UIControlStateHighlighted;
    }
    return s;
}

void UIControl::setEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    // Disabling ends any tracking, so later moves and ends of the same touch are ignored and no
    // touch-up is sent for it.
    if (!enabled) {
        tracking_ = false;
        highlighted_ = false;
    }
    stateDidChange();
}

void UIControl::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) {
        return;
    }
    highlighted_ = highlighted;
    stateDidChange();
}

void UIControl::addEntry(std::weak_ptr<NSObject> target, bool hasTarget, std::string action, unsigned events,
                         std::function<void(const std::shared_ptr<UIControl>&)> call) {
    entries_.push_back({std::move(target), hasTarget, std::move(action), events, std::move(call)});
}

void UIControl::addTarget(const std::shared_ptr<UIResponder>& target, const std::string& action,
                          unsigned events) {
    // A null target falls back to the responder-chain form.
    if (!target) {
        addTarget(nullptr, action, events);
        return;
    }
    std::weak_ptr<UIResponder> weak = target;
    addEntry(std::weak_ptr<NSObject>(target), true, action, events,
             [weak, action](const std::shared_ptr<UIControl>& sender) {
                 auto t = weak.lock();
                 // A target that is gone is dropped silently; only a live target that does not
                 // handle the name is reported.
                 if (t && !t->performAction(action, sender)) {
                     std::cerr << "The action \"" << action
                               << "\" is not handled by its target; it was dropped." << std::endl;
                 }
             });
}

void UIControl::addTarget(std::nullptr_t, const std::string& action, unsigned events) {
    addEntry({}, false, action, events, [action](const std::shared_ptr<UIControl>& sender) {
        // The chain is searched when the action is sent, starting from the sender, so it follows
        // the view hierarchy as it is at that moment.
        if (auto responder = sender->targetForAction(action)) {
            responder->performAction(action, sender);
        }
    });
}

bool UIControl::hasActionsForControlEvents(unsigned events) const {
    for (const auto& e : entries_) {
        if (e.events & events) {
            return true;
        }
    }
    return false;
}

void UIControl::sendActionsForControlEvents(unsigned events) {
    auto self = std::static_pointer_cast<UIControl>(shared_from_this());
    // A copy: an action may add or remove targets.
    auto entries = entries_;
    for (const auto& e : entries) {
        if (e.events & events) {
            e.call(self);
        }
    }
}

std::shared_ptr<UIView> UIControl::hitTest(const CGPoint& point) {
    if (!enabled_) {
        return nullptr;
    }
    return UIView::hitTest(point);
}

void UIControl::touchesBegan(const UITouch&) {
    if (!enabled_) {
        return;
    }
    tracking_ = true;
    setHighlighted(true);
    sendActionsForControlEvents(UIControlEventTouchDown);
}

void UIControl::touchesMoved(const UITouch& touch) {
    if (!tracking_) {
        return;
    }
    // Enter and exit fire only when the touch crosses the bounds, while the inside or outside drag
    // event fires on every move.
    bool inside = pointInside(touch.locationInView(this));
    if (inside != highlighted_) {
        setHighlighted(inside);
        sendActionsForControlEvents(inside ? UIControlEventTouchDragEnter : UIControlEventTouchDragExit);
    }
    sendActionsForControlEvents(inside ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside);
}

void UIControl::touchesEnded(const UITouch& touch) {
    if (!tracking_) {
        return;
    }
    tracking_ = false;
    setHighlighted(false);
    if (!enabled_) {
        return;
    }
    bool inside = pointInside(touch.locationInView(this));
    // Both bits go in one send, so an entry that listens for touch-up-inside and for the primary
    // action runs only once.
    sendActionsForControlEvents(inside ? (UIControlEventTouchUpInside | UIControlEventPrimaryActionTriggered)
                                       : UIControlEventTouchUpOutside);
}

void UIControl::touchesCancelled(const UITouch&) {
    if (!tracking_) {
        return;
    }
    tracking_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(UIControlEventTouchCancel);
}

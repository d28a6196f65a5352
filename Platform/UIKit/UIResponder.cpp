/*
 * Holds each responder's named action handlers and walks the nextResponder chain both to find the
 * responder that handles an action and to pass unhandled touches on.
 */
#include <UIKit/UIResponder.hpp>

bool UIResponder::respondsToAction(const std::string& name) const {
    return actions_.count(name) > 0;
}

bool UIResponder::performAction(const std::string& name, const std::shared_ptr<NSObject>& sender) {
    auto it = actions_.find(name);
    if (it == actions_.end()) {
        return false;
    }
    // A copy: the handler may replace the responder's actions while it runs.
    auto handler = it->second;
    handler(sender);
    return true;
}

std::shared_ptr<UIResponder> UIResponder::targetForAction(const std::string& name) {
    // Starts at this object, which shared_from_this needs to be owned by a shared_ptr already.
    for (auto responder = std::dynamic_pointer_cast<UIResponder>(shared_from_this()); responder;
         responder = responder->nextResponder()) {
        if (responder->respondsToAction(name)) {
            return responder;
        }
    }
    // Reaching the end of the chain with no handler for the name gives none.
    return nullptr;
}

void UIResponder::exposeAction(const std::string& name, ActionHandler handler) {
    // Exposing the same name again replaces the earlier handler.
    actions_[name] = std::move(handler);
}

void UIResponder::exposeAction(const std::string& name, std::function<void()> handler) {
    // A handler that ignores the sender is wrapped to take one, so both kinds share one map.
    actions_[name] = [handler = std::move(handler)](const std::shared_ptr<NSObject>&) { handler(); };
}

void UIResponder::touchesBegan(const UITouch& touch) {
    // With no next responder the touch goes nowhere; each of the four phases passes on in the same
    // way.
    if (auto next = nextResponder()) {
        next->touchesBegan(touch);
    }
}

void UIResponder::touchesMoved(const UITouch& touch) {
    if (auto next = nextResponder()) {
        next->touchesMoved(touch);
    }
}

void UIResponder::touchesEnded(const UITouch& touch) {
    if (auto next = nextResponder()) {
        next->touchesEnded(touch);
    }
}

void UIResponder::touchesCancelled(const UITouch& touch) {
    if (auto next = nextResponder()) {
        next->touchesCancelled(touch);
    }
}

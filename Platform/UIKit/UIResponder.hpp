#pragma once

#include <Foundation/NSObject.hpp>
#include <UIKit/UITouch.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>

// An object that takes part in event handling. Responders form a chain through
// `nextResponder()`: a view's next responder is its view controller when it is a
// controller's root view, otherwise its superview.
//
// Actions are named, as selectors are on the platform: a responder exposes the action
// names it handles, and an action sent with no target travels the chain to the first
// responder that handles its name.
class UIResponder : public NSObject {
public:
    using ActionHandler = std::function<void(const std::shared_ptr<NSObject>& sender)>;

    virtual std::shared_ptr<UIResponder> nextResponder() const { return nullptr; }

    // Whether this responder handles the action `name`.
    bool respondsToAction(const std::string& name) const;
    // Runs the action `name`; false when this responder does not handle it.
    bool performAction(const std::string& name, const std::shared_ptr<NSObject>& sender);
    // The first responder from here along the chain that handles `name`, or none.
    std::shared_ptr<UIResponder> targetForAction(const std::string& name);

    // Touch handling. The defaults pass the touch on to the next responder.
    virtual void touchesBegan(const UITouch& touch);
    virtual void touchesMoved(const UITouch& touch);
    virtual void touchesEnded(const UITouch& touch);
    virtual void touchesCancelled(const UITouch& touch);

protected:
    UIResponder() = default;
    // Makes the action `name` visible to the action mechanism.
    void exposeAction(const std::string& name, ActionHandler handler);
    void exposeAction(const std::string& name, std::function<void()> handler);

private:
    std::map<std::string, ActionHandler> actions_;
};

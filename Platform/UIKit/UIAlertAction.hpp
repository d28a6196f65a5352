#pragma once

#include <Foundation/NSObject.hpp>

#include <functional>
#include <memory>
#include <string>

// How an alert shows an action. Raw values as on the platform.
enum UIAlertActionStyle : int {
    // A plain choice, in the tint colour.
    UIAlertActionStyleDefault = 0,
    // Declines the alert: in bold.
    UIAlertActionStyleCancel = 1,
    // Destroys or removes something: in red.
    UIAlertActionStyleDestructive = 2,
};

// One button of an alert: a title, a style and what to do when it is picked. The alert
// dismisses itself when an action is picked and then runs the handler, on the main
// loop, with the action. Immutable once made.
class UIAlertAction : public NSObject {
public:
    using Handler = std::function<void(const std::shared_ptr<UIAlertAction>& action)>;

    // `handler` may be empty: picking the action then only closes the alert.
    static std::shared_ptr<UIAlertAction> makeWithTitle(const std::string& title, UIAlertActionStyle style,
                                                        Handler handler = {}) {
        return std::shared_ptr<UIAlertAction>(new UIAlertAction(title, style, std::move(handler)));
    }

    const std::string& title() const { return title_; }
    UIAlertActionStyle style() const { return style_; }
    const Handler& handler() const { return handler_; }

private:
    UIAlertAction(std::string title, UIAlertActionStyle style, Handler handler)
        : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}

    std::string title_;
    UIAlertActionStyle style_;
    Handler handler_;
};

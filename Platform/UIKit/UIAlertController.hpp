#pragma once

#include <UIKit/UIAlertAction.hpp>
#include <UIKit/UIViewController.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIAlertControllerTestApi;

// Raw values as on the platform. Both styles are drawn as a centred alert here.
enum UIAlertControllerStyle : int {
    UIAlertControllerStyleActionSheet = 0,
    UIAlertControllerStyleAlert = 1,
};

// A message with a title and a row (two actions) or column (any other number) of
// buttons, one per action in the order they were added, presented like any controller.
//
// On screen it is a box centred over a dim veil that covers the window: the controller
// beneath stays visible, hears no appearance calls and takes no taps while the alert
// shows. The alert fades in and out. A tap on an action's button picks it: the alert
// dismisses itself, animated, and once the dismissal has ended the action's handler
// runs on the main loop with the action. After the first pick, further taps on the
// alert do nothing.
//
// Main thread only.
class UIAlertController : public UIViewController {
public:
    // No title or message shows no line for it.
    static std::shared_ptr<UIAlertController> makeWithTitle(std::optional<std::string> title,
                                                            std::optional<std::string> message,
                                                            UIAlertControllerStyle preferredStyle);

    const std::optional<std::string>& title() const { return title_; }
    const std::optional<std::string>& message() const { return message_; }
    UIAlertControllerStyle preferredStyle() const { return preferredStyle_; }
    const std::vector<std::shared_ptr<UIAlertAction>>& actions() const { return actions_; }
    void addAction(const std::shared_ptr<UIAlertAction>& action);

    void loadView() override;
    void viewWillAppear(bool animated) override;

protected:
    UIAlertController();

private:
    friend class UIAlertControllerTestApi;

    void pickAction(std::size_t index);
    void reloadActions();

    std::optional<std::string> title_;
    std::optional<std::string> message_;
    UIAlertControllerStyle preferredStyle_ = UIAlertControllerStyleAlert;
    std::vector<std::shared_ptr<UIAlertAction>> actions_;
    bool picked_ = false;
};

#pragma once

#include <UIKit/Presentation/AlertView.hpp>
#include <UIKit/UIAlertController.hpp>

#include <cstddef>
#include <memory>

// What tests may do to an alert besides tapping it through the window.
class UIAlertControllerTestApi {
public:
    // Picks action `index` as a tap on its button does (nothing for an index out of
    // range, or once an action was picked).
    static void pickAction(UIAlertController& alert, std::size_t index) { alert.pickAction(index); }

    // The view that draws the alert (loads it).
    static std::shared_ptr<detail::AlertView> alertView(UIAlertController& alert) {
        return std::dynamic_pointer_cast<detail::AlertView>(alert.view());
    }
    // The button of action `index`, laid out where it shows, or none.
    static std::shared_ptr<UIButton> button(UIAlertController& alert, std::size_t index) {
        auto view = alertView(alert);
        if (!view || index >= view->buttons().size()) {
            return nullptr;
        }
        view->layoutIfNeeded();
        return view->buttons()[index];
    }
};

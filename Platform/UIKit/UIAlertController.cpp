/*
 * Builds an alert that presents over the full screen with a cross-dissolve, keeps its actions in
 * the order they were added, and hands them to a detail::AlertView once the view is loaded.
 * Actions reach the view whether added before or after loading, because loadView and addAction
 * both call reloadActions. A tap reaches pickAction through a weakly held callback. picked_ lets
 * only the first valid pick dismiss, and viewWillAppear clears it so a re-presented alert can be
 * picked again.
 */
#include <UIKit/UIAlertController.hpp>

#include <UIKit/Presentation/AlertView.hpp>
#include <UIKit/UIScreen.hpp>

UIAlertController::UIAlertController() {
    setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    setModalTransitionStyle(UIModalTransitionStyle::crossDissolve);
}

std::shared_ptr<UIAlertController> UIAlertController::makeWithTitle(std::optional<std::string> title,
                                                                    std::optional<std::string> message,
                                                                    UIAlertControllerStyle preferredStyle) {
    auto alert = UIViewController::make<UIAlertController>();
    alert->title_ = std::move(title);
    alert->message_ = std::move(message);
    alert->preferredStyle_ = preferredStyle;
    return alert;
}

void UIAlertController::addAction(const std::shared_ptr<UIAlertAction>& action) {
    // A null action is ignored, so actions_ never holds null, which pickAction relies on when it
    // calls handler().
    if (!action) {
        return;
    }
    actions_.push_back(action);
    if (isViewLoaded()) {
        reloadActions();
    }
}

void UIAlertController::loadView() {
    auto view = UIView::make<detail::AlertView>(UIScreen::mainScreen().bounds());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view->setTexts(title_, message_);
    setView(view);
    reloadActions();
}

void UIAlertController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    picked_ = false;
}

void UIAlertController::reloadActions() {
    auto view = std::dynamic_pointer_cast<detail::AlertView>(viewIfLoaded());
    if (!view) {
        return;
    }
    // Captured weakly because the view, which the controller owns, keeps this callback; a strong
    // capture would make the controller keep itself alive through its own view.
    auto weak = weakAs<UIAlertController>();
    view->setActions(actions_, [weak](std::size_t index) {
        if (auto alert = weak.lock()) {
            alert->pickAction(index);
        }
    });
}

void UIAlertController::pickAction(std::size_t index) {
    // Out-of-range indices and every pick after the first are dropped. For example, with two
    // actions, index 2 returns at once.
    if (picked_ || index >= actions_.size()) {
        return;
    }
    picked_ = true;
    auto action = actions_[index];
    dismiss(true, [action] {
        if (action->handler()) {
            action->handler()(action);
        }
    });
}

/*
 * Builds the alert shown after camera access was refused; its Settings action runs openSettings,
 * which makes a URL of the system settings string and opens it only when the application says it
 * can.
 */
#include "Orvalen/Extentions/UIViewController+Ext.hpp"

#include "Orvalen/Helpers/Global.hpp"

#include <Foundation/NSURL.hpp>
#include <UIKit/UIAlertController.hpp>
#include <UIKit/UIApplication.hpp>

#include <iostream>

namespace {
// Holds nothing of the alert or the controller.
void openSettings(const std::shared_ptr<UIAlertAction>&) {
    auto url = NSURL::URLWithString(UIApplicationOpenSettingsURLString());
    if (!url) {
        std::cout << "Couldn't Get settings urls\n" << std::flush;
        return;
    }
    auto& application = UIApplication::shared();
    // A URL the application cannot open is dropped silently, unlike a URL that cannot be made at
    // all.
    if (!application.canOpenURL(url)) {
        return;
    }
    // The completion ignores whether opening succeeded.
    application.openURL(url, {}, [](bool) {});
}
} // namespace

void openSettingsUIAlertView(UIViewController& viewController) {
    auto alert = UIAlertController::makeWithTitle(
        Global::Strings::warning(), Global::Strings::didNotAllowPermission(), UIAlertControllerStyleAlert);
    alert->addAction(
        UIAlertAction::makeWithTitle(Global::Strings::settings(), UIAlertActionStyleDefault, openSettings));
    alert->addAction(UIAlertAction::makeWithTitle(Global::Strings::cancel(), UIAlertActionStyleDefault));
    viewController.present(alert, true);
}

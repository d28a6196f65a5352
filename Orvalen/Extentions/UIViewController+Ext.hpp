#pragma once

#include <UIKit/UIViewController.hpp>

// Presents, on `viewController`, animated, the alert that tells the user camera access
// was refused and offers the app's page in the system settings: title
// Global::Strings::warning(), message Global::Strings::didNotAllowPermission(), then
// the actions Global::Strings::settings() and Global::Strings::cancel(), both in the
// default style (texts read at each call). Returns at once; keeps nothing.
//
// "Settings" opens UIApplicationOpenSettingsURLString() once, with no options, when
// the application can open it; when no URL can be made of that string it writes
// "Couldn't Get settings urls" on standard output instead. "Cancel" only closes the
// alert. Main thread only.
void openSettingsUIAlertView(UIViewController& viewController);

#pragma once

#include <UIKit/UIAlertController.hpp>
#include <UIKit/UIWindow.hpp>

#include <memory>
#include <string>

// The system's camera prompt on this desktop: while the permission is not determined,
// a request for camera access shows a system-style alert over everything in the
// window, "Don't Allow" or "Allow", and the tap answers the request. Once the
// permission is decided, requests are answered at once with it, without an alert, as
// the platform does.
//
// `install` makes it the process's prompt for `window` (held weakly: no window, no
// alert, and the request is refused). Main thread only.
class CameraPrompt {
public:
    static inline const std::string allowTitle = "Allow";
    static inline const std::string denyTitle = "Don't Allow";

    static void install(const std::shared_ptr<UIWindow>& window, const std::string& applicationName);

    // The alert the prompt shows now, if any.
    static std::shared_ptr<UIAlertController> showing();
};

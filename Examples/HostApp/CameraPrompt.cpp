/*
 * Asks the user for camera access when the device reports access as undecided. It shows an alert
 * over the window's topmost presented controller and passes the tapped button's choice to the
 * answer. A decided status is answered at once without an alert, and a missing window or
 * controller answers false. The last alert is held weakly so that showing() can return it while it
 * is still presented.
 */
#include "CameraPrompt.hpp"

#include <AVFoundation/AVCaptureDevice.hpp>
#include <UIKit/UIViewController.hpp>

namespace {
// A function-local static, so install's prompt and showing() share it; being weak, it never keeps
// a dismissed alert alive.
std::weak_ptr<UIAlertController>& currentAlert() {
    static std::weak_ptr<UIAlertController> alert;
    return alert;
}

// The controller at the top of the window: what is presented last, over the root.
std::shared_ptr<UIViewController> topController(const UIWindow& window) {
    auto top = window.rootViewController();
    while (top && top->presentedViewController()) {
        top = top->presentedViewController();
    }
    return top;
}
} // namespace

void CameraPrompt::install(const std::shared_ptr<UIWindow>& window, const std::string& applicationName) {
    // Captured weakly so the prompt does not own the window; if the window is gone when a request
    // comes, the answer is false.
    std::weak_ptr<UIWindow> weakWindow = window;
    AVCaptureDevice::setAccessPrompt(
        [weakWindow, applicationName](const AVMediaType& mediaType, AVCaptureDevice::AccessAnswer answer) {
            const auto status = AVCaptureDevice::authorizationStatus(mediaType);
            // Only an undecided status asks the user; any other status answers at once with
            // whether it is authorized.
            if (status != AVAuthorizationStatus::notDetermined) {
                answer(status == AVAuthorizationStatus::authorized);
                return;
            }
            auto window = weakWindow.lock();
            auto top = window ? topController(*window) : nullptr;
            if (!top) {
                answer(false);
                return;
            }
            auto alert = UIAlertController::makeWithTitle(
                "\u201c" + applicationName + "\u201d Would Like to Access the Camera",
                std::string("The camera takes the photo you send."), UIAlertControllerStyleAlert);
            // One answer whichever button is tapped; the alert calls at most one handler.
            alert->addAction(UIAlertAction::makeWithTitle(denyTitle, UIAlertActionStyleDefault,
                                                          [answer](const auto&) { answer(false); }));
            alert->addAction(UIAlertAction::makeWithTitle(allowTitle, UIAlertActionStyleDefault,
                                                          [answer](const auto&) { answer(true); }));
            // Recorded before presenting; showing() still returns null until the alert has a
            // presenting controller.
            currentAlert() = alert;
            top->present(alert, true);
        });
}

std::shared_ptr<UIAlertController> CameraPrompt::showing() {
    auto alert = currentAlert().lock();
    // Null once the alert is dismissed or freed, even though its weak record remains.
    return alert && alert->presentingViewController() ? alert : nullptr;
}

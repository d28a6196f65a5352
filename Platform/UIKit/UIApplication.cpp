/*
 * Forwards URL questions and requests to the installed opener, answering false when either the URL
 * or the opener is missing. Open results always reach the caller through the main run loop.
 */
#include <UIKit/UIApplication.hpp>

#include <Dispatch/RunLoop.hpp>

namespace {
std::string& settingsURLString() {
    static std::string string = "app-settings:";
    return string;
}
} // namespace

std::string& UIApplication::openSettingsURLString() {
    return settingsURLString();
}

std::string UIApplicationOpenSettingsURLString() {
    return settingsURLString();
}

UIApplication& UIApplication::shared() {
    static UIApplication application;
    return application;
}

bool UIApplication::canOpenURL(const std::shared_ptr<NSURL>& url) const {
    return url && opener_ && opener_->canOpenURL(*url);
}

void UIApplication::openURL(const std::shared_ptr<NSURL>& url, const UIApplicationOpenURLOptions& options,
                            std::function<void(bool success)> completionHandler) {
    // A copy: the opener may replace itself while it opens.
    auto opener = opener_;
    bool opened = url && opener && opener->openURL(*url, options);
    if (completionHandler) {
        // Posted rather than called, so the handler never runs inside openURL, even though the
        // result is already known here.
        RunLoop::main().post(
            [completionHandler = std::move(completionHandler), opened] { completionHandler(opened); });
    }
}

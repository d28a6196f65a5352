/*
 * Records each URL question the application asks, in arrival order, and answers with the two flags
 * a test sets.
 */
#include <UIKit/Testing/ApplicationCallLog.hpp>

std::shared_ptr<ApplicationCallLog> ApplicationCallLog::install() {
    auto log = std::make_shared<ApplicationCallLog>();
    UIApplication::shared().setURLOpener(log);
    return log;
}

std::vector<std::string> ApplicationCallLog::openedURLs() const {
    std::vector<std::string> urls;
    for (const auto& call : calls_) {
        if (call.kind == Call::Kind::openURL) {
            urls.push_back(call.url);
        }
    }
    return urls;
}

bool ApplicationCallLog::canOpenURL(const NSURL& url) {
    // Options stay empty here, so only the kind tells the two calls apart.
    calls_.push_back({Call::Kind::canOpenURL, url.absoluteString(), {}});
    return canOpen_;
}

bool ApplicationCallLog::openURL(const NSURL& url, const UIApplicationOpenURLOptions& options) {
    calls_.push_back({Call::Kind::openURL, url.absoluteString(), options});
    return opens_;
}

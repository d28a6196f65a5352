#pragma once

#include <Foundation/NSURL.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>

class UIApplicationTestApi;

// Options for opening a URL, by key; none are needed here.
using UIApplicationOpenURLOptions = std::map<std::string, std::string>;

// The string of the URL that opens the application's own page in the system's
// settings, "app-settings:". Main thread only.
std::string UIApplicationOpenSettingsURLString();

// The running application, as far as the component needs it: whether a URL can be
// opened, and opening it.
//
// A desktop has no system to hand URLs to, so the host application says what it
// would do with them by installing a `URLOpener` (the example host prints what it
// would open). Without one nothing can be opened.
//
// Main thread only.
class UIApplication {
public:
    // The host's part: answers whether a URL can be opened and opens it.
    class URLOpener {
    public:
        virtual ~URLOpener() = default;
        virtual bool canOpenURL(const NSURL& url) = 0;
        // Whether the URL was opened.
        virtual bool openURL(const NSURL& url, const UIApplicationOpenURLOptions& options) = 0;
    };

    static UIApplication& shared();

    // None removes the opener.
    void setURLOpener(std::shared_ptr<URLOpener> opener) { opener_ = std::move(opener); }
    const std::shared_ptr<URLOpener>& urlOpener() const { return opener_; }

    // What the opener answers; false without an opener or a URL.
    bool canOpenURL(const std::shared_ptr<NSURL>& url) const;
    // Hands `url` to the opener. `completionHandler` (may be empty) runs on a later turn
    // of the main loop with whether the URL was opened (false without an opener or a
    // URL), never inside the call.
    void openURL(const std::shared_ptr<NSURL>& url, const UIApplicationOpenURLOptions& options,
                 std::function<void(bool success)> completionHandler);

private:
    friend class UIApplicationTestApi;

    UIApplication() = default;
    // What UIApplicationOpenSettingsURLString() returns.
    static std::string& openSettingsURLString();

    std::shared_ptr<URLOpener> opener_;
};

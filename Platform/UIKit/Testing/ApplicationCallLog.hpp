#pragma once

#include <UIKit/UIApplication.hpp>

#include <memory>
#include <string>
#include <vector>

// A URL opener that records what the application is asked, in order, and answers as a
// test sets it up (by default: every URL can be opened and opens). Main thread only.
class ApplicationCallLog : public UIApplication::URLOpener {
public:
    struct Call {
        enum class Kind { canOpenURL, openURL };
        Kind kind;
        std::string url;
        UIApplicationOpenURLOptions options; // empty for canOpenURL
    };

    // A new log, installed as UIApplication::shared()'s URL opener.
    static std::shared_ptr<ApplicationCallLog> install();

    void setCanOpen(bool canOpen) { canOpen_ = canOpen; }
    void setOpens(bool opens) { opens_ = opens; }

    const std::vector<Call>& calls() const { return calls_; }
    // The URLs handed to openURL, in order.
    std::vector<std::string> openedURLs() const;

    bool canOpenURL(const NSURL& url) override;
    bool openURL(const NSURL& url, const UIApplicationOpenURLOptions& options) override;

private:
    std::vector<Call> calls_;
    bool canOpen_ = true;
    bool opens_ = true;
};

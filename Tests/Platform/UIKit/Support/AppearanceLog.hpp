#pragma once

#include <UIKit/UIViewController.hpp>

#include <memory>
#include <string>
#include <vector>

// The lifecycle calls that controllers heard, in order, as "name.call(animated)":
// "root.viewWillDisappear(1)".
using AppearanceLog = std::vector<std::string>;

// A controller that writes its lifecycle calls into a shared log.
class LoggingController : public UIViewController {
public:
    static std::shared_ptr<LoggingController> make(std::string name, std::shared_ptr<AppearanceLog> log) {
        return UIViewController::make<LoggingController>(std::move(name), std::move(log));
    }

    const std::string& name() const { return name_; }

    void viewDidLoad() override { write("viewDidLoad"); }
    void viewWillAppear(bool animated) override { write("viewWillAppear", animated); }
    void viewDidAppear(bool animated) override { write("viewDidAppear", animated); }
    void viewWillDisappear(bool animated) override { write("viewWillDisappear", animated); }
    void viewDidDisappear(bool animated) override { write("viewDidDisappear", animated); }

protected:
    LoggingController(std::string name, std::shared_ptr<AppearanceLog> log)
        : name_(std::move(name)), log_(std::move(log)) {}

private:
    void write(const std::string& call) { log_->push_back(name_ + "." + call); }
    void write(const std::string& call, bool animated) {
        log_->push_back(name_ + "." + call + "(" + (animated ? "1" : "0") + ")");
    }

    std::string name_;
    std::shared_ptr<AppearanceLog> log_;
};

// Takes the entries written so far out of `log`.
inline AppearanceLog drain(AppearanceLog& log) {
    AppearanceLog taken;
    taken.swap(log);
    return taken;
}

#pragma once

#include "FileWriter.hpp"
#include "HostViewController.hpp"

#include <UIKit/UIWindow.hpp>

#include <functional>
#include <memory>
#include <string>

// The example host as a phone would run it: one window whose root is the host's own
// screen, the system's camera prompt over that window, and the file writer that keeps
// the disk off the main thread. The headless road and the desktop window both drive
// one of these; tests drive it with the manual clock.
//
// Lines for a person go through `say`, prefixed with the time since the host was made
// on the main loop's clock. Main thread only.
class HostApplication {
public:
    // The window is `size` points at `scale` pixels a point; files go to `out`.
    HostApplication(CGSize size, CGFloat scale, std::string out,
                    std::function<void(const std::string&)> print);
    ~HostApplication();

    const std::shared_ptr<UIWindow>& window() const { return window_; }
    const std::shared_ptr<HostViewController>& host() const { return host_; }
    const std::shared_ptr<FileWriter>& writer() const { return writer_; }

    // Prints "[  t s] line".
    void say(const std::string& line) const;
    // Renders the window now and writes it as `<out>/NN-name.png` (NN counts up from 01)
    // on the writer's queue. Returns the path.
    std::string screenshot(const std::string& name);

private:
    std::string out_;
    double start_;
    std::function<void(const std::string&)> say_;
    std::shared_ptr<FileWriter> writer_;
    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<HostViewController> host_;
    int screenshots_ = 0;
};

/*
 * Builds one window with the host's screen as its root and the camera prompt over it, and
 * timestamps lines through say_, whose closure holds only copies. Screenshots render on the main
 * thread and are written by the FileWriter, which the host's screen shares for photos; the
 * destructor waits for it.
 */
#include "HostApplication.hpp"

#include "CameraPrompt.hpp"

#include <Dispatch/RunLoop.hpp>
#include <UIKit/Rendering/Renderer.hpp>

#include <cstdio>
#include <filesystem>

HostApplication::HostApplication(CGSize size, CGFloat scale, std::string out,
                                 std::function<void(const std::string&)> print)
    : out_(std::move(out)), start_(RunLoop::main().now()), writer_(std::make_shared<FileWriter>()),
      window_(UIWindow::make(size, scale)) {
    // Outlives this object in blocks still queued on the main loop, so it holds copies.
    say_ = [print = std::move(print), start = start_](const std::string& line) {
        char stamp[32];
        // %5.1f pads to width five: 12.34 s after start prints "[ 12.3 s] ".
        std::snprintf(stamp, sizeof stamp, "[%5.1f s] ", RunLoop::main().now() - start);
        if (print) {
            print(stamp + line);
        }
    };
    // Made after say_ is set, because the host's screen receives a copy of it.
    host_ = HostViewController::make(out_, writer_, say_);
    window_->setRootViewController(host_);
    CameraPrompt::install(window_, "Orvalen host");
}

HostApplication::~HostApplication() {
    writer_->waitUntilIdle();
}

void HostApplication::say(const std::string& line) const {
    say_(line);
}

std::string HostApplication::screenshot(const std::string& name) {
    char number[16];
    // The count starts at 01: the first screenshot named face goes to out/01-face.png.
    std::snprintf(number, sizeof number, "%02d-", ++screenshots_);
    const std::string path = (std::filesystem::path(out_) / (number + name + ".png")).string();
    // The rendering needs the main thread; the encoding and the disk do not.
    std::shared_ptr<const CGImage> picture = Renderer::render(*window_);
    writer_->writePNG(picture, path, [say = say_, path](bool written, const std::string& error) {
        if (!written) {
            say("The screenshot " + path + " could not be written: " + error + ".");
        }
    });
    return path;
}

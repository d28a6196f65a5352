#pragma once

#include <CoreGraphics/CGImage.hpp>
#include <Dispatch/DispatchQueue.hpp>
#include <UIKit/UIImage.hpp>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// Encodes and writes the host's PNG files on a queue of its own, so that the main
// thread never waits for a disk or an encoder (a 720p PNG takes about 100 ms).
//
// The images handed over must not change afterwards: a rendered screenshot nobody else
// holds, or a camera still, whose pixel buffer stays as it was while the still lives.
// `done` runs on the main thread with whether the file was written and, if not, why.
// Thread-safe; `waitUntilIdle` blocks until every file asked for so far is written.
class FileWriter {
public:
    using Done = std::function<void(bool written, const std::string& error)>;

    FileWriter();
    ~FileWriter();

    void writePNG(std::shared_ptr<const CGImage> image, std::string path, Done done = {});
    // A camera still has no bitmap: its pixels are converted on the writer's queue too.
    void writePNG(std::shared_ptr<const UIImage> image, std::string path, Done done = {});

    // Files asked for and not yet written.
    std::size_t pending() const { return pending_.load(); }
    void waitUntilIdle();

private:
    void write(std::function<std::shared_ptr<const CGImage>()> bitmap, std::string path, Done done);

    std::shared_ptr<DispatchQueue> queue_;
    std::atomic<std::size_t> pending_{0};
};

/*
 * Both writePNG overloads wrap their image in a function that yields a bitmap, and write runs that
 * function, the PNG encoding and the disk write on the writer's queue. The result comes back to
 * the main loop as a call to done. The destructor waits for the queue, so queued blocks, which
 * capture this, finish first.
 */
#include "FileWriter.hpp"

#include <Dispatch/RunLoop.hpp>

#include <utility>

FileWriter::FileWriter() : queue_(DispatchQueue::make("host file writer", DispatchQoS::utility)) {}

FileWriter::~FileWriter() {
    waitUntilIdle();
}

void FileWriter::writePNG(std::shared_ptr<const CGImage> image, std::string path, Done done) {
    write([image = std::move(image)] { return image; }, std::move(path), std::move(done));
}

void FileWriter::writePNG(std::shared_ptr<const UIImage> image, std::string path, Done done) {
    write(
        [image = std::move(image)]() -> std::shared_ptr<const CGImage> {
            return image ? image->bitmapForDrawing() : nullptr;
        },
        std::move(path), std::move(done));
}

void FileWriter::write(std::function<std::shared_ptr<const CGImage>()> bitmap, std::string path, Done done) {
    ++pending_;
    // The bitmap is produced inside the block, so a camera still's conversion also stays off the
    // caller's thread.
    queue_->async([this, bitmap = std::move(bitmap), path = std::move(path), done = std::move(done)] {
        std::string error;
        const auto image = bitmap();
        bool written = false;
        if (!image) {
            error = "the image has no pixels";
        } else {
            written = image->writePNG(path, &error);
        }
        if (done) {
            // written and error are copied into the posted block, because the locals end with this
            // one.
            RunLoop::main().post([done, written, error] { done(written, error); });
        }
        // Decremented only after done is posted, so pending() reaches zero only once every
        // completion is on its way.
        --pending_;
    });
}

void FileWriter::waitUntilIdle() {
    queue_->waitUntilIdle();
}

/*
 * Checks that `FileWriter` writes a good PNG and reports failure for a missing folder and for an
 * empty image. The results arrive only after the queue drains and the main loop is pumped, never
 * inside `writePNG`.
 */
#include "FileWriter.hpp"

#include "Support/TestClock.hpp"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(FileWriter, WritesOnItsOwnQueueAndTellsTheMainLoopHowItWent) {
    const fs::path folder = fs::temp_directory_path() / ("orvalen-file-writer-" + std::to_string(getpid()));
    fs::create_directories(folder);
    auto picture = CGImage::make(40, 30);
    // Paints the whole 40x30 picture red.
    cairo_t* cr = cairo_create(picture->surface());
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    FileWriter writer;
    struct Result {
        bool written;
        std::string error;
    };
    std::optional<Result> good, bad, empty;
    auto keep = [](std::optional<Result>& into) {
        return [&into](bool written, const std::string& error) { into = Result{written, error}; };
    };

    writer.writePNG(std::shared_ptr<const CGImage>(picture), (folder / "red.png").string(), keep(good));
    writer.writePNG(std::shared_ptr<const CGImage>(picture), (folder / "no-such-folder" / "red.png").string(),
                    keep(bad));
    writer.writePNG(std::shared_ptr<const UIImage>(UIImage::make()), (folder / "empty.png").string(),
                    keep(empty));
    // Read before waiting: any result already set would mean a callback ran inside the call.
    const bool toldInsideTheCall = good || bad || empty;
    writer.waitUntilIdle();
    pumpMainLoop();

    EXPECT_FALSE(toldInsideTheCall);
    ASSERT_TRUE(good && bad && empty);
    EXPECT_TRUE(good->written);
    const cv::Mat read = cv::imread((folder / "red.png").string());
    ASSERT_EQ(read.cols, 40);
    // OpenCV reads in BGR order, so red is (0, 0, 255).
    EXPECT_EQ(read.at<cv::Vec3b>(10, 10), cv::Vec3b(0, 0, 255));
    EXPECT_FALSE(bad->written);
    EXPECT_FALSE(bad->error.empty());
    EXPECT_FALSE(empty->written);
    // The empty image fails with this exact message.
    EXPECT_EQ(empty->error, "the image has no pixels");
    EXPECT_EQ(writer.pending(), 0u);
    fs::remove_all(folder);
}

/*
 * Checks FileFrameSource, which turns a still image, a folder of images or a video file into
 * frames. The tests cover how each kind repeats or loops, what the source reports on stderr when
 * nothing can be read, and how extreme image sizes are shrunk yet still reach a running session.
 * Each test gets its own temporary folder, named after the process id and the test name so
 * concurrent runs do not share files. Helpers write inputs there: solid images, a JPEG with a
 * forged height and plain text. Frames are gathered by stepping the source on the test's own
 * thread.
 */
#include "Platform/AVFoundation/CaptureTestSupport.hpp"
#include "Support/TestClock.hpp"

#include <AVFoundation/FrameSources/FileFrameSource.hpp>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// A fresh folder per test for the files a test writes.
class FileFrameSourceTest : public CaptureTest {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() /
                 ("orvalen-frames-" + std::to_string(getpid()) + "-" + std::string(info->name()));
        // Clears anything left under the same name by an earlier run that ended before its
        // teardown.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        fs::remove_all(folder);
        CaptureTest::TearDown();
    }

    // cv::imwrite picks the file format from the extension in the name. The Mat is height rows by
    // width columns.
    std::string writeImage(const std::string& name, const cv::Scalar& colour, int width = 16,
                           int height = 12) {
        auto path = (folder / name).string();
        cv::imwrite(path, cv::Mat(height, width, CV_8UC3, colour));
        return path;
    }
    // A 16 x 16 JPEG (about 1 KB) whose frame header claims `height` rows.
    std::string writeJpegWithHeight(const std::string& name, int height) {
        std::vector<uchar> bytes;
        cv::imencode(".jpg", cv::Mat(16, 16, CV_8UC3, cv::Scalar(90, 60, 30)), bytes);
        // A baseline start-of-frame segment is FF C0, then a 2-byte length, a precision byte, and
        // the height as 2 big-endian bytes at i + 5 and i + 6. The loop bound keeps those writes
        // inside the data, and only the first such marker is patched; for example, 65000 becomes
        // FD E8.
        for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
            if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) { // start of frame: length, precision, height
                bytes[i + 5] = uchar(height >> 8);
                bytes[i + 6] = uchar(height & 0xFF);
                break;
            }
        }
        auto path = (folder / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    // The file holds plain text, so decoding fails whatever extension the name carries.
    std::string writeGarbage(const std::string& name) {
        auto path = (folder / name).string();
        std::ofstream(path) << "this is not a picture";
        return path;
    }

    // The frames a source hands to a sink over `count` steps.
    static std::vector<SourceFrame> collect(FrameSource& source, int count) {
        return collectFrames(source, count);
    }
    // Channel 0 is blue in OpenCV's BGR order. The pictures are solid, so the top-left pixel
    // stands for all of them.
    static int blueOf(const SourceFrame& frame) { return frame.image.at<cv::Vec3b>(0, 0)[0]; }

    fs::path folder;
};
} // namespace

// The same still is handed out at every step, with indices 0, 1 and 2.
TEST_F(FileFrameSourceTest, StillImageIsShownAtEveryStep) {
    auto source = FileFrameSource::make(writeImage("still.png", {200, 100, 50}));

    auto frames = collect(*source, 3);

    EXPECT_EQ(source->kind(), FileFrameSource::Kind::stillImage);
    ASSERT_EQ(frames.size(), 3u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].index, i);
        EXPECT_EQ(frames[i].image.size(), cv::Size(16, 12));
        EXPECT_EQ(blueOf(frames[i]), 200);
    }
}

TEST_F(FileFrameSourceTest, FolderPlaysItsImagesInNameOrderSkippingUnreadableOnes) {
    // The files are written out of name order. a.png (blue 10) comes first, then b.png (20). The
    // third step wraps back to a.png because c.png is skipped.
    writeImage("b.png", {20, 0, 0});
    writeImage("a.png", {10, 0, 0});
    writeGarbage("c.png");

    // The capture covers only make, so the complaint about c.png must be written while the folder
    // is being opened.
    testing::internal::CaptureStderr();
    auto source = FileFrameSource::make(folder.string());
    const std::string message = testing::internal::GetCapturedStderr();
    auto frames = collect(*source, 3);

    EXPECT_EQ(source->kind(), FileFrameSource::Kind::imageFolder);
    EXPECT_NE(message.find("c.png"), std::string::npos);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(blueOf(frames[0]), 10);
    EXPECT_EQ(blueOf(frames[1]), 20);
    EXPECT_EQ(blueOf(frames[2]), 10);
}

TEST_F(FileFrameSourceTest, VideoLoopsAtItsEndAtItsOwnRate) {
    const auto path = (folder / "clip.avi").string();
    {
        // The writer closes at the end of this block, so the file is complete before the source
        // opens it. It holds 3 frames with blue 40, 120 and 200 at 12 fps.
        cv::VideoWriter writer(path, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 12, cv::Size(32, 24));
        ASSERT_TRUE(writer.isOpened());
        for (int i = 0; i < 3; ++i) {
            writer.write(cv::Mat(24, 32, CV_8UC3, cv::Scalar(40 + 80 * i, 40, 40)));
        }
    }
    auto source = FileFrameSource::make(path);

    auto frames = collect(*source, 7);

    EXPECT_EQ(source->kind(), FileFrameSource::Kind::video);
    EXPECT_DOUBLE_EQ(source->frameRate(), 12.0);
    ASSERT_EQ(frames.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        // Seven steps over three frames play 0, 1, 2, 0, 1, 2, 0. The tolerance of 12 absorbs MJPG
        // compression.
        EXPECT_NEAR(blueOf(frames[i]), 40 + 80 * (i % 3), 12) << "frame " << i;
    }
}

TEST_F(FileFrameSourceTest, UnreadableFilesSayWhyAndProduceNothing) {
    struct Case {
        std::string path;
        std::string says;
    };
    // The cases are built in order, so corrupt.png already sits in the folder by the third case.
    // That folder therefore holds an unreadable file rather than no file.
    const Case cases[] = {
        {(folder / "missing.avi").string(), "no such file"},
        {writeGarbage("corrupt.png"), "neither a readable image nor a readable video"},
        {folder.string(), "holds no readable image"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        auto source = FileFrameSource::make(c.path);
        // step returns whether a frame was produced, and here none ever is.
        const bool produced = source->step();
        const std::string message = testing::internal::GetCapturedStderr();

        EXPECT_FALSE(source->isReadable()) << c.path;
        EXPECT_FALSE(produced) << c.path;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_NE(message.find("Camera source"), std::string::npos) << message;
    }
}

TEST_F(FileFrameSourceTest, ExtremeImageShapesKeepAPixelOnEachSideAndReachTheSession) {
    struct Case {
        int width, height;
        bool inFolder;
        cv::Size shown;
        // A small JPEG whose height field says `height` while its data holds 16 rows.
        bool damagedHeight = false;
    };
    // In these cases the long side comes out at 1280 and the short side never falls below 1. For
    // example, 20000 x 2 scaled by 1280/20000 would give 0.128 rows, which is kept as 1. The
    // damaged JPEG is sized by its claimed 16 x 65000, so it comes out as 1 x 1280.
    const Case cases[] = {
        {2560, 1, false, {1280, 1}}, {20000, 2, false, {1280, 1}}, {1, 4000, false, {1, 1280}},
        {2560, 1, true, {1280, 1}},  {1, 4000, true, {1, 1280}},   {16, 65000, false, {1, 1280}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                     (c.inFolder ? " in a folder" : "") + (c.damagedHeight ? " in a damaged JPEG" : ""));
        // Each case starts from an empty folder, so the folder cases see only that case's image.
        fs::remove_all(folder);
        fs::create_directories(folder);
        const auto image = c.damagedHeight ? writeJpegWithHeight("damaged.jpg", c.height)
                                           : writeImage("extreme.png", {90, 60, 30}, c.width, c.height);
        auto source = FileFrameSource::make(c.inFolder ? folder.string() : image);
        // The source also feeds a running session, so each shape is also checked to reach the
        // delegate as a sample that carries an image buffer.
        RecordingSession recording(source);
        auto& [session, output, delegate, videoQueue] = recording;

        // One step feeds both this collector and the session. Waiting for the queue then makes the
        // delegate's sample visible.
        auto frames = collect(*source, 1);
        videoQueue->waitUntilIdle();
        session->stopRunning();

        EXPECT_TRUE(source->isReadable());
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].image.size(), c.shown);
        // The damaged JPEG's pixels come from data whose height field does not match it, so its
        // colour is not checked.
        if (!c.damagedHeight) {
            EXPECT_EQ(blueOf(frames[0]), 90);
        }
        ASSERT_EQ(delegate->samples().size(), 1u);
        EXPECT_TRUE(CMSampleBufferGetImageBuffer(delegate->samples()[0]));
    }
}

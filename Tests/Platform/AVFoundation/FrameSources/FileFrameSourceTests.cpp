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
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        fs::remove_all(folder);
        CaptureTest::TearDown();
    }

    std::string writeImage(const std::string& name, const cv::Scalar& colour, int width = 16,
                           int height = 12) {
        auto path = (folder / name).string();
        cv::imwrite(path, cv::Mat(height, width, CV_8UC3, colour));
        return path;
    }
    std::string writeGarbage(const std::string& name) {
        auto path = (folder / name).string();
        std::ofstream(path) << "this is not a picture";
        return path;
    }

    // The frames a source hands to a sink over `count` steps.
    static std::vector<SourceFrame> collect(FrameSource& source, int count) {
        return collectFrames(source, count);
    }
    static int blueOf(const SourceFrame& frame) { return frame.image.at<cv::Vec3b>(0, 0)[0]; }

    fs::path folder;
};
} // namespace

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
    writeImage("b.png", {20, 0, 0});
    writeImage("a.png", {10, 0, 0});
    writeGarbage("c.png");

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
        EXPECT_NEAR(blueOf(frames[i]), 40 + 80 * (i % 3), 12) << "frame " << i;
    }
}

TEST_F(FileFrameSourceTest, UnreadableFilesSayWhyAndProduceNothing) {
    struct Case {
        std::string path;
        std::string says;
    };
    const Case cases[] = {
        {(folder / "missing.avi").string(), "no such file"},
        {writeGarbage("corrupt.png"), "neither a readable image nor a readable video"},
        {folder.string(), "holds no readable image"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        auto source = FileFrameSource::make(c.path);
        const bool produced = source->step();
        const std::string message = testing::internal::GetCapturedStderr();

        EXPECT_FALSE(source->isReadable()) << c.path;
        EXPECT_FALSE(produced) << c.path;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_NE(message.find("Camera source"), std::string::npos) << message;
    }
}

/*
 * Checks how a video file source behaves when the clip it is playing is damaged under it. Each
 * case writes a fresh 40-frame MJPG clip of random pixels and opens it with FileFrameSource. It
 * then steps a few frames, damages the file and steps 200 more times while stderr is captured. At
 * most one stderr line may appear, and it must name the clip and say it stopped, after which
 * stepping fails. Frames produced after the damage are summed over all cases and printed as
 * figures, never asserted.
 */
#include "Reliability/ReliabilityRun.hpp"
#include "Support/TestClock.hpp"

#include <AVFoundation/FrameSources/FileFrameSource.hpp>
#include <gtest/gtest.h>
#include <opencv2/videoio.hpp>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// Used on captured stderr: getline drops each newline, so one message ending in a newline counts
// as one line, and empty text gives an empty vector.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Keeps the first half of the bytes (a 1,000,000-byte clip keeps 500,000), so the header and early
// frames survive and playback may go on.
void truncateToHalf(const fs::path& path) {
    fs::resize_file(path, fs::file_size(path) / 2);
}

void overwriteWithNoise(const fs::path& path) {
    // A fixed seed makes the noise the same on every run; the length matches the file, so only the
    // content is destroyed.
    std::mt19937 random(11);
    std::string noise(fs::file_size(path), '\0');
    std::generate(noise.begin(), noise.end(), [&] { return char(random()); });
    std::ofstream(path, std::ios::binary | std::ios::trunc) << noise;
}

void replaceWithEmptyFile(const fs::path& path) {
    // Opening with trunc alone cuts the file to zero bytes.
    std::ofstream(path, std::ios::binary | std::ios::trunc).flush();
}
} // namespace

// A video that is cut short, overwritten or emptied while it plays: the source plays on
// what it can still read or says once that it stopped, and nothing else reaches stderr.
TEST(FileFrameSourceDamage, VideoDamagedWhilePlayingSaysSoOnceAndNothingMore) {
    struct Case {
        const char* name;
        void (*damage)(const fs::path&);
        // How many frames are stepped before the damage: 38 of the clip's 40 frames puts it near
        // the end.
        int framesBefore;
        bool mustStop; // false: the intact part may go on playing
    };
    const Case cases[] = {
        {"truncated after one frame", truncateToHalf, 1, false},
        {"truncated near its end", truncateToHalf, 38, false},
        {"overwritten after one frame", overwriteWithNoise, 1, true},
        {"overwritten near its end", overwriteWithNoise, 38, true},
        {"emptied mid-play", replaceWithEmptyFile, 20, true},
    };
    // The process id in the name keeps parallel test runs from sharing one clip.
    const auto folder = fs::temp_directory_path() / ("orvalen-damage-" + std::to_string(getpid()));
    fs::create_directories(folder);
    long framesShown = 0;

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path serves every case; the writer below recreates it, since the previous case
        // left it damaged.
        const auto path = folder / "clip.avi";
        {
            // Noise compresses badly: the clip is far larger than what FFmpeg reads ahead,
            // so the damage is met while playing, not hidden behind a buffer.
            cv::VideoWriter writer(path.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30,
                                   cv::Size(320, 240));
            ASSERT_TRUE(writer.isOpened());
            cv::RNG random(5);
            cv::Mat picture(240, 320, CV_8UC3);
            for (int i = 0; i < 40; ++i) {
                random.fill(picture, cv::RNG::UNIFORM, 0, 256);
                writer.write(picture);
            }
        }
        auto source = FileFrameSource::make(path.string());
        ASSERT_EQ(source->kind(), FileFrameSource::Kind::video);
        for (int i = 0; i < c.framesBefore; ++i) {
            // Before the damage every step must deliver a frame.
            ASSERT_TRUE(source->step());
        }

        // Capture begins only after the undamaged steps, so only output caused by the damage is
        // counted.
        testing::internal::CaptureStderr();
        c.damage(path);
        int produced = 0;
        // 200 steps are far more than the clip's 40 frames; step returns a bool, so each delivered
        // frame adds 1.
        for (int i = 0; i < 200; ++i) {
            produced += source->step();
        }
        const auto lines = linesOf(testing::internal::GetCapturedStderr());
        framesShown += produced;

        // A second line would mean a repeated report or some other output, such as decoder noise.
        ASSERT_LE(lines.size(), 1u) << testing::PrintToString(lines);
        if (c.mustStop) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_LT(produced, 200);
        }
        if (!lines.empty()) {
            EXPECT_EQ(lines[0].rfind("Camera source clip.avi: ", 0), 0u) << lines[0];
            EXPECT_NE(lines[0].find("stopped delivering frames"), std::string::npos) << lines[0];
            // Once the report is written, stepping must keep failing.
            EXPECT_FALSE(source->step());
        }
    }
    fs::remove_all(folder);
    reliability::figures("damaged video", "%zu kinds of damage, %ld frames shown after the damage",
                         std::size(cases), framesShown);
}

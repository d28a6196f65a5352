/*
 * Tests `HostOptions`: command-line parsing and its one-line refusals, and `openSource` falling
 * back to the default clip or a synthetic pattern when a file or camera cannot be opened. It also
 * runs the host app as a child process through the shell, checking its exit status and output for
 * bad options and for `--window` without a display.
 */
#include "HostOptions.hpp"

#include <AVFoundation/FrameSources/FileFrameSource.hpp>
#include <AVFoundation/FrameSources/SyntheticFrameSource.hpp>
#include <AVFoundation/FrameSources/WebcamFrameSource.hpp>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// A fresh folder per test for the files it writes.
class HostOptionsTest : public testing::Test {
protected:
    // The folder name joins the process id and test name so runs and tests never share one;
    // leftovers are removed first.
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() /
                 ("orvalen-host-" + std::to_string(getpid()) + "-" + std::string(info->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string write(const std::string& name, const std::string& bytes) const {
        const auto path = (folder / name).string();
        // The temporary stream closes at the end of the statement, so the file is complete when
        // the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string writeImage(const std::string& name, int width, int height) const {
        const auto path = (folder / name).string();
        // `cv::Mat` takes rows then columns, so height comes first; the image is one solid colour.
        cv::imwrite(path, cv::Mat(height, width, CV_8UC3, cv::Scalar(80, 120, 160)));
        return path;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file as bytes.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path folder;
};

HostOptions withSource(const std::string& path) {
    HostOptions options;
    options.source = path;
    return options;
}

HostOptions withCamera(const std::string& path) {
    HostOptions options;
    options.camera = path;
    return options;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// `rfind(start, 0) == 0` is a prefix test.
std::size_t countLinesStartingWith(const std::string& text, const std::string& start) {
    const auto lines = linesOf(text);
    return std::size_t(std::count_if(lines.begin(), lines.end(),
                                     [&](const std::string& l) { return l.rfind(start, 0) == 0; }));
}
} // namespace

TEST(HostOptions, ParsesEveryOptionAndKeepsTheDefaultsOfTheOthers) {
    // No arguments gives the defaults.
    const auto defaults = HostOptions::parse({});
    const auto given = HostOptions::parse({"--seconds", "2.5", "--camera", "/dev/video3", "--source",
                                           "clip.avi", "--out", "shots", "--permission", "restricted",
                                           "--answer", "deny", "--window", "--stats"});
    // `--help` wins even with an unknown option after it.
    const auto help = HostOptions::parse({"--seconds", "3", "--help", "--bogus"});

    EXPECT_EQ(defaults.outcome, HostOptions::Outcome::run);
    EXPECT_EQ(defaults.options.seconds, std::nullopt);
    // Without `--seconds` the step limit is 20; with it, the limit equals the seconds given, 2.5
    // below.
    EXPECT_EQ(defaults.options.stepLimit(), 20.0);
    EXPECT_EQ(defaults.options.out, "out");
    EXPECT_EQ(defaults.options.permission, AVAuthorizationStatus::notDetermined);
    EXPECT_TRUE(defaults.options.allowCamera);
    EXPECT_FALSE(defaults.options.window);
    EXPECT_FALSE(defaults.options.stats);
    ASSERT_EQ(given.outcome, HostOptions::Outcome::run);
    EXPECT_EQ(given.options.seconds, 2.5);
    EXPECT_EQ(given.options.camera, "/dev/video3");
    EXPECT_EQ(given.options.source, "clip.avi");
    EXPECT_EQ(given.options.out, "shots");
    EXPECT_EQ(given.options.stepLimit(), 2.5);
    EXPECT_EQ(given.options.permission, AVAuthorizationStatus::restricted);
    // "--answer deny" clears `allowCamera`.
    EXPECT_FALSE(given.options.allowCamera);
    EXPECT_TRUE(given.options.window);
    EXPECT_TRUE(given.options.stats);
    for (const auto& [word, status] : {std::pair{"ask", AVAuthorizationStatus::notDetermined},
                                       {"granted", AVAuthorizationStatus::authorized},
                                       {"denied", AVAuthorizationStatus::denied},
                                       {"restricted", AVAuthorizationStatus::restricted}}) {
        EXPECT_EQ(HostOptions::parse({"--permission", word}).options.permission, status) << word;
    }
    EXPECT_TRUE(HostOptions::parse({"--answer", "allow"}).options.allowCamera);
    EXPECT_EQ(help.outcome, HostOptions::Outcome::help);
}

TEST(HostOptions, EveryBadSecondsValueAndUnknownOptionIsRefusedInOneLine) {
    struct Case {
        std::vector<std::string> arguments;
        const char* named; // the word the message quotes
    };
    // Refused values: empty, zero or negative, non-numeric, with a unit, nan and infinities, 1e400
    // and 1e-400, above 86400. Also refused: missing values, unknown or bare words, a wrongly
    // cased or space-padded word, and `--window` with a value.
    const Case refused[] = {
        {{"--seconds", ""}, ""},
        {{"--seconds", "0"}, "0"},
        {{"--seconds", "-1"}, "-1"},
        {{"--seconds", "abc"}, "abc"},
        {{"--seconds", "5s"}, "5s"},
        {{"--seconds", "nan"}, "nan"},
        {{"--seconds", "inf"}, "inf"},
        {{"--seconds", "-inf"}, "-inf"},
        {{"--seconds", "1e400"}, "1e400"},
        {{"--seconds", "86401"}, "86401"},
        {{"--seconds", "1e-400"}, "1e-400"},
        {{"--seconds"}, "--seconds"},
        {{"--source"}, "--source"},
        {{"--camera"}, "--camera"},
        {{"--out"}, "--out"},
        {{"--frobnicate"}, "--frobnicate"},
        {{"seconds", "5"}, "seconds"},
        {{"--permission"}, "--permission"},
        {{"--permission", "yes"}, "yes"},
        {{"--permission", "Granted"}, "Granted"},
        {{"--permission", ""}, ""},
        {{"--answer"}, "--answer"},
        {{"--answer", "maybe"}, "maybe"},
        {{"--answer", "allow "}, "allow "},
        {{"--window=1"}, "--window=1"},
    };
    for (const auto& c : refused) {
        const auto parsed = HostOptions::parse(c.arguments);

        EXPECT_EQ(parsed.outcome, HostOptions::Outcome::invalid) << c.named;
        // The problem quotes the offending word in double quotes and stays on one line.
        EXPECT_NE(parsed.problem.find(std::string("\"") + c.named + "\""), std::string::npos)
            << parsed.problem;
        EXPECT_EQ(parsed.problem.find('\n'), std::string::npos) << parsed.problem;
    }
    // The edges that pass: 1e-9 and 86400 are accepted while 1e-400 and 86401 are not.
    for (const char* accepted : {"1e-9", "0.5", "86400", "7"}) {
        EXPECT_EQ(HostOptions::parse({"--seconds", accepted}).outcome, HostOptions::Outcome::run) << accepted;
    }
}

TEST_F(HostOptionsTest, BadFilesAndCamerasSayWhyOnceAndFallBackToTheDefaultClip) {
    // A real PNG's bytes, cut in half below to make a truncated image.
    const std::string png = read(writeImage("whole.png", 64, 48));
    // A fixed seed makes the noise bytes the same on every run.
    std::mt19937 random(7);
    std::string noise(4096, '\0');
    std::generate(noise.begin(), noise.end(), [&] { return char(random()); });
    fs::create_directories(folder / "empty-folder");
    struct Case {
        const char* name;
        HostOptions options;
        const char* sourceSays; // on stderr, after "Camera source <name>: "
    };
    const Case cases[] = {
        {"missing file", withSource((folder / "missing.png").string()), "there is no such file"},
        {"empty file", withSource(write("empty.png", "")), "neither a readable image nor a readable video"},
        {"truncated image", withSource(write("truncated.png", png.substr(0, png.size() / 2))),
         "neither a readable image nor a readable video"},
        {"random bytes", withSource(write("noise.avi", noise)),
         "neither a readable image nor a readable video"},
        {"folder without images", withSource((folder / "empty-folder").string()), "holds no readable image"},
        {"missing camera", withCamera((folder / "video7").string()), "there is no camera device"},
        {"file as camera", withCamera(write("not-a-camera", "x")), "cannot be opened"},
        {"device that is no camera", withCamera("/dev/null"), "cannot be opened"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fallback message names the camera when one was given, otherwise the source.
        const std::string asked = c.options.camera.empty() ? c.options.source : c.options.camera;
        std::vector<std::string> said;
        testing::internal::CaptureStderr();

        // Each case must fall back to the `FileFrameSource` of the default clip.
        auto source = c.options.openSource(DEFAULT_CLIP_PATH, said);
        const std::string errors = testing::internal::GetCapturedStderr();

        auto clip = std::dynamic_pointer_cast<FileFrameSource>(source);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->path(), DEFAULT_CLIP_PATH);
        // Two lines: the failure with its fallback, then the clip being shown.
        ASSERT_EQ(said.size(), 2u);
        EXPECT_NE(said[0].find(asked + "; falling back to the default clip."), std::string::npos) << said[0];
        EXPECT_EQ(said[1], std::string("Showing the default clip ") + DEFAULT_CLIP_PATH + ".");
        // The reason goes to stderr exactly once.
        EXPECT_EQ(countLinesStartingWith(errors, "Camera source "), 1u) << errors;
        EXPECT_NE(errors.find(c.sourceSays), std::string::npos) << errors;
    }
}

TEST_F(HostOptionsTest, ReadableAndExtremeShapedFilesAreShown) {
    // A normal photo plus two extreme shapes, 2560x1 and 1x4000.
    const std::string cases[] = {writeImage("photo.png", 64, 48), writeImage("sliver.png", 2560, 1),
                                 writeImage("needle.png", 1, 4000)};
    for (const auto& path : cases) {
        SCOPED_TRACE(path);
        HostOptions options;
        options.source = path;
        std::vector<std::string> said;

        auto source = options.openSource(DEFAULT_CLIP_PATH, said);

        // The first step succeeds and the source is announced with one line.
        EXPECT_TRUE(source->step());
        EXPECT_EQ(said, std::vector<std::string>{"Showing " + path + "."});
    }
}

TEST_F(HostOptionsTest, WithoutADefaultClipAPatternIsShown) {
    HostOptions options;
    options.source = (folder / "missing.png").string();
    std::vector<std::string> said;
    testing::internal::CaptureStderr();

    // The default clip path does not exist either, so the pattern is used.
    auto source = options.openSource((folder / "no-clip.avi").string(), said);
    // Stderr is captured only to keep the output quiet.
    testing::internal::GetCapturedStderr();

    EXPECT_TRUE(std::dynamic_pointer_cast<SyntheticFrameSource>(source));
    ASSERT_EQ(said.size(), 2u);
    EXPECT_NE(said[1].find("showing a synthetic moving pattern instead"), std::string::npos);
}

namespace {
struct HostRun {
    int status = -1; // the exit status, or -1 when the host did not exit by itself
    std::string out, err;
};

// Runs the host as its own process, its output into files.
HostRun runHost(const fs::path& folder, const std::vector<std::string>& arguments,
                const std::string& prefix = "") {
    // Wraps a word in single quotes for the shell, with each quote written as '\'': it's becomes
    // 'it'\''s'.
    auto quoted = [](const std::string& word) {
        std::string q = "'";
        for (char ch : word) {
            q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        }
        return q + "'";
    };
    std::string command = prefix + quoted(HOST_APP_PATH);
    for (const auto& argument : arguments) {
        command += " " + quoted(argument);
    }
    const auto out = folder / "stdout.txt", err = folder / "stderr.txt";
    // Stdin from /dev/null so the host never waits for input.
    command += " >" + quoted(out.string()) + " 2>" + quoted(err.string()) + " </dev/null";
    const int raw = std::system(command.c_str());
    HostRun run;
    // -1 when `system` failed or the child did not exit normally, e.g. on a signal.
    run.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream outFile(out), errFile(err);
    run.out.assign(std::istreambuf_iterator<char>(outFile), {});
    run.err.assign(std::istreambuf_iterator<char>(errFile), {});
    return run;
}

} // namespace

TEST_F(HostOptionsTest, HostRefusesBadOptionsWithOneLineAndItsUsage) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--seconds", "-3"}, {"--seconds", "nan"}, {"--seconds"}, {"--bogus"}}) {
        SCOPED_TRACE(arguments.back());

        const HostRun run = runHost(folder, arguments);

        EXPECT_EQ(run.status, HostOptions::invalidExitStatus);
        EXPECT_TRUE(run.out.empty()) << run.out;
        const auto lines = linesOf(run.err);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_NE(lines[0].find("\"" + arguments.back() + "\""), std::string::npos) << run.err;
        // The second line starts with the usage text.
        EXPECT_EQ(lines[1].rfind("usage: ", 0), 0u) << run.err;
    }
}

TEST_F(HostOptionsTest, HostWindowWithoutADisplaySaysSoInOneLine) {
    // `env -u` removes the display variables for the child only.
    const HostRun run = runHost(folder, {"--window", "--out", (folder / "out").string()},
                                "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ");

    EXPECT_EQ(run.status, HostOptions::invalidExitStatus);
    EXPECT_TRUE(run.out.empty()) << run.out;
    const auto lines = linesOf(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind("--window needs a display: ", 0), 0u) << run.err;
    // The check fails before anything is written, so the output folder is never created.
    EXPECT_FALSE(fs::exists(folder / "out"));
}

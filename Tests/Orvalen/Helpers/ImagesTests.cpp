/*
 * Checks the icon accessors of Images, driven by a table that gives each icon's asset name and its
 * size in points. Every icon must be a bitmap from the component's bundle at scale 3. Two reads
 * must return the same shared_ptr object, so the icon is looked up once and cached. The first two
 * tests share the test process's cache. The last test runs in a fresh process, so the bundle path
 * it overrides is in place before any icon is read.
 */
#include "Orvalen/Support/FreshProcess.hpp"

#include "Orvalen/Helpers/Images.hpp"

#include <Foundation/Bundle.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// member only labels a failing expectation, asset is the resource's base name, and points is the
// side of the square icon.
struct Icon {
    const char* member;
    const std::shared_ptr<UIImage>& (*image)();
    const char* asset;
    CGFloat points; // width and height
};

// Every icon, in declaration order, with the size it is drawn at.
const Icon kIcons[] = {
    {"cameraIcon", &Images::cameraIcon, "camera_icon", 200},
    {"checkIcon", &Images::checkIcon, "check_icon", 30},
    {"iconArrowLeft", &Images::iconArrowLeft, "ic_arrow_left", 24},
    {"flipCamera", &Images::flipCamera, "ic_camera_flip", 32},
    {"iconClose", &Images::iconClose, "ic_close", 24},
    {"iconDone", &Images::iconDone, "ic_done", 24},
    {"iconFace", &Images::iconFace, "ic_face", 60},
    {"retryIcon", &Images::retryIcon, "retry_icon", 30},
};

} // namespace

TEST(Images, EveryIconIsABitmapFromTheComponentsBundleAtTheScreensScale) {
    for (const Icon& icon : kIcons) {
        const auto& image = icon.image();

        ASSERT_NE(image, nullptr) << icon.member;
        EXPECT_NE(image->cgImage(), nullptr) << icon.member;
        // Size is given in points, so at scale 3 a 30-point icon is 90 pixels wide.
        EXPECT_EQ(image->scale(), 3) << icon.member;
        EXPECT_EQ(image->size(), (CGSize{icon.points, icon.points})) << icon.member;
    }
}

TEST(Images, EachIconIsLookedUpOnceAndReadsGiveTheSameObject) {
    for (const Icon& icon : kIcons) {
        const auto& first = icon.image();

        const auto& second = icon.image();

        EXPECT_EQ(first, second) << icon.member;
        EXPECT_EQ(&first, &second) << icon.member;
    }
}

TEST(Images, AnIconMissingFromTheBundleIsNoneOnEveryRead) {
    inFreshProcess([] {
        // The component's bundle without "retry_icon".
        fs::path dir =
            fs::path(testing::TempDir()) / ("orvalen-partial-" + std::to_string(getpid())) / "Orvalen.bundle";
        fs::create_directories(dir);
        for (const auto& entry : fs::directory_iterator(ORVALEN_BUNDLE_DIR)) {
            // rfind with position 0 tests for a prefix, so every file whose name starts with
            // "retry_icon" is left out, including its @2x and @3x variants.
            if (entry.path().filename().string().rfind("retry_icon", 0) != 0) {
                fs::copy(entry.path(), dir / entry.path().filename());
            }
        }
        Bundle::setLibraryBundlePath("Orvalen.bundle", dir.string());

        const auto& first = Images::retryIcon();
        const auto& second = Images::retryIcon();

        EXPECT_EQ(first, nullptr);
        EXPECT_EQ(second, nullptr);
        EXPECT_NE(Images::checkIcon(), nullptr);
        // Removes the pid directory, the bundle with it, so the temporary copy does not outlive
        // the test.
        fs::remove_all(dir.parent_path());
    });
}

/*
 * Checks where face detection files are looked up. A directory set by the host wins. Setting an
 * empty path falls back to the FaceDetection folder of the build tree bundle, and that folder must
 * hold both models and both cascade files.
 */
#include <FaceDetection/BlazeFace/FaceDetectorResources.hpp>
#include <gtest/gtest.h>

#include <filesystem>

TEST(FaceDetectorResources, HostDirectoryComesFirstThenTheBuildTreeBundle) {
    const std::filesystem::path hostChoice = "/nowhere/FaceDetection";

    FaceDetectorResources::setDirectory(hostChoice);
    auto chosen = FaceDetectorResources::directory();
    // An empty path clears the host's choice, which also leaves later tests with the bundle
    // directory.
    FaceDetectorResources::setDirectory({});
    auto fallback = FaceDetectorResources::directory();

    EXPECT_EQ(chosen, hostChoice);
    EXPECT_EQ(fallback, std::filesystem::path(ORVALEN_BUNDLE_DIR) / "FaceDetection");
    for (auto mode : {FaceDetectorPerformanceMode::fast, FaceDetectorPerformanceMode::accurate}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(fallback / FaceDetectorResources::modelFileName(mode)));
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(fallback / FaceDetectorResources::eyeCascadeFileName));
    EXPECT_TRUE(std::filesystem::is_regular_file(fallback / FaceDetectorResources::smileCascadeFileName));
}

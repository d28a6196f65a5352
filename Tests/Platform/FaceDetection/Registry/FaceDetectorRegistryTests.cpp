/*
 * Tests how FaceDetector::faceDetector hands out detectors through the shared registry. There is
 * one detector per distinct option values, built once even under concurrent lookups. Detectors are
 * forgotten on reset and made as BlazeFace detectors when no factory is set. The fixture swaps in
 * a factory that builds silent detectors and counts its calls, and detectorsBuilt from the test
 * interface is compared against that count.
 */
#include "Support/TestClock.hpp"

#include <FaceDetection/BlazeFace/BlazeFaceDetector.hpp>
#include <FaceDetection/Registry/FaceDetectorRegistry.hpp>
#include <FaceDetection/Testing/FaceDetectorRegistryTestApi.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A detector that never answers; enough to tell detectors apart.
class SilentDetector final : public FaceDetector {
public:
    explicit SilentDetector(const FaceDetectorOptions& options) : FaceDetector(options) {}
    // process ignores the image and never calls its completion.
    void process(std::shared_ptr<VisionImage>, FaceDetectionCallback) override {}
};

class FaceDetectorRegistryTest : public testing::Test {
protected:
    void SetUp() override {
        // The lambda captures this to count calls; TearDown clears the factory because a later
        // lookup would otherwise reach a fixture that no longer exists.
        FaceDetectorRegistryTestApi::setFactory([this](const FaceDetectorOptions& options) {
            ++factoryCalls;
            return std::make_shared<SilentDetector>(options);
        });
    }
    void TearDown() override { FaceDetectorRegistryTestApi::setFactory(nullptr); }

    // Atomic because one test looks detectors up from eight threads at once.
    std::atomic<int> factoryCalls{0};
};

FaceDetectorOptions accurateWithClassification() {
    FaceDetectorOptions options;
    options.setPerformanceMode(FaceDetectorPerformanceMode::accurate);
    options.setClassificationMode(FaceDetectorClassificationMode::all);
    return options;
}

} // namespace

TEST_F(FaceDetectorRegistryTest, EqualOptionValuesGiveTheSameDetectorBuiltOnce) {
    FaceDetectorOptions a = accurateWithClassification();
    // Equal values held in separate objects must share one entry; the default options make a
    // second.
    FaceDetectorOptions b = accurateWithClassification(); // another object, same values
    FaceDetectorOptions other;

    auto first = FaceDetector::faceDetector(a);
    auto second = FaceDetector::faceDetector(b);
    auto third = FaceDetector::faceDetector(other);

    EXPECT_EQ(first, second);
    EXPECT_NE(first, third);
    EXPECT_EQ(first->options(), a);
    EXPECT_EQ(FaceDetectorRegistryTestApi::detectorsBuilt(a), 1u);
    EXPECT_EQ(FaceDetectorRegistryTestApi::detectorsBuilt(other), 1u);
    EXPECT_EQ(FaceDetectorRegistryTestApi::detectorsBuilt(), 2u);
    EXPECT_EQ(factoryCalls, 2);
}

TEST_F(FaceDetectorRegistryTest, ResetForgetsDetectorsAndCounts) {
    auto before = FaceDetector::faceDetector(FaceDetectorOptions());

    // Reset drops the built detectors and zeroes every count, so the next lookup with the same
    // options builds a new detector.
    FaceDetectorRegistry::shared().reset();
    std::size_t countAfterReset = FaceDetectorRegistryTestApi::detectorsBuilt();
    auto after = FaceDetector::faceDetector(FaceDetectorOptions());

    EXPECT_EQ(countAfterReset, 0u);
    EXPECT_NE(before, after);
    EXPECT_EQ(FaceDetectorRegistryTestApi::detectorsBuilt(FaceDetectorOptions()), 1u);
}

TEST_F(FaceDetectorRegistryTest, LookupsFromManyThreadsShareOneDetector) {
    std::vector<std::shared_ptr<FaceDetector>> seen(8);
    std::vector<std::thread> threads;

    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] {
            // Eight threads each look up the same options 100 times; the factory must run only
            // once, and every thread must end with the same pointer.
            for (int n = 0; n < 100; ++n) {
                seen[i] = FaceDetector::faceDetector(accurateWithClassification());
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }

    EXPECT_EQ(factoryCalls, 1);
    for (const auto& detector : seen) {
        EXPECT_EQ(detector, seen.front());
    }
}

// With the factory cleared, the registry builds its own BlazeFaceDetector and the counting factory
// is never called.
TEST_F(FaceDetectorRegistryTest, WithoutAFactoryTheRegistryMakesBlazeFaceDetectors) {
    FaceDetectorRegistryTestApi::setFactory(nullptr);

    auto detector = FaceDetector::faceDetector(accurateWithClassification());

    EXPECT_NE(std::dynamic_pointer_cast<BlazeFaceDetector>(detector), nullptr);
    EXPECT_EQ(factoryCalls, 0);
}

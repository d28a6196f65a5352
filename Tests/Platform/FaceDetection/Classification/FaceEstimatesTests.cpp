/*
 * Checks that a face's estimates come from the work passed to the constructor, run at most once
 * however many threads read them. Once that work has run or failed, it is released.
 */
#include <FaceDetection/Classification/FaceEstimates.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using detail::FaceEstimates;

TEST(FaceEstimates, WorksThemOutOnceForReadersOnSeveralThreadsAndThenLetsTheWorkGo) {
    std::atomic<int> runs{0};
    auto kept = std::make_shared<int>(0); // stands for the face's grey copy
    std::weak_ptr<int> keptWeakly = kept;
    // The closure takes over the only strong reference to kept, so keptWeakly expires exactly when
    // the estimates let the closure go.
    FaceEstimates estimates([&runs, kept = std::move(kept)] {
        ++runs;
        return std::optional<FaceEstimates::Values>(FaceEstimates::Values{0.25, 0.5, 0.75});
    });
    // Read before any values() call, showing the work is neither run nor dropped at construction.
    const bool keptBeforeRead = !keptWeakly.expired();
    std::vector<std::optional<FaceEstimates::Values>> seen(4);

    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        readers.emplace_back([&, i] { seen[i] = estimates.values(); });
    }
    for (std::thread& reader : readers) {
        reader.join();
    }

    EXPECT_TRUE(keptBeforeRead);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(keptWeakly.expired());
    for (const auto& values : seen) {
        ASSERT_TRUE(values);
        EXPECT_EQ(values->smiling, 0.25);
        EXPECT_EQ(values->leftEyeOpen, 0.5);
        EXPECT_EQ(values->rightEyeOpen, 0.75);
    }
}

TEST(FaceEstimates, WorkThatFailsGivesNoEstimatesAndIsNotTriedAgain) {
    int runs = 0;
    // The thrown error does not leave values(); both reads give no value, and the work is not run
    // again.
    FaceEstimates estimates([&runs]() -> std::optional<FaceEstimates::Values> {
        ++runs;
        throw std::runtime_error("cascade failed");
    });

    const bool first = estimates.values().has_value();
    const bool second = estimates.values().has_value();

    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(runs, 1);
}

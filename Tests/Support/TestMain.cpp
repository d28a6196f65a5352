#include "Support/TestClock.hpp"

#include <Dispatch/RunLoop.hpp>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

namespace {
// Every test starts with an empty main run loop on a fresh manual clock at time 0.
class RunLoopReset : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { TestClock::install(); }
    void OnTestEnd(const testing::TestInfo&) override { RunLoopTestApi::reset(); }
};
} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // OpenCV runs on the calling thread, as the face detector runs it: the thread pool's
    // threads synchronise in ways the thread sanitizer cannot see.
    cv::setNumThreads(0);
    testing::UnitTest::GetInstance()->listeners().Append(new RunLoopReset);
    return RUN_ALL_TESTS();
}

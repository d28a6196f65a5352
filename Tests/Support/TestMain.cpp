#include "Support/TestClock.hpp"

#include <Dispatch/RunLoop.hpp>
#include <gtest/gtest.h>

namespace {
// Every test starts with an empty main run loop on a fresh manual clock at time 0.
class RunLoopReset : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { TestClock::install(); }
    void OnTestEnd(const testing::TestInfo&) override { RunLoop::main().reset(); }
};
} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new RunLoopReset);
    return RUN_ALL_TESTS();
}

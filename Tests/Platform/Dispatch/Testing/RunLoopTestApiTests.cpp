/*
 * Checks RunLoopTestApi's manual clock. advance fires timers in due order, including timers
 * scheduled by earlier timers during the same advance, and stops at its target. Installing a clock
 * again drops queued blocks and timers and restarts time at zero.
 */
#include <Dispatch/RunLoop.hpp>
#include <Dispatch/Testing/RunLoopTestApi.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(RunLoopTestApi, AdvanceFiresTimersScheduledOnTheWayAtTheirOwnTime) {
    RunLoopTestApi::installManualClock();
    std::vector<std::string> fired;
    RunLoop::main().schedule(0.25, [&] {
        fired.push_back("delay@" + std::to_string(RunLoop::main().now()));
        // Due at 0.25 + 0.5 = 0.75, inside the advance to 1.0; the 2.0 timer, due at 2.25, stays
        // pending.
        RunLoop::main().schedule(0.5,
                                 [&] { fired.push_back("end@" + std::to_string(RunLoop::main().now())); });
        RunLoop::main().schedule(2.0, [&] { fired.push_back("late"); });
    });

    RunLoopTestApi::advance(1.0);

    EXPECT_EQ(fired, (std::vector<std::string>{"delay@0.250000", "end@0.750000"}));
    EXPECT_DOUBLE_EQ(RunLoop::main().now(), 1.0);
    EXPECT_EQ(RunLoop::main().pendingTimers(), 1u);
}

TEST(RunLoopTestApi, InstallingAManualClockEmptiesTheLoopAndStartsAtZero) {
    RunLoopTestApi::installManualClock();
    RunLoopTestApi::advance(3.0);
    bool ran = false;
    RunLoop::main().post([&] { ran = true; });
    RunLoop::main().schedule(1.0, [&] { ran = true; });

    // The new clock drops the post and the timer, so advancing 5.0 past the timer's 1.0 runs
    // nothing.
    auto clock = RunLoopTestApi::installManualClock();
    RunLoopTestApi::advance(5.0);

    EXPECT_FALSE(ran);
    EXPECT_EQ(RunLoopTestApi::manualClock(), clock);
    EXPECT_DOUBLE_EQ(clock->now(), 5.0);
}

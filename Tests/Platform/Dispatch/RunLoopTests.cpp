/*
 * Checks the main run loop. Main-queue async never runs a block inline. One runOnce turn runs only
 * the blocks queued before it began, whether they came through the dispatch main queue or the main
 * NSOperationQueue. Timers fire in due order as the manual clock advances and can be cancelled,
 * blocks from other threads run on the main thread, and waitForWork wakes for a posted block
 * without running it.
 */
#include "Support/TestClock.hpp"

#include <Dispatch/Dispatch.hpp>
#include <Foundation/NSOperationQueue.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

TEST(RunLoop, MainQueueNeverRunsABlockInsideTheCall) {
    bool ran = false;

    DispatchQueue::main()->async([&] { ran = true; });

    EXPECT_FALSE(ran);
    pumpMainLoop();
    EXPECT_TRUE(ran);
}

TEST(RunLoop, OneTurnRunsOnlyWhatWasQueuedBeforeIt) {
    std::vector<int> order;
    DispatchQueue::main()->async([&] {
        order.push_back(1);
        // Queued during the first turn, so it waits for the second.
        DispatchQueue::main()->async([&] { order.push_back(3); });
    });
    NSOperationQueue::mainQueue().addOperationWithBlock([&] { order.push_back(2); });

    RunLoop::main().runOnce();

    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    RunLoop::main().runOnce();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(RunLoop, TimersFireInDueOrderWhenTheManualClockReachesThem) {
    std::vector<std::string> fired;
    // The timers are scheduled out of order; advancing to 0.4 fires only the 0.2 timer, and now()
    // inside it reads its due time rather than 0.4.
    RunLoop::main().schedule(0.5, [&] { fired.push_back("b@" + std::to_string(RunLoop::main().now())); });
    RunLoop::main().schedule(0.2, [&] { fired.push_back("a@" + std::to_string(RunLoop::main().now())); });
    auto cancelled = RunLoop::main().schedule(0.3, [&] { fired.push_back("never"); });
    RunLoop::main().cancel(cancelled);

    advanceClock(0.4);
    auto afterFirst = fired;
    advanceClock(0.1);

    EXPECT_EQ(afterFirst, (std::vector<std::string>{"a@0.200000"}));
    EXPECT_EQ(fired, (std::vector<std::string>{"a@0.200000", "b@0.500000"}));
    EXPECT_DOUBLE_EQ(RunLoop::main().now(), 0.5);
}

TEST(RunLoop, BlocksPostedFromOtherThreadsRunOnTheMainThread) {
    std::atomic<bool> onMain{false};
    bool done = false;

    std::thread worker([&] {
        DispatchQueue::main()->async([&] {
            onMain = RunLoop::isMainThread();
            done = true;
        });
    });
    worker.join();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return done; }));

    EXPECT_TRUE(onMain);
}

TEST(RunLoop, WaitingForWorkWakesForAQueuedBlockAndRunsNothing) {
    bool ran = false;
    // With nothing queued, a zero wait returns false at once.
    const bool idle = RunLoop::main().waitForWork(0);
    std::thread worker([&] { DispatchQueue::main()->async([&] { ran = true; }); });

    const bool woken = RunLoop::main().waitForWork(60);
    worker.join();

    EXPECT_FALSE(idle);
    EXPECT_TRUE(woken);
    EXPECT_FALSE(ran);
    // runUntilIdle returns the number of blocks it ran: just the one the worker posted.
    EXPECT_EQ(RunLoop::main().runUntilIdle(), 1u);
    EXPECT_TRUE(ran);
}

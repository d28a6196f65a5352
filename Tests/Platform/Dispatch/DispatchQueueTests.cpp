/*
 * Checks DispatchQueue. A serial queue runs async blocks in submission order on a thread that
 * reports the queue's label, and a queued block holds its captures until it has run. Blocks still
 * waiting run when the last reference goes, and dropping the last reference from inside the
 * queue's own block does not hang. sync runs the block on the queue before it returns.
 */
#include "Support/TestClock.hpp"

#include <Dispatch/Dispatch.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

TEST(DispatchQueue, SerialQueueRunsBlocksInOrderOnItsOwnThread) {
    auto queue = DispatchQueue::make("videoQueue", DispatchQoS::unspecified);
    std::vector<int> order;
    std::vector<std::string> labels;
    std::mutex mutex;

    for (int i = 0; i < 50; ++i) {
        queue->async([&, i] {
            // The vectors are filled on the queue's thread and read here only after waitUntilIdle.
            std::lock_guard lock(mutex);
            order.push_back(i);
            labels.push_back(DispatchQueue::currentLabel());
        });
    }
    queue->waitUntilIdle();

    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(order[i], i);
        EXPECT_EQ(labels[i], "videoQueue");
    }
    EXPECT_EQ(queue->qos(), DispatchQoS::unspecified);
    // Outside any block, the test thread reports the main queue's label.
    EXPECT_EQ(DispatchQueue::currentLabel(), DispatchQueue::main()->label());
}

TEST(DispatchQueue, BlockKeepsItsCapturesUntilItHasRunThenReleasesThem) {
    auto queue = DispatchQueue::make("Capture Session Queue", DispatchQoS::userInteractive);
    auto captured = std::make_shared<int>(7);
    std::weak_ptr<int> weak = captured;
    std::atomic<bool> release{false};
    // This block spins until it is released, so the next block cannot run while the test checks
    // its capture.
    queue->async([&release] {
        while (!release) {
            std::this_thread::yield();
        }
    });

    queue->async([captured] { (void)*captured; });
    // Now only the queued block holds the int: it must stay alive until the block runs, then be
    // freed.
    captured.reset();
    bool aliveWhileWaiting = !weak.expired();
    release = true;
    queue->waitUntilIdle();

    EXPECT_TRUE(aliveWhileWaiting);
    EXPECT_TRUE(weak.expired());
}

TEST(DispatchQueue, DroppingTheLastReferenceStillRunsWaitingBlocks) {
    std::atomic<int> ran{0};
    {
        auto queue = DispatchQueue::make("short-lived");
        for (int i = 0; i < 10; ++i) {
            queue->async([&] { ++ran; });
        }
    }

    // The count is read right after the queue's only reference went, so all 10 blocks must have
    // run by then.
    EXPECT_EQ(ran.load(), 10);
}

TEST(DispatchQueue, QueueReleasedFromInsideItsOwnBlockDoesNotDeadlock) {
    auto queue = DispatchQueue::make("self-releasing");
    std::atomic<bool> done{false};
    auto holder = std::make_shared<std::shared_ptr<DispatchQueue>>(queue);
    queue.reset();

    (*holder)->async([holder, &done]() mutable {
        // After holder.reset below, the block's capture is the only owner, so the queue is
        // released on its own thread.
        holder->reset(); // last reference to the queue goes here
        done = true;
    });
    holder.reset();
    while (!done) {
        std::this_thread::yield();
    }

    SUCCEED();
}

TEST(DispatchQueue, SyncRunsOnTheQueueAndWaits) {
    auto queue = DispatchQueue::make("sync");
    std::string label;

    queue->sync([&] { label = DispatchQueue::currentLabel(); });

    EXPECT_EQ(label, "sync");
}

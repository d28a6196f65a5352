#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

// The main operation queue. Its operations run later, on the main thread, in the same
// FIFO as the main dispatch queue; never inside the call that adds them.
class NSOperationQueue {
public:
    static NSOperationQueue& mainQueue();

    void addOperationWithBlock(std::function<void()> block);
    // Operations added and not yet run.
    std::size_t operationCount() const { return pending_.load(); }

private:
    NSOperationQueue() = default;
    std::atomic<std::size_t> pending_{0};
};

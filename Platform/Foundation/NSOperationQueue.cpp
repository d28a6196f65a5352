/*
 * Posts each block to the main run loop, counting it as pending from the add until just before it
 * runs.
 */
#include <Dispatch/RunLoop.hpp>
#include <Foundation/NSOperationQueue.hpp>

NSOperationQueue& NSOperationQueue::mainQueue() {
    static NSOperationQueue queue;
    return queue;
}

void NSOperationQueue::addOperationWithBlock(std::function<void()> block) {
    pending_.fetch_add(1);
    RunLoop::main().post([this, block = std::move(block)] {
        pending_.fetch_sub(1);
        block();
    });
}

/*
 * Serial dispatch queues, each with one worker thread that drains a shared State under its mutex;
 * the main queue has no State and forwards everything to the main run loop. The State is held by
 * both the queue and its thread, so a detached thread can finish after the queue object is gone.
 * `changed` carries all waits on a queue: the worker sleeps on it for new blocks and
 * `waitUntilIdle` sleeps on it for the end of each block. `sync` waits on a condition variable of
 * its own that the submitted block signals.
 */
#include <Dispatch/DispatchQueue.hpp>
#include <Dispatch/RunLoop.hpp>

#include <cassert>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

// Shared between the queue and its worker thread; `running` stays true from the moment a block is
// popped until its captures have been released.
struct DispatchQueue::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Block> blocks;
    bool running = false;
    bool closing = false;
    std::thread thread;
    std::thread::id threadId;
    std::weak_ptr<DispatchQueue> owner;
};

namespace {
// Set once at the start of each worker thread; it is weak, so the thread does not keep its own
// queue alive.
thread_local std::weak_ptr<DispatchQueue> currentQueue;

// Returns only once `closing` is set and the deque is empty, so blocks still queued when the queue
// dies still run.
void workerLoop(std::shared_ptr<DispatchQueue::State> state) {
    for (;;) {
        DispatchQueue::Block block;
        {
            std::unique_lock lock(state->mutex);
            state->changed.wait(lock, [&] { return !state->blocks.empty() || state->closing; });
            if (state->blocks.empty()) {
                return; // closing and drained
            }
            block = std::move(state->blocks.front());
            state->blocks.pop_front();
            // Set under the same lock as the pop, so `isIdle` and `waitUntilIdle` never see an
            // empty deque while a block is actually in flight.
            state->running = true;
        }
        block();
        block = nullptr; // release the captures before reporting idle
        {
            std::lock_guard lock(state->mutex);
            state->running = false;
        }
        // Wakes `waitUntilIdle` callers, which re-check `blocks.empty() && !running`.
        state->changed.notify_all();
    }
}
} // namespace

DispatchQueue::DispatchQueue(std::string label, DispatchQoS qos, DispatchAutoreleaseFrequency frequency,
                             bool isMain)
    : label_(std::move(label)), qos_(qos), autoreleaseFrequency_(frequency), isMain_(isMain) {}

std::shared_ptr<DispatchQueue> DispatchQueue::make(std::string label, DispatchQoS qos,
                                                   DispatchQueueAttributes attributes,
                                                   DispatchAutoreleaseFrequency autoreleaseFrequency,
                                                   std::shared_ptr<DispatchQueue> target) {
    if (attributes.concurrent) {
        throw std::invalid_argument("concurrent dispatch queues are not supported");
    }
    (void)target; // every queue here runs on a thread of its own
    auto queue =
        std::shared_ptr<DispatchQueue>(new DispatchQueue(std::move(label), qos, autoreleaseFrequency, false));
    auto state = std::make_shared<State>();
    // Weak, so the State does not keep its queue alive.
    state->owner = queue;
    queue->state_ = state;
    std::weak_ptr<DispatchQueue> weakQueue = queue;
    // The lambda holds its own reference to the State, which keeps the mutex and deque valid after
    // a detach.
    state->thread = std::thread([state, weakQueue] {
        currentQueue = weakQueue;
        workerLoop(state);
    });
    state->threadId = state->thread.get_id();
    return queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::main() {
    // The main queue is built without a State; the destructor's early return and the `isMain_`
    // branches rely on that.
    static std::shared_ptr<DispatchQueue> queue(new DispatchQueue(
        "main-thread", DispatchQoS::userInteractive, DispatchAutoreleaseFrequency::inherit, true));
    return queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::current() {
    if (RunLoop::isMainThread()) {
        return main();
    }
    return currentQueue.lock();
}

std::string DispatchQueue::currentLabel() {
    if (RunLoop::isMainThread()) {
        return main()->label();
    }
    auto queue = currentQueue.lock();
    return queue ? queue->label() : std::string();
}

DispatchQueue::~DispatchQueue() {
    if (!state_) {
        return;
    }
    {
        std::lock_guard lock(state_->mutex);
        state_->closing = true;
    }
    state_->changed.notify_all();
    // Joining from the worker thread itself would wait for this very thread and never return.
    if (std::this_thread::get_id() == state_->threadId) {
        // The last reference went inside one of our own blocks: the thread finishes
        // the remaining blocks and ends by itself.
        state_->thread.detach();
    } else {
        // Waits until the worker has drained every remaining block and left its loop.
        state_->thread.join();
    }
}

void DispatchQueue::async(Block block) {
    if (isMain_) {
        RunLoop::main().post(std::move(block));
        return;
    }
    // Once the block is queued it may run and drop the last reference to this queue
    // before we return, so nothing after the push may touch `this`.
    auto state = state_;
    {
        std::lock_guard lock(state->mutex);
        state->blocks.push_back(std::move(block));
    }
    state->changed.notify_all();
}

void DispatchQueue::asyncAfter(double delay, Block block) {
    // The block waits for the main loop to fire the timer and, for a serial queue, is then queued
    // behind whatever was submitted by that moment; nothing happens until the main loop is pumped.
    if (isMain_) {
        RunLoop::main().schedule(delay, std::move(block));
        return;
    }
    // The delay is measured on the process clock, which the main run loop owns.
    auto self = shared_from_this();
    RunLoop::main().schedule(delay,
                             [self, block = std::move(block)]() mutable { self->async(std::move(block)); });
}

void DispatchQueue::sync(const Block& block) {
    if (isMain_) {
        // Runs inline on the main thread; posting and waiting there would block the only thread
        // that could run it.
        if (RunLoop::isMainThread()) {
            block();
            return;
        }
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
        // Capturing the locals by reference holds because this thread does not return until `done`
        // is set.
        RunLoop::main().post([&] {
            block();
            std::lock_guard lock(mutex);
            done = true;
            cv.notify_all();
        });
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return done; });
        return;
    }
    assert(!isCurrent() && "sync onto the current serial queue deadlocks");
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    async([&] {
        block();
        std::lock_guard lock(mutex);
        done = true;
        cv.notify_all();
    });
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return done; });
}

void DispatchQueue::waitUntilIdle() {
    if (isMain_) {
        assert(RunLoop::isMainThread());
        RunLoop::main().runUntilIdle();
        return;
    }
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return state_->blocks.empty() && !state_->running; });
}

bool DispatchQueue::isIdle() const {
    if (isMain_) {
        // Counts only posted blocks; pending timers do not make the main queue busy.
        return RunLoop::main().pendingBlocks() == 0;
    }
    std::lock_guard lock(state_->mutex);
    return state_->blocks.empty() && !state_->running;
}

bool DispatchQueue::isCurrent() const {
    if (isMain_) {
        return RunLoop::isMainThread();
    }
    return std::this_thread::get_id() == state_->threadId;
}

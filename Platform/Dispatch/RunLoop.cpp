/*
 * The main run loop keeps a FIFO of blocks and a map of timers keyed by (due time, id), all
 * guarded by one mutex, with `timerDue_` mapping each id back to its due time so `cancel` can find
 * the entry. Every run method releases the lock before calling a block, so a block may post,
 * schedule or cancel freely. Times come from the installed clock, while `runUntil` and
 * `waitForWork` time out in real steady time. The process has a single instance, from `main()`.
 */
#include <Dispatch/RunLoop.hpp>

#include <algorithm>

#include <cassert>
#include <chrono>
#include <limits>
#include <thread>

namespace {
// Static initialisation runs on the process's main thread, before main().
const std::thread::id mainThreadId = std::this_thread::get_id();
} // namespace

RunLoop& RunLoop::main() {
    static RunLoop loop;
    return loop;
}

bool RunLoop::isMainThread() {
    return std::this_thread::get_id() == mainThreadId;
}

// The steady clock is the default; tests swap it through `setClock`.
RunLoop::RunLoop() : clock_(std::make_shared<SteadyClock>()) {}

void RunLoop::setClock(std::shared_ptr<Clock> clock) {
    std::lock_guard lock(mutex_);
    clock_ = std::move(clock);
}

std::shared_ptr<Clock> RunLoop::clock() const {
    std::lock_guard lock(mutex_);
    return clock_;
}

double RunLoop::now() const {
    return clock()->now();
}

void RunLoop::post(Block block) {
    {
        std::lock_guard lock(mutex_);
        blocks_.push_back(std::move(block));
    }
    wake_.notify_all();
}

RunLoop::TimerId RunLoop::schedule(double delay, Block block) {
    TimerId id;
    {
        std::lock_guard lock(mutex_);
        id = nextTimerId_++;
        // Example: at clock time 10, a delay of -3 gives due 10 and a delay of 2 gives due 12. Ids
        // only grow, so timers with equal due times fire in the order they were scheduled.
        double due = clock_->now() + (delay > 0 ? delay : 0.0);
        timers_.emplace(std::make_pair(due, id), std::move(block));
        timerDue_.emplace(id, due);
    }
    wake_.notify_all();
    return id;
}

bool RunLoop::cancel(TimerId id) {
    std::lock_guard lock(mutex_);
    auto it = timerDue_.find(id);
    if (it == timerDue_.end()) {
        return false;
    }
    timers_.erase({it->second, id});
    timerDue_.erase(it);
    return true;
}

// Pops one due timer per call and lets go of the lock before the timer runs, so a zero-delay timer
// scheduled by a running timer is already due and fires in the same turn.
bool RunLoop::popDueTimer(Block& out) {
    std::lock_guard lock(mutex_);
    if (timers_.empty()) {
        return false;
    }
    auto it = timers_.begin();
    // A timer fires when its due time is at or before now.
    if (it->first.first > clock_->now()) {
        return false;
    }
    out = std::move(it->second);
    timerDue_.erase(it->first.second);
    timers_.erase(it);
    return true;
}

double RunLoop::nextTimerDue() const {
    std::lock_guard lock(mutex_);
    return timers_.empty() ? std::numeric_limits<double>::infinity() : timers_.begin()->first.first;
}

std::size_t RunLoop::runOnce() {
    assert(isMainThread() && "the main run loop runs only on the main thread");
    std::size_t ran = 0;
    Block block;
    while (popDueTimer(block)) {
        block();
        block = nullptr;
        ++ran;
    }
    std::size_t count;
    {
        std::lock_guard lock(mutex_);
        // Snapshot of the count: blocks posted by the blocks of this turn wait for the next turn.
        count = blocks_.size();
    }
    for (std::size_t i = 0; i < count; ++i) {
        {
            std::lock_guard lock(mutex_);
            // The queue can shrink under us if a block calls `reset`.
            if (blocks_.empty()) {
                break;
            }
            block = std::move(blocks_.front());
            blocks_.pop_front();
        }
        block();
        block = nullptr; // captures are released before the next block runs
        ++ran;
    }
    return ran;
}

std::size_t RunLoop::runUntilIdle() {
    std::size_t total = 0;
    // Stops at the first turn that runs nothing.
    while (std::size_t ran = runOnce()) {
        total += ran;
    }
    return total;
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeout) {
    // The deadline is real steady time, not the installed clock, so a manual clock that stands
    // still cannot stall it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    for (;;) {
        runUntilIdle();
        if (done()) {
            return true;
        }
        std::unique_lock lock(mutex_);
        if (blocks_.empty()) {
            // On timeout, one last pump picks up anything that became runnable, and `done()`
            // decides the result.
            if (wake_.wait_until(lock, deadline) == std::cv_status::timeout && blocks_.empty()) {
                lock.unlock();
                runUntilIdle();
                return done();
            }
        }
    }
}

bool RunLoop::waitForWork(double timeout) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::duration<double>(std::max(timeout, 0.0)),
                   [this] { return !blocks_.empty(); });
    return !blocks_.empty();
}

void RunLoop::run() {
    {
        std::lock_guard lock(mutex_);
        // Each run starts clear, so a `stop()` that comes before `run()` starts has no effect.
        stopRequested_ = false;
    }
    for (;;) {
        runUntilIdle();
        std::unique_lock lock(mutex_);
        if (stopRequested_) {
            return;
        }
        if (!blocks_.empty()) {
            continue;
        }
        if (timers_.empty()) {
            wake_.wait(lock);
        } else {
            double wait = timers_.begin()->first.first - clock_->now();
            // While a timer is pending the loop rechecks at least every 0.05 s, since the clock
            // moves without notifying `wake_`.
            if (wait > 0) {
                wake_.wait_for(lock, std::chrono::duration<double>(std::min(wait, 0.05)));
            }
        }
    }
}

void RunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake_.notify_all();
}

std::size_t RunLoop::pendingBlocks() const {
    std::lock_guard lock(mutex_);
    return blocks_.size();
}

std::size_t RunLoop::pendingTimers() const {
    std::lock_guard lock(mutex_);
    return timers_.size();
}

void RunLoop::reset() {
    std::deque<Block> blocks;
    // Containers swapped out under the lock are destroyed only when this method returns.
    std::map<std::pair<double, TimerId>, Block> timers;
    {
        std::lock_guard lock(mutex_);
        blocks.swap(blocks_);
        timers.swap(timers_);
        timerDue_.clear();
        stopRequested_ = false;
    }
    // Captures are released outside the lock: their destructors may post.
}

#pragma once

#include <Dispatch/Clock.hpp>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

// The main run loop: one FIFO of blocks plus timers on the process clock, run on the
// main thread. The main dispatch queue, the main operation queue, animation completions
// and every delayed block go through it.
//
// Blocks may be posted from any thread; they only ever run on the main thread, from
// one of the run methods below, never inside the call that posted them. The host
// application calls `run()`; tests pump it with `runOnce()` and `runUntilIdle()`, and
// move time through `RunLoopTestApi` (DispatchTesting).
class RunLoop {
public:
    using Block = std::function<void()>;
    using TimerId = std::uint64_t;

    static RunLoop& main();
    // The thread that runs the main loop: the process's main thread.
    static bool isMainThread();

    void setClock(std::shared_ptr<Clock> clock);
    std::shared_ptr<Clock> clock() const;
    double now() const;

    // Appends a block to the FIFO. Thread-safe.
    void post(Block block);
    // Runs `block` on the main thread once `delay` seconds of clock time have passed.
    // Thread-safe. A negative delay counts as zero.
    TimerId schedule(double delay, Block block);
    // Drops a timer that has not fired. Returns whether it was still pending.
    bool cancel(TimerId id);

    // One turn: fires the timers that are due, then runs the blocks that were queued
    // when the turn began (blocks they post wait for the next turn). Returns how many
    // blocks and timers ran.
    std::size_t runOnce();
    // Turns until nothing is queued and no timer is due. The clock does not move.
    std::size_t runUntilIdle();
    // Runs the loop, waiting for blocks from other threads, until `done()` holds or
    // `timeout` seconds of real time pass. Returns `done()`. For callers that wait on
    // real worker threads (detector, camera queues); it never moves the clock.
    bool runUntil(const std::function<bool()>& done, double timeout = 10.0);

    // Sleeps until a block is queued or `timeout` seconds of real time pass, and runs
    // nothing: for a host that runs its turns itself and must know what each ran.
    // Returns whether a block is queued. Timers do not wake it.
    bool waitForWork(double timeout);

    // Runs until `stop()`, sleeping while there is nothing to do.
    void run();
    // Thread-safe.
    void stop();

    std::size_t pendingBlocks() const;
    std::size_t pendingTimers() const;
    // The clock time at which the earliest pending timer falls due; +infinity when no
    // timer is pending. Thread-safe.
    double nextTimerDue() const;

private:
    friend class RunLoopTestApi;

    RunLoop();
    // Drops every queued block and timer.
    void reset();
    bool popDueTimer(Block& out);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Block> blocks_;
    std::map<std::pair<double, TimerId>, Block> timers_;
    std::map<TimerId, double> timerDue_;
    TimerId nextTimerId_ = 1;
    std::shared_ptr<Clock> clock_;
    bool stopRequested_ = false;
};

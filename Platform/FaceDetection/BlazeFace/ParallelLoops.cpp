/*
 * Implements OpenCV's parallel-for backend with a fixed set of helper threads that share each
 * loop's chunks with the caller. The caller publishes a loop under mutex_, bumps posted_, runs
 * chunks itself and waits until unfinished_ reaches zero. Helpers spin on posted_, then sleep on
 * work_; helpersWanted_ limits how many helpers join a loop. The static occupied_ count, set by
 * Occupied guards, shrinks how many helpers a loop gets.
 */
#include <FaceDetection/BlazeFace/ParallelLoops.hpp>

#include <opencv2/core.hpp>

#include <algorithm>
#include <chrono>
#include <sched.h>

namespace detail {

namespace {
// Stays 0 on every thread that never ran help, so loop callers report index 0.
thread_local int helperIndex = 0;

// About the time a small layer takes; waking a sleeping thread costs as much.
constexpr auto spinTime = std::chrono::microseconds(200);

int availableProcessors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
    // hardware_concurrency may return 0, hence the floor of 1.
    return std::max(1, int(std::thread::hardware_concurrency()));
}

// Spins until `ready()` or the spin time is over; returns `ready()`.
template <typename Ready> bool spinUntil(Ready ready) {
    const auto until = std::chrono::steady_clock::now() + spinTime;
    for (int i = 0;; ++i) {
        if (ready()) {
            return true;
        }
        // The clock is read only every 64th pass to keep each spin iteration cheap.
        if ((i & 63) == 63 && std::chrono::steady_clock::now() >= until) {
            return false;
        }
    }
}
} // namespace

std::atomic<int> ParallelLoops::occupied_{0};

ParallelLoops::Occupied::Occupied() {
    occupied_.fetch_add(1);
}

ParallelLoops::Occupied::~Occupied() {
    occupied_.fetch_sub(1);
}

ParallelLoops::ParallelLoops(int threads)
    : helperCount_(std::max(0, threads - 1)), threadsInUse_(helperCount_ + 1) {
    for (int i = 0; i < helperCount_; ++i) {
        helpers_.emplace_back([this, i] { help(i + 1); });
    }
}

ParallelLoops::~ParallelLoops() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Bumping posted_ pulls spinning helpers out of their spin so they see stopping_; notify_all
    // wakes the sleeping ones.
    posted_.fetch_add(1);
    work_.notify_all();
    for (std::thread& helper : helpers_) {
        helper.join();
    }
}

void ParallelLoops::install() {
    static std::once_flag once;
    std::call_once(once, [] {
        const int threads = std::min(4, availableProcessors());
        cv::parallel::setParallelForBackend(std::make_shared<ParallelLoops>(threads));
        cv::setNumThreads(threads);
    });
}

void ParallelLoops::parallel_for(int tasks, FN_parallel_for_body_cb_t body, void* data) {
    // The caller's own core counts as occupied already when it is a busy worker.
    const int free = threadsInUse_.load() - std::max(1, occupied_.load());
    const int helpers = std::min(free, tasks - 1);
    bool idle = false;
    // Only one loop at a time may own the helpers; a nested or concurrent loop finds looping_ true
    // and runs inline on its caller.
    if (helpers <= 0 || !looping_.compare_exchange_strong(idle, true)) {
        body(0, tasks, data);
        return;
    }
    std::unique_lock lock(mutex_);
    body_ = body;
    data_ = data;
    tasks_ = tasks;
    // Loops may come in thousands of one-row stripes; a few chunks per thread even the
    // work out.
    chunk_ = std::max(1, tasks / ((helpers + 1) * 4));
    nextTask_ = 0;
    helpersWanted_ = helpers;
    failure_ = nullptr;
    unfinished_.store((tasks + chunk_ - 1) / chunk_);
    const bool sleeping = sleepers_ > 0;
    lock.unlock();
    // Published after the lock is let go, so that spinning helpers find it free.
    posted_.fetch_add(1);
    if (sleeping) {
        work_.notify_all();
    }
    lock.lock();
    runChunks(lock);
    lock.unlock();
    // runChunks decrements and notifies under mutex_, so the predicate checked under the lock
    // cannot miss the final chunk.
    if (!spinUntil([&] { return unfinished_.load() == 0; })) {
        lock.lock();
        done_.wait(lock, [&] { return unfinished_.load() == 0; });
        lock.unlock();
    }
    lock.lock();
    // Helpers that wake late for this posting find no place left, and nextTask_ is already past
    // tasks_.
    helpersWanted_ = 0;
    body_ = nullptr;
    data_ = nullptr;
    // Only the first exception is kept; it is rethrown after looping_ is cleared, so the next loop
    // can still use the helpers.
    std::exception_ptr failure = std::exchange(failure_, nullptr);
    lock.unlock();
    looping_.store(false);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void ParallelLoops::runChunks(std::unique_lock<std::mutex>& lock) {
    while (nextTask_ < tasks_) {
        const int begin = nextTask_;
        const int end = std::min(tasks_, begin + chunk_);
        // A chunk is claimed under the lock, but its body runs unlocked so that other threads can
        // claim chunks meanwhile.
        nextTask_ = end;
        FN_parallel_for_body_cb_t body = body_;
        void* data = data_;
        lock.unlock();
        std::exception_ptr failure;
        try {
            body(begin, end, data);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure && !failure_) {
            failure_ = failure;
        }
        // Whichever thread finishes the last chunk wakes the waiting caller.
        if (unfinished_.fetch_sub(1) == 1) {
            done_.notify_all();
        }
    }
}

void ParallelLoops::help(int index) {
    helperIndex = index;
    std::uint64_t seen = 0;
    for (;;) {
        const bool posted = spinUntil([&] { return posted_.load() != seen; });
        std::unique_lock lock(mutex_);
        if (!posted) {
            ++sleepers_;
            work_.wait(lock, [&] { return stopping_ || posted_.load() != seen; });
            --sleepers_;
        }
        if (stopping_) {
            return;
        }
        // Recording the count ensures each posting is answered only once, even when a helper
        // joined no loop.
        seen = posted_.load();
        if (helpersWanted_ > 0) {
            --helpersWanted_;
            runChunks(lock);
        }
    }
}

int ParallelLoops::getThreadNum() const {
    return helperIndex;
}

int ParallelLoops::getNumThreads() const {
    return threadsInUse_.load();
}

int ParallelLoops::setNumThreads(int threads) {
    // OpenCV's 0 means "no threading", a negative number "the default".
    threadsInUse_.store(threads < 0 ? helperCount_ + 1 : std::clamp(threads, 1, helperCount_ + 1));
    return threadsInUse_.load();
}

} // namespace detail

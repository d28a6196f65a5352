#pragma once

#include <opencv2/core/parallel/parallel_backend.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace detail {

// Runs OpenCV's parallel loops (cv::parallel_for_) on threads of our own: the thread that
// starts a loop and helpers share its stripes, but only on cores nobody else is using.
//
// Why: a request analysed alone then gets the idle cores too (a network runs in well
// under two thirds of the time on two), while busy detector workers, one per core, run
// their loops alone, at no cost. Workers say they are busy with `Occupied`; a loop gets
// as many helpers as there are threads left over. OpenCV runs one parallel loop at a time
// in the process, and any other runs on its caller alone.
//
// A network's layers come one after the other, each a loop of a few hundred
// microseconds, so helpers look for the next loop for a moment before they sleep: waking
// a thread would cost as much as a small layer. The helpers synchronise with atomics,
// mutexes and condition variables, which the thread sanitizer sees (OpenCV's own pool,
// TBB on Debian, it does not).
//
// `install` puts one pool in charge for the whole process, once; the first detector
// calls it. Thread-safe.
class ParallelLoops final : public cv::parallel::ParallelForAPI {
public:
    // `threads` in all, the caller included; 1 runs every loop on its caller.
    explicit ParallelLoops(int threads);
    ~ParallelLoops() override;
    ParallelLoops(const ParallelLoops&) = delete;
    ParallelLoops& operator=(const ParallelLoops&) = delete;

    // As many threads as the processors the process may use, at most four (more gain
    // nothing on networks this small).
    static void install();

    // Marks the calling thread, for its lifetime, as keeping a core busy with work of its
    // own, so that loops leave that core to it.
    class Occupied {
    public:
        Occupied();
        ~Occupied();
        Occupied(const Occupied&) = delete;
        Occupied& operator=(const Occupied&) = delete;
    };

    void parallel_for(int tasks, FN_parallel_for_body_cb_t body, void* data) override;
    // 0 on a loop's caller (and on any thread outside the pool), 1... on the helpers.
    int getThreadNum() const override;
    int getNumThreads() const override;
    int setNumThreads(int threads) override;
    const char* getName() const override { return "orvalen-threads"; }

private:
    void help(int index);
    // Runs chunks of the current loop until none is left. Call with `lock` held.
    void runChunks(std::unique_lock<std::mutex>& lock);

    static std::atomic<int> occupied_;

    const int helperCount_;
    std::atomic<int> threadsInUse_;    // setNumThreads: 1 to helperCount_ + 1
    std::atomic<bool> looping_{false}; // the helpers have a loop
    mutable std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    bool stopping_ = false;
    int sleepers_ = 0; // helpers waiting on work_
    // The current loop, under mutex_; `posted_` and `unfinished_` mirror it for spinning.
    std::atomic<std::uint64_t> posted_{0};
    std::atomic<int> unfinished_{0}; // chunks not yet run to their end
    FN_parallel_for_body_cb_t body_ = nullptr;
    void* data_ = nullptr;
    int tasks_ = 0;
    int chunk_ = 1;
    int nextTask_ = 0;
    int helpersWanted_ = 0;
    std::exception_ptr failure_;
    std::vector<std::thread> helpers_;
};

} // namespace detail

/*
 * Exercises the stripe loop pool. Each test hands parallel_for a stripe count, the static
 * Stripes::run callback and a Stripes record, then reads back how often each stripe ran and on
 * which thread. Thread number 0 is taken to be the caller, so tests where no helper may run expect
 * 0 for every stripe.
 */
#include <FaceDetection/BlazeFace/ParallelLoops.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

using detail::ParallelLoops;

namespace {

// Records which thread ran each stripe of a loop.
struct Stripes {
    // The count constructor value-initialises each atomic, so every run counter and thread number
    // starts at zero.
    explicit Stripes(int count) : runs(std::size_t(count)), threads(std::size_t(count)) {}
    std::vector<std::atomic<int>> runs;
    std::vector<std::atomic<int>> threads;
    const ParallelLoops* pool = nullptr;
    // -1 never equals a stripe index, so by default no stripe throws.
    int throwAt = -1;

    static void run(int begin, int end, void* data) {
        auto& stripes = *static_cast<Stripes*>(data);
        for (int i = begin; i < end; ++i) {
            ++stripes.runs[std::size_t(i)];
            stripes.threads[std::size_t(i)] = stripes.pool->getThreadNum();
            // The stripe is counted and its thread noted before it throws, so the failing stripe
            // still shows as run once.
            if (i == stripes.throwAt) {
                throw std::runtime_error("stripe failed");
            }
        }
    }
};

} // namespace

TEST(ParallelLoops, RunsEveryStripeOnceOverManyLoops) {
    ParallelLoops pool(3);

    // Counts below, equal to and far above the 3 given to the pool, each with a fresh record so
    // earlier loops cannot leave counts behind.
    for (int tasks : {1, 2, 3, 7, 64, 1000}) {
        SCOPED_TRACE(tasks);
        Stripes stripes(tasks);
        stripes.pool = &pool;

        pool.parallel_for(tasks, &Stripes::run, &stripes);

        for (int i = 0; i < tasks; ++i) {
            EXPECT_EQ(stripes.runs[std::size_t(i)], 1) << "stripe " << i;
        }
    }
}

TEST(ParallelLoops, LeavesOccupiedCoresAloneAndRunsOnTheCallerWhenNoneIsFree) {
    ParallelLoops pool(2);
    // This thread and one more are busy workers: no core is left for a helper.
    ParallelLoops::Occupied self, other;
    Stripes stripes(100);
    stripes.pool = &pool;

    pool.parallel_for(100, &Stripes::run, &stripes);

    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(stripes.runs[std::size_t(i)], 1);
        EXPECT_EQ(stripes.threads[std::size_t(i)], 0) << "stripe " << i << " ran on a helper";
    }
}

TEST(ParallelLoops, OneThreadRunsEveryLoopOnItsCaller) {
    ParallelLoops pool(4);
    pool.setNumThreads(0); // OpenCV's "no threading"
    Stripes stripes(50);
    stripes.pool = &pool;

    pool.parallel_for(50, &Stripes::run, &stripes);

    EXPECT_EQ(pool.getNumThreads(), 1);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(stripes.threads[std::size_t(i)], 0);
    }
}

TEST(ParallelLoops, AFailingStripeFailsTheLoopOnItsCallerAndThePoolGoesOn) {
    ParallelLoops pool(2);
    Stripes failing(200);
    failing.pool = &pool;
    failing.throwAt = 150;
    Stripes after(200);
    after.pool = &pool;

    // The throw from stripe 150 surfaces from parallel_for on this thread; the second loop then
    // shows the same pool still runs all 200 stripes exactly once.
    EXPECT_THROW(pool.parallel_for(200, &Stripes::run, &failing), std::runtime_error);
    pool.parallel_for(200, &Stripes::run, &after);

    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(after.runs[std::size_t(i)], 1);
    }
}

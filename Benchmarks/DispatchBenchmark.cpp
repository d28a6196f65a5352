#include <Dispatch/Dispatch.hpp>
#include <benchmark/benchmark.h>

// Cost of handing a block to a serial queue and having it run.
static void BM_SerialQueueAsync(benchmark::State& state) {
    auto queue = DispatchQueue::make("bench");
    for (auto _ : state) {
        queue->async([] {});
    }
    queue->waitUntilIdle();
}
BENCHMARK(BM_SerialQueueAsync);

BENCHMARK_MAIN();

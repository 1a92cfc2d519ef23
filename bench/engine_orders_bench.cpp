// Encoding one order on the routing path: budget 2 µs per submit plus free.
#include "veltrane/orders.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SubmitOrderAndFree(benchmark::State& state) {
    constexpr const char* kTime = "20250102-14:30:00.000";
    uint64_t seq = 1;
    for (auto _ : state) {
        SubmitResultRecord* record =
            veltrane_submit_order("ESZ5", 0, 2.0, 5827.25, 0.0, 1, 0, seq++, "SENDER", "TARGET", kTime, kTime);
        benchmark::DoNotOptimize(record->message);
        veltrane_free_submit_result(record);
    }
}
BENCHMARK(BM_SubmitOrderAndFree);

}  // namespace

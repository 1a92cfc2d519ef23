// The Eastern-time session helpers run every second on the session clock and inside loops
// that step minute by minute to the next phase change: plain integer arithmetic, no heap.
#include "voice/AssistantTime.h"
#include "voice/ExchangeCalendar.h"

#include "BenchAllocations.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

bool benchHoliday(int year, int month, int day)
{
    return veltrane::isExchangeHoliday(year, month, day);
}

// One week of minutes on both schedules, as the clock's search for the next change does.
void BM_UsMarketSessionWeekOfMinutes(benchmark::State& state)
{
    constexpr int64_t kStart = 1'780'000'000;
    constexpr int kMinutes = 7 * 24 * 60;
    int64_t steps = 0;
    int64_t changes = 0;
    const long before = veltrane::bench::heapAllocations();
    for (auto _ : state) {
        int32_t last = -1;
        for (int i = 0; i < kMinutes; ++i) {
            const int64_t t = kStart + 60 * int64_t(i);
            const int32_t phase = veltrane::usMarketSession(t, i % 2 == 0, &benchHoliday);
            changes += phase != last;
            last = phase;
        }
        steps += kMinutes;
        benchmark::DoNotOptimize(changes);
    }
    const long allocations = veltrane::bench::heapAllocations() - before;
    state.SetItemsProcessed(steps);
    state.counters["allocs_per_call"] = double(allocations) / double(std::max<int64_t>(1, steps));
}
BENCHMARK(BM_UsMarketSessionWeekOfMinutes)->Unit(benchmark::kMicrosecond);

} // namespace

// Bars registry at its read cap: ingest, the two readers (each copies the
// whole series under the lock), and throughput with readers racing a writer.
#include <veltrane/bars.h>
#include <veltrane/fix.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::size_t kSeriesBars = 65536;
constexpr uint64_t kSeed = 0xBE7C'0000'0000'0001ull;

const std::vector<EngineBar>& series()
{
    static const std::vector<EngineBar> bars = [] {
        std::vector<EngineBar> b(kSeriesBars);
        for (std::size_t i = 0; i < b.size(); ++i) {
            const double x = static_cast<double>(i % 1000);
            b[i] = EngineBar{static_cast<int64_t>(1'700'000'000 + 60 * i), 5000 + x, 5001 + x, 4999 + x, 5000.5 + x,
                             100 + x, 0.0, 0.0};
        }
        return b;
    }();
    return bars;
}

void ingestSeries()
{
    veltrane_ingest_bars(kSeed, series().data(), series().size());
}

void readAndRelease(int32_t (*reader)(std::size_t, uint64_t, EngineBar**, std::size_t*), std::size_t count)
{
    EngineBar* bars = nullptr;
    std::size_t n = 0;
    benchmark::DoNotOptimize(reader(count, kSeed, &bars, &n));
    fix_free_buffer(bars, n);
}

void BM_IngestBars(benchmark::State& state)
{
    for (auto _ : state)
        ingestSeries();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSeriesBars));
}
BENCHMARK(BM_IngestBars)->Unit(benchmark::kMillisecond);

void BM_GetDecimatedBars120(benchmark::State& state)
{
    ingestSeries();
    for (auto _ : state)
        readAndRelease(veltrane_get_decimated_bars, 120);
}
BENCHMARK(BM_GetDecimatedBars120)->Unit(benchmark::kMillisecond);

void BM_GetRecentBars2(benchmark::State& state)
{
    ingestSeries();
    for (auto _ : state)
        readAndRelease(veltrane_get_recent_bars, 2);
}
BENCHMARK(BM_GetRecentBars2)->Unit(benchmark::kMillisecond);

// One call = one item. Single thread: four decimated reads to one ingest.
// Five threads: thread 0 ingests, threads 1-4 read. Compare items/s; the
// contended total should stay at or above half the single-thread rate.
void BM_RegistryFourReadersOneWriter(benchmark::State& state)
{
    if (state.thread_index() == 0)
        ingestSeries();
    const bool single = state.threads() == 1;
    int64_t calls = 0;
    for (auto _ : state) {
        const bool write = single ? calls % 5 == 0 : state.thread_index() == 0;
        if (write)
            ingestSeries();
        else
            readAndRelease(veltrane_get_decimated_bars, 120);
        ++calls;
    }
    state.SetItemsProcessed(calls);
}
BENCHMARK(BM_RegistryFourReadersOneWriter)->Threads(1)->Threads(5)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

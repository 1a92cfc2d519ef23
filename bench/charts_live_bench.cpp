// The chart's live inputs: prints into the ring and the running bar, book levels into the
// depth-heat store and its level cap, a day of recorded heat read and seeded.
#include "charts/ChartLiveBar.h"
#include "charts/ChartPrintRing.h"
#include "charts/DepthHeatStore.h"

#include "BenchBudget.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <vector>

namespace veltrane {
namespace {

constexpr int64_t kLiveStartMs = 1'700'000'000'000;
constexpr int kBookSide = 500;
constexpr double kThousandPrintsBudgetUs = 100.0;
constexpr double kHeatBookBudgetUs = 150.0;
constexpr double kHeatEvictBudgetMs = 2.0;
constexpr double kHeatSeedBudgetMs = 2.0;

ChartLiveBar runningBar()
{
    ChartLiveBar bar;
    bar.open = bar.high = bar.low = bar.close = 5000.0;
    bar.valid = true;
    bar.primaryCloseBase = bar.secondaryCloseBase = 5000.0;
    bar.secondaryOpen = bar.secondaryHigh = bar.secondaryLow = bar.secondaryClose = 5000.0;
    return bar;
}

// Levels 0.. with peaks 1.., all seen at kLiveStartMs.
DepthHeatStore fullHeatStore()
{
    DepthHeatStore store;
    for (int i = 0; i < kMaxHeatLevels; ++i)
        store.record(i, uint32_t(1 + i), kLiveStartMs);
    return store;
}

// Budget: 1,000 prints under 100 µs, with the ring already wrapping.
void BM_ChartLive1000PrintsIntoRingAndBar(benchmark::State& state)
{
    ChartPrintRing ring;
    for (int i = 0; i < kMaxRecentPrints; ++i)
        ring.append(ChartPrint{kLiveStartMs, 5000.0, 1.0, true});
    ChartLiveBar bar = runningBar();
    double lastPrice = 5000.0;
    int64_t now = kLiveStartMs;
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        ++now;
        for (int i = 0; i < 1000; ++i) {
            const double price = 5000.0 + 0.25 * (i % 17 - 8);
            const bool buy = i % 3 != 0;
            ring.append(ChartPrint{now, price, 2.0, buy});
            benchmark::DoNotOptimize(applyLivePrintTo(bar, lastPrice, price, 2.0, buy, 0.25, true));
        }
    }
    clock.stop();
    benchmark::DoNotOptimize(bar);
    bench::reportBudgetUs(state, clock.meanUs(double(state.iterations())), kThousandPrintsBudgetUs);
}
BENCHMARK(BM_ChartLive1000PrintsIntoRingAndBar)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// Budget: under 150 µs for a book of 2×500 levels into a full store, cap included. The
// worst case: every level is new and outgrows the store, so the cap evicts 1,000 each time.
void BM_DepthHeatIngestBookIntoFullStore(benchmark::State& state)
{
    DepthHeatStore store = fullHeatStore();
    uint32_t size = kMaxHeatLevels;
    int64_t now = kLiveStartMs;
    int64_t block = 0;
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        ++size;
        now += 250;
        // Four rotating key blocks: a block has always been evicted before it returns.
        const int64_t base = 1'000'000 + (block++ % 4) * 2 * kBookSide;
        for (int i = 0; i < 2 * kBookSide; ++i)
            benchmark::DoNotOptimize(store.record(base + i, size, now));
        benchmark::DoNotOptimize(store.evictToCap());
    }
    clock.stop();
    bench::reportBudgetUs(state, clock.meanUs(double(state.iterations())), kHeatBookBudgetUs);
}
BENCHMARK(BM_DepthHeatIngestBookIntoFullStore)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// Budget: under 2 ms to evict for 500 new levels.
void BM_DepthHeatEvictFor500NewLevels(benchmark::State& state)
{
    const DepthHeatStore full = fullHeatStore();
    bench::BudgetClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        DepthHeatStore store = full;
        for (int i = 0; i < kBookSide; ++i)
            store.record(1'000'000 + i, uint32_t(kMaxHeatLevels / 2), kLiveStartMs);
        state.ResumeTiming();
        clock.start();
        benchmark::DoNotOptimize(store.evictToCap());
        clock.stop();
    }
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kHeatEvictBudgetMs);
}
BENCHMARK(BM_DepthHeatEvictFor500NewLevels)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// A day's recorded heat as the backend answers it: 240 sampled books of 2 x 20 levels.
QByteArray dayOfHeatReply()
{
    constexpr int kSamples = 240;
    constexpr int kLevelsPerSide = 20;
    constexpr int64_t kStepMs = 360'000;
    QJsonArray episodes;
    for (int sample = 0; sample < kSamples; ++sample) {
        const int64_t t = kLiveStartMs - (kSamples - sample) * kStepMs;
        const double mid = 5000.0 + (sample % 37) * 0.25;
        for (int level = 1; level <= 2 * kLevelsPerSide; ++level) {
            const double price = level <= kLevelsPerSide ? mid - level * 0.25 : mid + (level - kLevelsPerSide) * 0.25;
            episodes.append(QJsonObject{{QStringLiteral("p"), price},
                                        {QStringLiteral("s"), double(1 + (sample * 7 + level) % 300)},
                                        {QStringLiteral("t0"), double(t)},
                                        {QStringLiteral("t1"), double(t + kStepMs - 1)}});
        }
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("episodes"), episodes}}).toJson(QJsonDocument::Compact);
}

QJsonArray episodesOf(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("episodes")).toArray();
}

// The worker's half of a heat reply: parse, read and order 9,600 episodes. No budget: it
// is off the GUI thread, where the whole of it once ran (136 ms under load in the soak).
void BM_DepthHeatDayReplyReadOnWorker(benchmark::State& state)
{
    const QByteArray body = dayOfHeatReply();
    for (auto _ : state) {
        benchmark::DoNotOptimize(DepthHeatStore::prepareSeed(episodesOf(body)));
    }
}
BENCHMARK(BM_DepthHeatDayReplyReadOnWorker)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// Budget: under 2 ms for the GUI thread's half, the read day seeded into a chart's store.
void BM_DepthHeatDaySeededOnGui(benchmark::State& state)
{
    const std::vector<HeatSeedEpisode> prepared = DepthHeatStore::prepareSeed(episodesOf(dayOfHeatReply()));
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        DepthHeatStore store;
        benchmark::DoNotOptimize(store.seed(prepared, kLiveStartMs));
    }
    clock.stop();
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kHeatSeedBudgetMs);
}
BENCHMARK(BM_DepthHeatDaySeededOnGui)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace
} // namespace veltrane

// Hot paths of the market data core: depth parsing (budget 2x50 levels < 30 us),
// RFC 3339 print stamps (>= 20 M/s), the two print rings (publish and push
// >= 20 M/s each; the drains allocate one list per batch, nothing per print), the
// bar cache (a hit is one copy under the lock, far below one engine decimation) and the
// symbol search run on every keystroke (one result list per query), and the basket
// tracker's intake of one leg print (no allocation once its buckets exist), and the symbol
// match every chart makes for each print of another market (no allocation).
#include "engine/EngineHandle.h"
#include "marketdata/BarCache.h"
#include "marketdata/DepthBook.h"
#include "marketdata/Mag7Tracker.h"
#include "marketdata/Rfc3339.h"
#include "marketdata/SymbolCatalog.h"
#include "marketdata/Symbols.h"
#include "marketdata/TickCoalescer.h"
#include "marketdata/TradeBus.h"

#include "BenchAllocations.h"
#include "BenchBudget.h"
#include "BenchQtApp.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

constexpr double kDepthParseBudgetUs = 30.0;
constexpr double kStampsPerSecondBudget = 20'000'000.0;
constexpr double kRingPushesPerSecondBudget = 20'000'000.0;
constexpr double kDrainTurnBudgetMs = 3.0;
// A drain hands its consumers one list, whatever the prints in it.
constexpr double kDrainAllocationsPerBatchBudget = 1.0;

using veltrane::bench::ensureCoreApp;

// A depth frame's "data" as the stream delivers it: 50 levels a side, quarter-point steps.
QJsonObject depthData()
{
    QByteArray json = R"({"symbol":"ES","seq":918273645,"bids":[)";
    for (int i = 0; i < 50; ++i)
        json += QByteArray(i ? "," : "") + R"({"price":)" + QByteArray::number(5000.0 - i * 0.25) + R"(,"size":)"
                + QByteArray::number(10 + i) + "}";
    json += R"(],"asks":[)";
    for (int i = 0; i < 50; ++i)
        json += QByteArray(i ? "," : "") + R"({"price":)" + QByteArray::number(5000.25 + i * 0.25) + R"(,"size":)"
                + QByteArray::number(12 + i) + "}";
    json += "]}";
    return QJsonDocument::fromJson(json).object();
}

void BM_ParseDepthBook2x50(benchmark::State& state)
{
    const QJsonObject data = depthData();
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        benchmark::DoNotOptimize(veltrane::parseDepthBook(data));
    clock.stop();
    veltrane::bench::reportBudgetUs(state, clock.meanUs(double(state.iterations())), kDepthParseBudgetUs);
}
BENCHMARK(BM_ParseDepthBook2x50)->Unit(benchmark::kMicrosecond);

void BM_ParseRfc3339Micros(benchmark::State& state)
{
    const QString text = QStringLiteral("2026-09-30T18:26:21.129004Z");
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        benchmark::DoNotOptimize(veltrane::parseRfc3339Micros(text));
    clock.stop();
    state.SetItemsProcessed(state.iterations());
    veltrane::bench::reportRateBudget(state, "budget_stamps_per_s", clock.rate(double(state.iterations())),
                                      kStampsPerSecondBudget);
}
BENCHMARK(BM_ParseRfc3339Micros);

void BM_TickSizeForDatedContract(benchmark::State& state)
{
    const QString symbol = QStringLiteral("ESZ6");
    for (auto _ : state)
        benchmark::DoNotOptimize(veltrane::tickSizeForSymbol(symbol));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TickSizeForDatedContract);

// A chart of ES sees the prints of every other open market.
void BM_SymbolsMatchOtherMarket(benchmark::State& state)
{
    const QString chart = QStringLiteral("ES");
    const std::vector<QString> prints = {QStringLiteral("NQ"),   QStringLiteral("CL"),   QStringLiteral("AAPL"),
                                         QStringLiteral("NVDA"), QStringLiteral("ESZ6"), QStringLiteral("BTC-PERP")};
    const long before = veltrane::bench::heapAllocations();
    for (auto _ : state)
        for (const QString& print : prints)
            benchmark::DoNotOptimize(veltrane::symbolsMatch(chart, print));
    const long allocations = veltrane::bench::heapAllocations() - before;
    state.SetItemsProcessed(state.iterations() * int64_t(prints.size()));
    state.counters["allocsPerMatch"] =
        double(allocations) / double(std::max<int64_t>(1, state.iterations())) / double(prints.size());
    veltrane::bench::reportNoAllocations(state, allocations);
}
BENCHMARK(BM_SymbolsMatchOtherMarket);

// The shell's bus; a full ring is emptied outside the timed region.
void BM_TradeBusPublish(benchmark::State& state)
{
    ensureCoreApp();
    veltrane::TradeBus bus(60, 131072);
    const QString symbol = QStringLiteral("ESZ6");
    double price = 5000.0;
    // The clock stops with the benchmark's for the drains of a full ring.
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        if (!bus.publish(symbol, price, 2.0, true, 1790792781129000)) {
            clock.stop();
            state.PauseTiming();
            while (bus.delivered() < bus.pushed())
                bus.drain();
            state.ResumeTiming();
            clock.start();
        }
        price += 0.25;
    }
    clock.stop();
    state.SetItemsProcessed(state.iterations());
    veltrane::bench::reportRateBudget(state, "budget_publishes_per_s", clock.rate(double(state.iterations())),
                                      kRingPushesPerSecondBudget);
}
BENCHMARK(BM_TradeBusPublish);

// One full batch of 4096 prints of a few symbols already in the symbol cache.
void BM_TradeBusDrainBatch(benchmark::State& state)
{
    ensureCoreApp();
    veltrane::TradeBus bus(60, veltrane::TradeBus::kMaxTradesPerDrain);
    const QString symbols[] = {QStringLiteral("ES"), QStringLiteral("NQ"), QStringLiteral("CL"), QStringLiteral("GC")};
    qsizetype delivered = 0;
    QObject::connect(&bus, &veltrane::TradeBus::tradesReceived,
                     [&](const QList<veltrane::TradeTick>& batch) { delivered += batch.size(); });
    long drainAllocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < veltrane::TradeBus::kMaxTradesPerDrain; ++i)
            bus.publish(symbols[i % 4], 5000.0 + i, 1.0, i % 2 == 0, 0);
        state.ResumeTiming();
        const long before = veltrane::bench::heapAllocations();
        bus.drain();
        drainAllocations += veltrane::bench::heapAllocations() - before;
    }
    benchmark::DoNotOptimize(delivered);
    state.SetItemsProcessed(state.iterations() * veltrane::TradeBus::kMaxTradesPerDrain);
    const double perBatch = double(drainAllocations) / double(std::max<int64_t>(1, state.iterations()));
    state.counters["allocs_per_batch"] = perBatch;
    veltrane::bench::reportAllocationBudget(state, perBatch, kDrainAllocationsPerBatchBudget);
}
BENCHMARK(BM_TradeBusDrainBatch);

veltrane::TickEvent tradeEvent()
{
    veltrane::TickEvent event;
    event.kind = veltrane::TickEvent::kTradeKind;
    event.timeNs = 1790792781129000000;
    event.price = 5000.25;
    event.size = 3;
    veltrane::setTickSymbol(event, QStringLiteral("ESZ6"));
    return event;
}

// Room in the ring: the ordinary path. The ring is emptied outside the timed region.
void BM_TickCoalescerPush(benchmark::State& state)
{
    ensureCoreApp();
    veltrane::TickCoalescer coalescer;
    veltrane::TickEvent event = tradeEvent();
    uint64_t pushed = 0;
    // The clock stops with the benchmark's for the drains of a full ring.
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        if (pushed - coalescer.drained() == veltrane::TickCoalescer::kCapacity) {
            clock.stop();
            state.PauseTiming();
            while (coalescer.drained() < pushed)
                coalescer.onDrainTimer();
            state.ResumeTiming();
            clock.start();
        }
        coalescer.push(event);
        ++pushed;
        event.price += 0.25;
    }
    clock.stop();
    veltrane::bench::reportRateBudget(state, "budget_pushes_per_s", clock.rate(double(pushed)),
                                      kRingPushesPerSecondBudget);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TickCoalescerPush);

// A full ring nobody drains: every push discards the oldest event.
void BM_TickCoalescerPushOverflowing(benchmark::State& state)
{
    ensureCoreApp();
    veltrane::TickCoalescer coalescer;
    veltrane::TickEvent event = tradeEvent();
    for (uint64_t i = 0; i < veltrane::TickCoalescer::kCapacity; ++i)
        coalescer.push(event);
    for (auto _ : state) {
        coalescer.push(event);
        event.price += 0.25;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TickCoalescerPushOverflowing);

// One drain turn of a start-up backlog whose consumers take 3 us a tick, as the shell's do
// with the desk open: the turn stops at the drain budget (2 ms) and the rest follows at
// the next turns. Budget: under 3 ms a turn, whatever the backlog.
void BM_TickCoalescerDrainTurnOf8192Backlog(benchmark::State& state)
{
    ensureCoreApp();
    veltrane::TickCoalescer coalescer;
    QObject::connect(&coalescer, &veltrane::TickCoalescer::tick, [](const veltrane::TickEvent&) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(3);
        while (std::chrono::steady_clock::now() < until) {
        }
    });
    veltrane::TickEvent event = tradeEvent();
    uint64_t turnEvents = 0;
    veltrane::bench::BudgetClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < veltrane::TickCoalescer::kMaxEventsPerDrain; ++i)
            coalescer.push(event);
        const uint64_t before = coalescer.drained();
        state.ResumeTiming();
        clock.start();
        coalescer.onDrainTimer();
        clock.stop();
        state.PauseTiming();
        turnEvents += coalescer.drained() - before;
        while (coalescer.drained() - before < uint64_t(veltrane::TickCoalescer::kMaxEventsPerDrain))
            coalescer.onDrainTimer();
        QCoreApplication::removePostedEvents(&coalescer, QEvent::MetaCall);
        state.ResumeTiming();
    }
    state.counters["eventsPerTurn"] = double(turnEvents) / double(state.iterations());
    // No turn may go over, whatever the backlog.
    state.counters["slowest_turn_ms"] = clock.slowestMs();
    veltrane::bench::reportBudgetMs(state, clock.slowestMs(), kDrainTurnBudgetMs);
}
BENCHMARK(BM_TickCoalescerDrainTurnOf8192Backlog)->Unit(benchmark::kMillisecond);

// A day of minute bars in the registry, as the bar feed leaves a watched symbol.
uint64_t seedBarCacheBenchSeries(const veltrane::EngineHandle& engine, uint64_t seriesId)
{
    std::vector<EngineBar> bars;
    bars.reserve(1440);
    for (int i = 0; i < 1440; ++i) {
        const double price = 5000.0 + (i % 40) * 0.25;
        bars.push_back({1790726400 + i * 60, price, price + 1.0, price - 1.0, price + 0.25, 100.0, 60.0, 40.0});
    }
    engine.ingestBars(seriesId, bars);
    return seriesId;
}

// A panel's refresh tick inside the freshness window: one copy of 250 bars.
void BM_BarCacheHit250(benchmark::State& state)
{
    const veltrane::EngineHandle engine;
    const uint64_t series = seedBarCacheBenchSeries(engine, 0xBA2CAC4E0001ull);
    veltrane::BarCache& cache = veltrane::BarCache::instance();
    cache.setClock([] { return int64_t(1'000'000'000); });
    cache.decimatedBars(&engine, 250, series);
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.decimatedBars(&engine, 250, series));
    cache.setClock({});
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BarCacheHit250);

// Every read past the window: the engine decimates 1440 bars to 250 each time.
void BM_BarCacheMiss250(benchmark::State& state)
{
    const veltrane::EngineHandle engine;
    const uint64_t series = seedBarCacheBenchSeries(engine, 0xBA2CAC4E0002ull);
    veltrane::BarCache& cache = veltrane::BarCache::instance();
    int64_t nowNs = 0;
    cache.setClock([&nowNs] { return nowNs += veltrane::BarCache::kFreshForNs; });
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.decimatedBars(&engine, 250, series));
    cache.setClock({});
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BarCacheMiss250);

// Typing "nasdaq" one key at a time: short queries match many rows, longer ones few.
void BM_SearchSymbolCatalogPerKeystroke(benchmark::State& state)
{
    const QStringList typed = {QStringLiteral("n"), QStringLiteral("na"), QStringLiteral("nas"),
                               QStringLiteral("nasd"), QStringLiteral("nasda"), QStringLiteral("nasdaq")};
    veltrane::symbolCatalog();
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(veltrane::searchSymbolCatalog(typed.at(i)));
        i = (i + 1) % typed.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SearchSymbolCatalogPerKeystroke);

// One leg print into the mega-cap basket: flow decay, composite price and candle bucket.
void BM_Mag7TrackerIngestTrade(benchmark::State& state)
{
    veltrane::Mag7Tracker tracker;
    const QString legs[] = {QStringLiteral("AAPL"), QStringLiteral("MSFT"), QStringLiteral("NVDA"),
                            QStringLiteral("AMZN"), QStringLiteral("META"), QStringLiteral("GOOGL"),
                            QStringLiteral("TSLA")};
    const double prices[] = {200, 400, 120, 180, 500, 170, 250};
    size_t i = 0;
    for (auto _ : state) {
        const size_t leg = i % 7;
        benchmark::DoNotOptimize(tracker.ingestTrade(legs[leg], prices[leg] + double(i % 5) * 0.01, 10, i % 3 != 0));
        ++i;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Mag7TrackerIngestTrade);

}  // namespace

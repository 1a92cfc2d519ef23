// The pair tools on the GUI thread: one alignment of two 8192-bar series, and the timer
// work of each panel with every leg holding 8192 daily bars in the engine's registry (the
// stat-arb scan reads 28 legs every 1.5 s, the beta tracker 9, the spread chart 2 per keystroke).
#include "panels/quant/AlignedBars.h"
#include "panels/quant/BetaTrackerWindow.h"
#include "panels/quant/PairSpreadWindow.h"
#include "panels/quant/SpreadChartWindow.h"
#include "panels/quant/StatArbScannerWindow.h"

#include "engine/EngineHandle.h"
#include "ui/Fnv1a64.h"

#include "BenchQtApp.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace veltrane {
namespace {

constexpr int kPairBenchBars = 8192;

std::vector<EngineBar> pairBenchBars(int seed)
{
    std::vector<EngineBar> bars;
    double price = 100 + seed;
    for (int i = 0; i < kPairBenchBars; ++i) {
        price *= std::exp(0.01 * std::sin(i * 0.7 + seed));
        bars.push_back(EngineBar{(10'000 + i) * 86'400LL + 72'000, price, price, price, price, 1, 0, 0});
    }
    return bars;
}

void seedPairBenchLegs(const QStringList& symbols)
{
    EngineHandle engine;
    int seed = 0;
    for (const QString& symbol : symbols)
        engine.ingestBars(fnv1a64(symbol), pairBenchBars(++seed));
}

void BM_AlignBarsByDay8192(benchmark::State& state)
{
    const std::vector<TimedClose> a = timedCloses(pairBenchBars(1));
    std::vector<TimedClose> b = timedCloses(pairBenchBars(2));
    b.erase(b.begin(), b.begin() + 500);
    for (auto _ : state)
        benchmark::DoNotOptimize(alignBarsByDay(a, b));
}
BENCHMARK(BM_AlignBarsByDay8192)->Unit(benchmark::kMicrosecond);

void BM_StatArbRescan(benchmark::State& state)
{
    bench::ensureCoreApp();
    seedPairBenchLegs(StatArbScannerWindow::barSymbols());
    EngineHandle engine;
    StatArbScannerWindow scanner(&engine);
    for (auto _ : state)
        scanner.rescan();
    state.counters["rows"] = double(scanner.scannedRows().size());
}
BENCHMARK(BM_StatArbRescan)->Unit(benchmark::kMillisecond);

void BM_BetaTrackerRecompute(benchmark::State& state)
{
    bench::ensureCoreApp();
    seedPairBenchLegs(BetaTrackerWindow::barSymbols());
    EngineHandle engine;
    BetaTrackerWindow tracker(&engine, nullptr);
    for (auto _ : state)
        tracker.recompute();
    state.counters["rows"] = double(tracker.measuredRows().size());
}
BENCHMARK(BM_BetaTrackerRecompute)->Unit(benchmark::kMillisecond);

void BM_SpreadChartInputs(benchmark::State& state)
{
    bench::ensureCoreApp();
    seedPairBenchLegs({QStringLiteral("ES"), QStringLiteral("NQ")});
    EngineHandle engine;
    SpreadChartWindow chart(nullptr, &engine);
    for (auto _ : state)
        chart.onInputsChanged();
}
BENCHMARK(BM_SpreadChartInputs)->Unit(benchmark::kMillisecond);

void BM_PairSpreadTick(benchmark::State& state)
{
    bench::ensureCoreApp();
    seedPairBenchLegs({QStringLiteral("KO"), QStringLiteral("PEP")});
    EngineHandle engine;
    PairSpreadWindow pair(&engine);
    for (auto _ : state)
        pair.onTick();
}
BENCHMARK(BM_PairSpreadTick)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace veltrane

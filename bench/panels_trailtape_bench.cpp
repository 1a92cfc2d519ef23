// The trailing-stop rules and panel and the live tape on the GUI thread: the move gate
// (budget 5,000,000 calls/s), each trail method over 200 bars (budget 50 us), a panel
// recompute on cached bars (budget 1 ms), and a 1,000-print batch into a full 500-row
// tape behind a size filter (budget 10 ms).
#include "engine/EngineHandle.h"
#include "panels/duzatools/ReconTapeWindow.h"
#include "panels/duzatools/TapeModel.h"
#include "panels/planning/TrailStopRules.h"
#include "panels/planning/TrailStopWindow.h"
#include "ui/Fnv1a64.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"

#include <QDateTime>
#include <QSpinBox>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace veltrane {
namespace {

constexpr double kTrailGateCallsPerSecondBudget = 5'000'000.0;
constexpr double kTrailSeriesBudgetUs = 50.0;
constexpr double kTrailRecomputeBudgetMs = 1.0;
constexpr double kReconTapeBatchBudgetMs = 10.0;

// Passes every step: the slowest path through the gate.
TrailGateInput trailBenchOpenGate()
{
    TrailGateInput in;
    in.armed = true;
    in.killSwitch = false;
    in.riskLockout = false;
    in.zorevavArmed = true;
    in.hasPosition = true;
    in.positionQty = 1;
    in.hasMark = true;
    in.mark = 5000.0;
    in.markMs = 1'800'000'000'000;
    in.bookKnown = true;
    in.protectiveStops = 1;
    in.hasBars = true;
    in.trailValid = true;
    in.trailComputedMs = in.markMs;
    in.newestBarMs = in.markMs;
    in.barIntervalMs = 60000;
    in.hasTarget = true;
    in.target = 4990.0;
    in.workingStop = 4985.0;
    in.tick = 0.25;
    in.nowMs = in.markMs;
    return in;
}

void BM_TrailGateReason(benchmark::State& state)
{
    TrailGateInput in = trailBenchOpenGate();
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        benchmark::DoNotOptimize(trailGateReason(in));
        benchmark::ClobberMemory();
    }
    clock.stop();
    state.SetItemsProcessed(state.iterations());
    bench::reportRateBudget(state, "budget_calls_per_s", clock.rate(double(state.iterations())),
                            kTrailGateCallsPerSecondBudget);
}
BENCHMARK(BM_TrailGateReason);

std::vector<EngineBar> trailBenchBars(int64_t nowSec)
{
    std::vector<EngineBar> bars;
    for (int i = 0; i < 200; ++i) {
        const double close = 5000.0 + 20.0 * std::sin(i / 9.0) + 0.1 * i;
        bars.push_back(EngineBar{nowSec - (199 - i) * 60, close, close + 1.5, close - 1.25, close, 10, 0, 0});
    }
    return bars;
}

void BM_TrailSeries200Bars(benchmark::State& state)
{
    std::vector<double> closes, highs, lows, atr;
    for (const EngineBar& bar : trailBenchBars(1'800'000'000)) {
        closes.push_back(bar.close);
        highs.push_back(bar.high);
        lows.push_back(bar.low);
    }
    const int method = int(state.range(0));
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        benchmark::DoNotOptimize(computeTrailSeries(closes, highs, lows, atr, method, 3.0, 14, true));
    clock.stop();
    bench::reportBudgetUs(state, clock.meanUs(double(state.iterations())), kTrailSeriesBudgetUs);
}
BENCHMARK(BM_TrailSeries200Bars)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_TrailRecomputeOnCachedBars(benchmark::State& state)
{
    bench::ensureCoreApp();
    static EngineHandle engine;
    const QString symbol = QStringLiteral("TRAILBENCH");
    engine.ingestBars(fnv1a64(symbol), trailBenchBars(QDateTime::currentSecsSinceEpoch()));
    TrailStopWindow window(&engine, nullptr);
    window.resize(700, 600);
    window.switchSymbol(symbol);
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        window.recompute();
    clock.stop();
    if (!window.trailValid())
        state.SkipWithError("no trail was computed");
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kTrailRecomputeBudgetMs);
}
BENCHMARK(BM_TrailRecomputeOnCachedBars)->Unit(benchmark::kMicrosecond);

void BM_TapeBatchOf1000AtTheCapBehindAFilter(benchmark::State& state)
{
    bench::ensureCoreApp();
    auto tape = std::make_unique<ReconTapeWindow>();
    tape->resize(400, 500);
    tape->minSizeBox()->setValue(10);
    const QString symbol = QStringLiteral("ES");
    for (int i = 0; i < TapeModel::kMaxRows; ++i)
        tape->ingestTrade(symbol, 5000.0 + 0.25 * (i % 40), 1 + i % 30, i % 2 == 0);
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            tape->ingestTrade(symbol, 5000.0 + 0.25 * (i % 40), 1 + i % 30, i % 2 == 0);
    clock.stop();
    if (tape->model()->rowCount() != TapeModel::kMaxRows)
        state.SkipWithError("the tape did not stay at its cap");
    state.SetItemsProcessed(state.iterations() * 1000);
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kReconTapeBatchBudgetMs);
}
BENCHMARK(BM_TapeBatchOf1000AtTheCapBehindAFilter)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace veltrane

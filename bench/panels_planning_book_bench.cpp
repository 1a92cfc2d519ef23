// The book views recompute on every change of the positions table, on the GUI thread: the
// beta-weighted delta reads and aligns 800 daily bars of SPY and of each of 20 positions,
// the greeks slide and the concentration list walk the same 20 rows.
#include "engine/EngineHandle.h"
#include "panels/planning/BetaDeltaWindow.h"
#include "panels/planning/ConcentrationRiskWindow.h"
#include "panels/planning/GreeksSlideWindow.h"
#include "ui/Fnv1a64.h"
#include "zorevav/PositionsModel.h"

#include "BenchQtApp.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kPositions = 20;
constexpr int kDays = 800;

void ingestDaily(const veltrane::EngineHandle& engine, const QString& symbol, double base, double k)
{
    std::vector<EngineBar> bars;
    for (int d = 0; d < kDays; ++d) {
        const double c = base * std::exp(k * 0.01 * std::sin(d * 0.37) + 0.0002 * d);
        bars.push_back(EngineBar{1'700'000'000 + int64_t(d) * 86400, c, c, c, c, 1000, 0, 0});
    }
    engine.ingestBars(veltrane::fnv1a64(symbol), bars);
}

veltrane::PositionsModel& benchBook(const veltrane::EngineHandle& engine)
{
    static veltrane::PositionsModel* model = [&] {
        veltrane::bench::ensureCoreApp();
        ingestDaily(engine, QStringLiteral("SPY"), 450, 1.0);
        auto* book = new veltrane::PositionsModel;
        for (int i = 0; i < kPositions; ++i) {
            const QString symbol = QStringLiteral("BOOK%1").arg(i);
            ingestDaily(engine, symbol, 50 + i, 0.5 + i * 0.1);
            book->applyFill(symbol, QStringLiteral("BUY"), 10 + i, 50 + i, 1.0);
        }
        return book;
    }();
    return *model;
}

void BM_BetaDeltaRecompute(benchmark::State& state)
{
    veltrane::EngineHandle engine;
    veltrane::PositionsModel& book = benchBook(engine);
    veltrane::BetaDeltaWindow window(&engine, &book);
    for (auto _ : state) {
        window.recompute();
        benchmark::DoNotOptimize(window.netBetaDollars);
    }
}
BENCHMARK(BM_BetaDeltaRecompute)->Unit(benchmark::kMicrosecond);

void BM_GreeksSlideRecompute(benchmark::State& state)
{
    veltrane::EngineHandle engine;
    veltrane::GreeksSlideWindow window(&benchBook(engine));
    for (auto _ : state) {
        window.recompute();
        benchmark::DoNotOptimize(window.pnlCurve.data());
    }
}
BENCHMARK(BM_GreeksSlideRecompute)->Unit(benchmark::kMicrosecond);

void BM_ConcentrationFeed(benchmark::State& state)
{
    veltrane::EngineHandle engine;
    veltrane::PositionsModel& book = benchBook(engine);
    veltrane::ConcentrationRiskWindow window;
    for (auto _ : state) {
        window.setPositions(veltrane::concentrationRowsFrom(book.snapshot()));
        benchmark::DoNotOptimize(window.hhi());
    }
}
BENCHMARK(BM_ConcentrationFeed)->Unit(benchmark::kMicrosecond);

} // namespace

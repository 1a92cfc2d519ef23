// The chart's GUI-thread costs: a frame tick with nothing to do, taking a finished
// build of 20,000 bars (install, live-bar reseed, tail hash), and a batch of the stream's
// prints, nearly all of other markets.
#include "BenchQtApp.h"
#include "ChartBenchBars.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/TradeTick.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace veltrane {
namespace {

void BM_ChartIdleFrameTick(benchmark::State& state)
{
    bench::ensureCoreApp();
    ChartCanvasV3 chart;
    chart.steer().clocks.setWall([] { return qint64(1'700'000'000'000); });
    chart.frameTick(); // the first frame and live check
    for (auto _ : state)
        chart.frameTick();
    state.counters["idleTicks"] = double(chart.perf.idleTicks);
}
BENCHMARK(BM_ChartIdleFrameTick);

// Builds run inline on the offscreen platform, so storing a body builds it at once; only
// the queued delivery is timed.
void BM_ChartTakeBuiltWorkspace20k(benchmark::State& state)
{
    bench::ensureCoreApp();
    SnapshotStore& store = SnapshotStore::instance();
    store.clear();
    const QByteArray bodies[2] = {bench::chartBenchMinuteBars(20000, 4000.0), bench::chartBenchMinuteBars(20000, 4000.25)};
    ChartCanvasV3 chart;
    int next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        store.ingestHistory(QStringLiteral("ES"), QStringLiteral("tpo"), bodies[next]);
        next ^= 1;
        state.ResumeTiming();
        QCoreApplication::sendPostedEvents();
    }
    state.counters["bars"] = double(chart.parts().workspaceBuild.loadedBars());
    store.clear();
}
// Each iteration also builds 20,000 bars untimed, so the count is fixed.
BENCHMARK(BM_ChartTakeBuiltWorkspace20k)->Unit(benchmark::kMicrosecond)->Iterations(100);

// A desk's batch: 20 instruments interleaved, one of them the chart's (a crypto pair, so
// every other print is matched the long way).
void BM_ChartTakesABatchOfTwentyMarkets(benchmark::State& state)
{
    bench::ensureCoreApp();
    static const char* const kSymbols[] = {"ES",  "NQ",   "YM",   "RTY",  "CL",   "GC",   "NG",
                                           "SI",  "6E",   "ZB",   "ZN",   "AAPL", "MSFT", "NVDA",
                                           "AMZN", "GOOGL", "META", "TSLA", "SPY",  "BTC-USD"};
    QList<TradeTick> batch;
    for (int i = 0; i < 2000; ++i)
        batch.append(TradeTick{QString::fromLatin1(kSymbols[i % 20]), 100.0 + (i % 7) * 0.25, 1, i % 2 == 0, 0});
    ChartCanvasV3 chart;
    chart.steer().clocks.setWall([] { return qint64(1'700'000'000'000); });
    chart.setSymbol(QStringLiteral("BTC-USD"));
    for (auto _ : state)
        chart.setLastTrades(batch);
    state.counters["printsPerBatch"] = double(batch.size());
}
BENCHMARK(BM_ChartTakesABatchOfTwentyMarkets)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace veltrane

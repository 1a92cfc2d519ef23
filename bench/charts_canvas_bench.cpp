// The chart's GUI-thread costs: a frame tick with nothing to do, and taking a finished
// build of 20,000 bars (install, live-bar reseed, tail hash).
#include "BenchQtApp.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/SnapshotStore.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace veltrane {
namespace {

QByteArray minuteBars(int count, double firstClose)
{
    constexpr int64_t kFirstSec = 1'700'000'000;
    QJsonArray bars;
    for (int i = 0; i < count; ++i) {
        const double close = firstClose + 0.25 * (i % 400);
        bars.append(QJsonObject{{QStringLiteral("time"), double(kFirstSec + 60LL * i)},
                                {QStringLiteral("open"), close - 0.25},
                                {QStringLiteral("high"), close + 0.5},
                                {QStringLiteral("low"), close - 0.75},
                                {QStringLiteral("close"), close},
                                {QStringLiteral("volume"), 100.0 + i % 50}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("ohlc"), bars}}).toJson(QJsonDocument::Compact);
}

void BM_ChartIdleFrameTick(benchmark::State& state)
{
    bench::ensureCoreApp();
    ChartCanvasV3 chart;
    chart.setClockForTest([] { return qint64(1'700'000'000'000); });
    chart.frameTick(); // the first frame and live check
    for (auto _ : state)
        chart.frameTick();
    state.counters["idleTicks"] = double(chart.idleTickCount());
}
BENCHMARK(BM_ChartIdleFrameTick);

// Builds run inline on the offscreen platform, so storing a body builds it at once; only
// the queued delivery is timed.
void BM_ChartTakeBuiltWorkspace20k(benchmark::State& state)
{
    bench::ensureCoreApp();
    SnapshotStore& store = SnapshotStore::instance();
    store.clear();
    const QByteArray bodies[2] = {minuteBars(20000, 4000.0), minuteBars(20000, 4000.25)};
    ChartCanvasV3 chart;
    int next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        store.ingestHistory(QStringLiteral("ES"), QStringLiteral("tpo"), bodies[next]);
        next ^= 1;
        state.ResumeTiming();
        QCoreApplication::sendPostedEvents();
    }
    state.counters["bars"] = double(chart.loadedBars());
    store.clear();
}
// Each iteration also builds 20,000 bars untimed, so the count is fixed.
BENCHMARK(BM_ChartTakeBuiltWorkspace20k)->Unit(benchmark::kMicrosecond)->Iterations(100);

} // namespace
} // namespace veltrane

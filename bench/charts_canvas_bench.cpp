// The chart's GUI-thread costs: a frame tick with nothing to do, and taking a finished
// build of 20,000 bars (install, live-bar reseed, tail hash).
#include "BenchQtApp.h"
#include "ChartBenchBars.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/SnapshotStore.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace veltrane {
namespace {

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
    state.counters["bars"] = double(chart.loadedBars());
    store.clear();
}
// Each iteration also builds 20,000 bars untimed, so the count is fixed.
BENCHMARK(BM_ChartTakeBuiltWorkspace20k)->Unit(benchmark::kMicrosecond)->Iterations(100);

} // namespace
} // namespace veltrane

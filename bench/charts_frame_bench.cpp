// The chart's per-frame preparation with 20,000 bars loaded: animations, layout, range
// easing, hover and the redraw keys. Budget: 100 µs a frame.
#include "BenchBudget.h"
#include "BenchQtApp.h"
#include "ChartBenchBars.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/SnapshotStore.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QResizeEvent>

#include <benchmark/benchmark.h>

namespace veltrane {
namespace {

constexpr int kFrameBars = 20'000;
constexpr double kPrepareFrameBudgetUs = 100.0;

// Frames 16 ms apart on a live chart with the pointer moving across the plot: the
// common frame, whose layers stay as recorded.
void BM_ChartPrepareFrame20k(benchmark::State& state)
{
    bench::ensureCoreApp();
    SnapshotStore& store = SnapshotStore::instance();
    store.clear();
    qint64 steady = 1'000;
    ChartCanvasV3 chart;
    const int64_t nowMs = (bench::kChartBenchFirstSec + 60LL * (kFrameBars - 1)) * 1000 + 30'000;
    chart.steer().clocks.setWall([nowMs] { return qint64(nowMs); });
    chart.steer().clocks.setSteady([&steady] { return steady; });
    chart.setTimeframe(QStringLiteral("1m"));
    store.ingestHistory(chart.symbol(), storeTimeframeKey(chart.parts().identity.timeframe),
                        bench::chartBenchMinuteBars(kFrameBars));
    QCoreApplication::sendPostedEvents();
    chart.resize(1920, 1080);
    QResizeEvent event(chart.size(), QSize());
    QCoreApplication::sendEvent(&chart, &event);
    chart.prepareFrame();
    int x = 100;
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        steady += 16;
        x = x >= 1800 ? 100 : x + 7;
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 500), QPointF(x, 500), QPointF(x, 500), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&chart, &move);
        benchmark::DoNotOptimize(chart.prepareFrame());
    }
    clock.stop();
    state.counters["bars"] = double(chart.parts().workspaceBuild.loadedBars());
    state.counters["hoverBar"] = double(chart.parts().hover.bar());
    bench::reportBudgetUs(state, clock.meanUs(double(state.iterations())), kPrepareFrameBudgetUs);
    store.clear();
}
BENCHMARK(BM_ChartPrepareFrame20k)->Unit(benchmark::kMicrosecond);

// The last-resort GUI-thread recompute after an edit, with two pane studies and the
// seeded trend study: the 20,000 bars are converted into the reused study bars each time.
void BM_ChartSyncStudyRecompute20k(benchmark::State& state)
{
    bench::ensureCoreApp();
    SnapshotStore& store = SnapshotStore::instance();
    store.clear();
    ChartCanvasV3 chart;
    const int64_t nowMs = (bench::kChartBenchFirstSec + 60LL * (kFrameBars - 1)) * 1000 + 30'000;
    chart.steer().clocks.setWall([nowMs] { return qint64(nowMs); });
    chart.setTimeframe(QStringLiteral("1m"));
    store.ingestHistory(chart.symbol(), storeTimeframeKey(chart.parts().identity.timeframe),
                        bench::chartBenchMinuteBars(kFrameBars));
    QCoreApplication::sendPostedEvents();
    for (const char* type : {"rsi", "cvd", "trendarchitect"})
        chart.addStudy(QString::fromLatin1(type));
    chart.prepareFrame();
    for (auto _ : state) {
        chart.invalidateStudies();
        chart.prepareFrame();
    }
    state.counters["computes"] = double(chart.parts().studyBuild.syncComputeCount());
    store.clear();
}
BENCHMARK(BM_ChartSyncStudyRecompute20k)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace veltrane

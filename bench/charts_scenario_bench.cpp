// The chart's scripted performance scenario (VELTRANE_PERF_SCENARIO) on a shown
// 1920 x 1080 raster chart of 20,000 minute bars: calibration, the chrome check and the
// nine timed steps of synthetic input (idle, crosshair, both wheel zooms, the gutter and
// pan drags, resize, both tick storms). Each step's frame rate and frame-time percentiles
// become counters, so two builds compare step by step. The scenario runs once per process,
// and so does this benchmark.
#include "BenchQtApp.h"
#include "ChartBenchBars.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/SnapshotStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

namespace veltrane {
namespace {

constexpr int kScenarioBars = 20000;

void BM_ChartPerfScenario(benchmark::State& state)
{
    bench::ensureCoreApp();
    SnapshotStore& store = SnapshotStore::instance();
    store.clear();
    ChartCanvasV3 chart;
    chart.resize(1920, 1080);
    chart.show();
    QCoreApplication::processEvents();
    store.ingestHistory(chart.symbol(), storeTimeframeKey(chart.parts().identity.timeframe),
                        bench::chartBenchMinuteBars(kScenarioBars));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
    chart.grab();

    // Set only now, after the chart was made: the chart reads the variable only for where
    // its report lines go.
    QTemporaryDir folder;
    const QString report = folder.filePath(QStringLiteral("perf.txt"));
    qputenv("VELTRANE_PERF_SCENARIO", report.toLocal8Bit());
    for (auto _ : state)
        chart.runPerfScenario();
    qunsetenv("VELTRANE_PERF_SCENARIO");

    QFile file(report);
    const QString lines = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    if (!lines.contains(QLatin1String("VELTRANE_PERF_SCENARIO: complete"))) {
        state.SkipWithError("the scenario did not run (it runs once per process, on a chart with data)");
        return;
    }
    static const QRegularExpression step(QStringLiteral(
        "^VELTRANE_PERF scenario=(\\w+) .* p50=([\\d.]+)ms p95=([\\d.]+)ms .* fps=([\\d.]+)$"),
                                         QRegularExpression::MultilineOption);
    for (auto it = step.globalMatch(lines); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const std::string name = m.captured(1).toStdString();
        state.counters[name + "_fps"] = m.captured(4).toDouble();
        state.counters[name + "_p50ms"] = m.captured(2).toDouble();
        state.counters[name + "_p95ms"] = m.captured(3).toDouble();
    }
    static const QRegularExpression calibration(QStringLiteral("^VELTRANE_PERF calib=([\\d.]+)ms$"),
                                                QRegularExpression::MultilineOption);
    state.counters["calibMs"] = calibration.match(lines).captured(1).toDouble();
    store.clear();
}
// About 25 seconds of real-time input.
BENCHMARK(BM_ChartPerfScenario)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
} // namespace veltrane

/*
 * Drives one real chart widget through the shared snapshot store and the event loop, then grabs it
 * to a picture. The environment and the clock are set before the engine and chart exist, and the
 * bars go in only after the symbol, timeframe and study are chosen. The result depends on the save
 * alone; the bar count and loading state are just reported.
 */
#include "selftest/MacdShotMode.h"

#include "charts/ChartCanvasV3.h"
#include "engine/EngineHandle.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SnapshotStore.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/ShotImageCheck.h"
#include "studies/Study.h"

#include <QApplication>
#include <QImage>
#include <QThread>

#include <cstdio>

namespace veltrane {

namespace {

constexpr int kMacdBars = 250;
constexpr QSize kMacdChartSize(820, 620);
constexpr int kStudyWaitRounds = 400;
constexpr int kStudyWaitSliceMs = 5;
constexpr int kMacdSettlePasses = 12;

// Results installed and no build of them in flight.
bool studiesComputed(const ChartCanvasV3& chart)
{
    // Both halves are needed: before the first build nothing is in flight either, and results may
    // be installed while a newer build still runs.
    return chart.parts().studyBuild.resultsVersion() > 0 && chart.parts().studyBuild.token() == 0;
}

} // namespace

int runMacdShotMode(QApplication* app, const QString& path)
{
    enterHarnessSandbox(app, QStringLiteral("macdshot"));
    const TemporarySettingsSandbox settings;
    // The bars are the fixture's: the chart fetches none.
    qputenv("VELTRANE_SHOT_NO_NET", "1");
    qputenv("VELTRANE_CAPTURE", "1");
    setDepthClockMs(kChartShotClockMs);

    EngineHandle engine;
    ChartCanvasV3 chart(&engine);
    chart.setSymbol(QStringLiteral("AAPL"));
    chart.setTimeframe(QStringLiteral("1m"));
    chart.setHeatmapEnabled(false);
    chart.addStudy(QStringLiteral("macd"));
    // Handed over once the chart asks for them: bars already stored when a chart opens
    // leave it waiting for a load that never comes.
    SnapshotStore::instance().ingestHistory(
        QStringLiteral("AAPL"), QStringLiteral("1m"),
        ohlcBarsJson(randomWalkBars(kMacdBars, 180.0, kChartShotTapeStartMs, kChartShotTapeStepMs)));
    chart.resize(shotSizeParameter("VELTRANE_MACDSHOT", kMacdChartSize));
    chart.show();
    // Gives up after 400 rounds, 2 seconds of sleep in total. Running out is no failure: the chart
    // is grabbed as it stands.
    for (int round = 0; round < kStudyWaitRounds && !studiesComputed(chart); ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, kStudyWaitSliceMs);
        QThread::msleep(kStudyWaitSliceMs);
    }
    runEventPasses(kMacdSettlePasses);

    // An empty path skips the grab, prints FAILED and returns 1.
    const bool saved = !path.isEmpty() && chart.grab().toImage().save(path);
    std::fprintf(stderr, "macdshot: %s -> %s\n", saved ? "saved" : "FAILED", path.toLocal8Bit().constData());
    QList<QPair<QString, QString>> facts{
        {QStringLiteral("bars"), QString::number(chart.parts().workspaceBuild.loadedBars())},
        {QStringLiteral("loading"),
         chart.parts().workspaceBuild.loading() ? QStringLiteral("yes") : QStringLiteral("no")}};
    facts += chartDrawnContent(chart);
    reportShotContent(path, facts);
    return saved ? 0 : 1;
}

} // namespace veltrane

/*
 * Draws one ES chart from seeded bars with a study, a volume profile and two gamma walls, then
 * saves and judges the picture. The sandbox, the depth clock and the history are set up before the
 * chart exists. Event passes run after the chart is configured and again after the walls are set,
 * so the grab comes after both have been processed.
 */
#include "selftest/PresetShotMode.h"

#include "charts/ChartCanvasV3.h"
#include "engine/EngineHandle.h"
#include "marketdata/DepthBook.h"
#include "marketdata/DorizarGexLevel.h"
#include "marketdata/SnapshotStore.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/ShotImageCheck.h"

#include <QApplication>
#include <QImage>

#include <cstdio>

namespace veltrane {

namespace {

constexpr QSize kPresetChartSize(1440, 860);
constexpr int kPresetSettlePasses = 12;
constexpr int kPresetWallPasses = 10;

} // namespace

int runPresetShotMode(QApplication* app, const QString& path)
{
    // A fixed Windows path would become a relative "C:" folder here: a path is required.
    if (path.isEmpty()) {
        std::fprintf(stderr, "presetshot: FAIL no output path\n");
        std::fflush(stderr);
        return 1;
    }
    enterHarnessSandbox(app, QStringLiteral("presetshot"));
    // Held in a named local so that it lasts until the function returns, outliving the engine and
    // the chart.
    const TemporarySettingsSandbox settings;
    setDepthClockMs(kChartShotClockMs);
    SnapshotStore::instance().ingestHistory(QStringLiteral("ES"), QStringLiteral("1m"), esBarWalkJson(true));

    // Declared before the chart that takes its address, so it is destroyed after it.
    EngineHandle engine;
    ChartCanvasV3 chart(&engine);
    chart.setSymbol(QStringLiteral("ES"));
    chart.resize(kPresetChartSize);
    chart.show();
    chart.setTimeframe(QStringLiteral("1m"));
    chart.addStudy(QStringLiteral("vwap"));
    chart.setVolumeProfileEnabled(true);
    chart.setGexEnabled(true);
    runEventPasses(kPresetSettlePasses);
    // Set after the first round of passes; the second round lets the chart handle the walls before
    // the grab.
    chart.setGexLevels({
        DorizarGexLevel{5320.0, QStringLiteral("CALL WALL"), DorizarGexLevel::CallWall},
        DorizarGexLevel{5285.0, QStringLiteral("PUT WALL"), DorizarGexLevel::PutWall},
    });
    runEventPasses(kPresetWallPasses);

    const QImage image = chart.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const bool saved = image.save(path);
    QList<QPair<QString, QString>> facts{
        {QStringLiteral("bars"), QString::number(chart.parts().workspaceBuild.loadedBars())},
        {QStringLiteral("studies"), QString::number(chart.studyCount())},
        {QStringLiteral("walls"), QString::number(chart.parts().overlays.market.gexLevels().size())}};
    facts += chartDrawnContent(chart);
    reportShotContent(path, facts);
    // The save result goes in with the image, and this judgement is the exit code; the facts above
    // are only printed.
    return reportTopColourShot(stderr, "presetshot", image, saved, path, "studies", chart.studyCount(), false);
}

} // namespace veltrane

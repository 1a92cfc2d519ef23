/*
 * Renders the chart widget with gamma walls, or with a status text in their place, over a seeded
 * ES history and saves a grab of it as a picture. The sandbox, the fixed clock and the history
 * come before the chart is built, so it opens on prepared data. Event passes run after showing and
 * again after the walls or the text are set, and only then is the widget grabbed. Facts read back
 * from the same chart are reported beside the picture.
 */
#include "selftest/GexShotMode.h"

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

constexpr QSize kGexChartSize(1440, 860);
constexpr int kGexSettlePasses = 12;
constexpr int kGexLevelPasses = 8;

} // namespace

// The last two lie 136 points above the nearer call wall (5460 against 5324) and 131 below the
// nearer put wall (5150 against 5281).
QList<DorizarGexLevel> gexShotLevels()
{
    return {
        {5324.0, QStringLiteral("CALL WALL"), DorizarGexLevel::CallWall},
        {5314.0, QStringLiteral("VOL TRG"), DorizarGexLevel::VolTrigger},
        {5303.0, QStringLiteral("GEX FLIP"), DorizarGexLevel::GammaFlip},
        {5293.0, QStringLiteral("MAX PAIN"), DorizarGexLevel::MaxPain},
        {5281.0, QStringLiteral("PUT WALL"), DorizarGexLevel::PutWall},
        {5460.0, QStringLiteral("CALL WALL"), DorizarGexLevel::CallWall},
        {5150.0, QStringLiteral("PUT WALL"), DorizarGexLevel::PutWall},
    };
}

int runGexShotMode(QApplication* app, const QString& path, const QString& status)
{
    enterHarnessSandbox(app, QStringLiteral("gexshot"));
    const TemporarySettingsSandbox settings;
    setDepthClockMs(kChartShotClockMs);
    // The chart opens on the volume timeframe, which reads the "tpo" history.
    SnapshotStore::instance().ingestHistory(QStringLiteral("ES"), storeTimeframeKey(QStringLiteral("VOL")),
                                            esBarWalkJson(false));

    EngineHandle engine;
    ChartCanvasV3 chart(&engine);
    chart.setSymbol(QStringLiteral("ES"));
    chart.resize(kGexChartSize);
    chart.show();
    runEventPasses(kGexSettlePasses);
    // The test is for null, not empty: a non-null empty string still takes the status branch and
    // leaves the chart without walls.
    if (status.isNull()) {
        chart.setGexLevels(gexShotLevels());
    } else {
        chart.setGexLevels({});
        chart.setGexStatus(status);
    }
    runEventPasses(kGexLevelPasses);

    // An empty path skips the grab and counts as a failure, giving exit code 1.
    const bool saved = !path.isEmpty() && chart.grab().toImage().save(path);
    std::fprintf(stderr, "gexshot: %s -> %s (5 GEX levels)\n", saved ? "saved" : "FAILED", path.toLocal8Bit().constData());
    QList<QPair<QString, QString>> facts{
        {QStringLiteral("bars"), QString::number(chart.parts().workspaceBuild.loadedBars())},
        {QStringLiteral("walls"), QString::number(chart.parts().overlays.market.gexLevels().size())},
        {QStringLiteral("status"),
         chart.parts().overlays.market.gexStatus().isEmpty() ? QStringLiteral("-")
                                                             : chart.parts().overlays.market.gexStatus()}};
    facts += chartDrawnContent(chart);
    reportShotContent(path, facts);
    return saved ? 0 : 1;
}

} // namespace veltrane

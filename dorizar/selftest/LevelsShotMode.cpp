/*
 * Draws a chart with a fixed set of levels, touch badges and one hover card, and saves it as an
 * image. runLevelsShotMode isolates settings and clock, loads the bars, and only then creates the
 * chart. Levels and touch summaries go in after the chart has settled, and event passes between
 * the steps let each take effect before the grab. The ids in the touch layer refer to those in
 * levelsShotLevels, so the two lists must change together.
 */
#include "selftest/LevelsShotMode.h"

#include "charts/ChartCanvasV3.h"
#include "engine/EngineHandle.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SnapshotStore.h"
#include "selftest/ChartGateInput.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/ShotImageCheck.h"

#include <QApplication>
#include <QFile>
#include <QImage>

#include <cstdio>

namespace veltrane {

namespace {

constexpr QSize kLevelsChartSize(1440, 860);
constexpr int kLevelsSettlePasses = 12;
constexpr int kCardPasses = 8;
constexpr int64_t kBackfilledFromMs = 1700000300000;
const QPointF kClearClick(1200, 430);

// Values fill the numbered slots in order, and the rest keep their defaults: {5296, 5286} sets
// price1 and price2 only. A list may hold at most three values, one per slot.
LevelObject level(int64_t id, int32_t kind, std::initializer_list<double> prices, std::initializer_list<int64_t> times,
                  int32_t colour)
{
    LevelObject obj;
    obj.id = id;
    obj.symbol = QStringLiteral("ES");
    obj.kind = kind;
    double* priceSlots[] = {&obj.price1, &obj.price2, &obj.price3};
    int64_t* timeSlots[] = {&obj.t1_ms, &obj.t2_ms, &obj.t3_ms};
    int slot = 0;
    for (const double price : prices)
        *priceSlots[slot++] = price;
    slot = 0;
    for (const int64_t time : times)
        *timeSlots[slot++] = time;
    obj.color_index = colour;
    return obj;
}

LevelTouchSummary summary(int touches, int respected, int broken)
{
    LevelTouchSummary s;
    s.touchCount = touches;
    s.respectedCount = respected;
    s.brokenCount = broken;
    s.backfilledFromMs = kBackfilledFromMs;
    return s;
}

// The price is fixed at 5318 because these rows belong to level 1, which lies there.
LevelTouchRow touch(int64_t tsMs, LevelTouchKind kind, double reactionTicks)
{
    LevelTouchRow row;
    row.tsMs = tsMs;
    row.kind = int32_t(kind);
    row.price = 5318;
    row.reactionTicks = reactionTicks;
    row.mfeTicks = reactionTicks + 2;
    row.timeAtLevelMs = 1;
    row.source = int32_t(LevelTouchSource::Live);
    return row;
}

// Falls back to the generated bars when the variable is unset or its file cannot be opened. A file
// that opens is used as it is, even when empty.
QByteArray levelsShotBars()
{
    QFile file(qEnvironmentVariable("VELTRANE_CHARTV3SHOT_JSON"));
    if (!file.fileName().isEmpty() && file.open(QIODevice::ReadOnly))
        return file.readAll();
    return esBarWalkJson(false);
}

} // namespace

QList<LevelObject> levelsShotLevels()
{
    using L = LevelObject;
    QList<LevelObject> levels{
        level(1, L::kPlainLevel, {5318}, {}, 4),
        level(2, L::kZone, {5296, 5286}, {}, 7),
        level(3, L::kTrend, {5282, 5322}, {1700001200000, 1700007200000}, 9),
        level(4, L::kPlainLevel, {5308}, {}, 6),
        level(5, L::kPlainLevel, {5326}, {}, 2),
        level(6, L::kRiskReward, {5300, 5293, 5314}, {1700002700000, 1700004680000}, 8),
        level(7, L::kVpvr, {5300, 5300}, {1700000300000, 1700001920000}, 3),
        level(8, L::kGann, {5300}, {1700003300000}, 5),
        level(9, L::kChannel, {5300, 5312, 5292}, {1700005700000, 1700007500000, 1700005700000}, 4),
        level(10, L::kFork, {5298, 5314, 5300}, {1700003720000, 1700005400000, 1700005400000}, 7),
        level(11, L::kNote, {5322}, {1700006000000}, 2),
    };
    // Indexes are one less than the ids, so levels[3] is level 4. Inserting a drawing earlier in
    // the list would move these settings to another one.
    levels[3].muted = true;
    levels[6].params_json = QStringLiteral("{\"rows\":24,\"va\":70}");
    levels[10].note = QStringLiteral("watch this level");
    levels[10].alert_armed = false;
    return levels;
}

QHash<int64_t, LevelTouchSummary> levelsShotTouchLayer()
{
    // The numbers agree with the rows below: three Respected and one Broken make four touches. The
    // rows run newest first, and lastTouchMs equals the time of the first.
    LevelTouchSummary first = summary(4, 3, 1);
    first.lastTouchMs = 1700004200000;
    first.recent = {touch(1700004200000, LevelTouchKind::Respected, 6), touch(1700003300000, LevelTouchKind::Broken, 1),
                    touch(1700002520000, LevelTouchKind::Respected, 5),
                    touch(1700001920000, LevelTouchKind::Respected, 4)};
    return {{1, first}, {2, summary(2, 2, 0)}, {3, summary(3, 1, 2)}};
}

int runLevelsShotMode(QApplication* app, const QString& path)
{
    enterHarnessSandbox(app, QStringLiteral("levelsshot"));
    // Needs a name to live until the function returns; an unnamed temporary would end on this
    // line.
    const TemporarySettingsSandbox settings;
    qputenv("VELTRANE_CAPTURE", "1");
    setDepthClockMs(kChartShotClockMs);
    // The chart opens on the volume timeframe, which reads the "tpo" history.
    SnapshotStore::instance().ingestHistory(QStringLiteral("ES"), QStringLiteral("tpo"), levelsShotBars());

    // Declared before the chart, which holds its address, so that it is destroyed after the chart.
    EngineHandle engine;
    ChartCanvasV3 chart(&engine);
    chart.setDrawingAuthoring(true);
    chart.resize(kLevelsChartSize);
    chart.show();
    runEventPasses(kLevelsSettlePasses);

    chart.setLevels(levelsShotLevels());
    chart.setLevelTouchLayer(levelsShotTouchLayer());
    chart.setDrawTool(ChartCanvasV3::kDisabledTool);
    harnessPress(&chart, kClearClick);
    harnessRelease(&chart, kClearClick);
    runEventPasses(kCardPasses);
    // The card needs the level's hit region, which the frame after setLevels drew.
    chart.repaint();
    chart.hoverLevel(1);
    // Gives the card time to appear before the grab.
    runEventPasses(kCardPasses);

    // An empty path skips the grab and counts as a failure. The facts are reported either way.
    const bool saved = !path.isEmpty() && chart.grab().toImage().save(path);
    std::fprintf(stderr, "levelsshot: %s -> %s (H+Zone+Trend+mutedH+new+badges+card)\n", saved ? "saved" : "FAILED",
                 path.toLocal8Bit().constData());
    QList<QPair<QString, QString>> facts{
        {QStringLiteral("bars"), QString::number(chart.parts().workspaceBuild.loadedBars())},
        {QStringLiteral("levels"), QString::number(chart.parts().ownerInputs.levels.size())}};
    facts += chartDrawnContent(chart);
    reportShotContent(path, facts);
    return saved ? 0 : 1;
}

} // namespace veltrane

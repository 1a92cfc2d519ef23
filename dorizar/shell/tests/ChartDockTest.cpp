/*
 * Opens the shell's main chart, extra chart docks, grid cells and film charts, and checks what
 * passes between them and the settings, the level store, the touch engine, the link groups, the
 * studies menu and the market streams. A test typically stores settings or levels, opens a chart
 * through a fixture helper, then emits a signal, moves a bus or triggers an action and reads the
 * outcome from the chart's parts() or the shell's state. Settings are read when a chart opens, so
 * they have to be written first. The level store, touch engine, backfiller and snapshot store are
 * shared by the whole process and must be emptied where an earlier test could show through. Work
 * done off the GUI thread needs an explicit wait or delivery before it is checked.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellGammaState.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellTradeDockState.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartGridPanel.h"
#include "charts/CompareSeriesData.h"
#include "dom/DomV2Window.h"
#include "journal/LevelBackfiller.h"
#include "journal/LevelObject.h"
#include "journal/LevelTouchEngine.h"
#include "journal/LevelTouchRow.h"
#include "journal/LevelUndoStack.h"
#include "journal/LevelsStore.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/MarketRoot.h"
#include "marketdata/SnapshotStore.h"
#include "panels/framework/EconCalendarModel.h"
#include "panels/framework/EconCalendarWindow.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TimeframeBus.h"
#include "marketdata/WorkspaceBuildService.h"
#include "marketdata/WsStreamClient.h"
#include "panels/framework/LinkGroupDock.h"
#include "panels/duzatools/ObjectTreeWindow.h"
#include "replay/GameFilmWindow.h"
#include "services/SettingsBehind.h"
#include "shell/LiveSoundCues.h"
#include "shell/ShellChartState.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellPromptState.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellFeedHelpers.h"
#include "studies/ChartStudyList.h"
#include "studies/StudyConfigDialog.h"
#include "studies/StudyRegistry.h"
#include "ui/ToastManager.h"

#include "HeldReplayTicks.h"
#include "ShellTestSupport.h"
#include "services/tests/LogTestSupport.h"
#include "TestHttpServer.h"
#include "GuiThreadWorkRecorder.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QAction>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalBlocker>
#include <QTest>
#include <QUrlQuery>
#include <QVariant>

#include <functional>
#include <memory>
#include <thread>

namespace veltrane {
namespace {

using testing_support::plainLevel;

// The shell comes from the base fixture; this one adds the level singletons' clean-up and one
// opener for each kind of chart. The openers return null when the chart is missing, so callers
// assert on the pointer before using it.
class ChartDockTest : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        // Stored levels, running backfill jobs and touch classifiers live in three separate
        // singletons, so each is emptied on its own. A job left from an earlier test would upset
        // the counts of windows asked for, and a leftover level would appear on a chart of its
        // symbol.
        LevelsStore::instance().clearAll();
        LevelBackfiller::instance().cancelAll();
        LevelTouchEngine::instance().clear();
    }

    // Stored under its own id and drawn an hour ago, so its backfill has windows to ask for.
    static LevelObject drawnAnHourAgo(int64_t id, const QString& symbol, double price)
    {
        // The chosen id replaces the one from plainLevel, so tests can name a level before it is
        // stored. The check on upsert is an EXPECT because an ASSERT cannot be used in a function
        // that returns a value.
        LevelObject level = plainLevel(symbol, price);
        level.id = id;
        level.created_ms = QDateTime::currentMSecsSinceEpoch() - 3'600'000;
        EXPECT_EQ(LevelsStore::instance().upsert(level), id);
        // Read back from the store and not returned from the local copy, so the callers compare
        // against the creation time as stored.
        return LevelsStore::instance().byId(id);
    }

    // Four prints that make a respected touch of a level at `price` (a 0.25 tick).
    static void respectedVisit(const QString& symbol, double price)
    {
        // For a level at 5000.0 the prints are 5002.0, 5000.25, 4999.75 and 5001.0: an approach
        // from above, one tick short, one tick through, and a move back out. The order matters,
        // since a touch is judged from the path of prices.
        for (const double offset : {2.0, 0.25, -0.25, 1.0})
            LevelTouchEngine::instance().onTick(symbol, price + offset);
    }

    void TearDown() override
    {
        // After the base has finished with the shell, the levels stored by the test are dropped so
        // that they do not stay in the process-wide store.
        SkippedStartupShellFixture::TearDown();
        LevelsStore::instance().clearAll();
    }

    ChartCanvasV3* openMainChart()
    {
        // The slot makes the dock on the first call and shows the same one again on later calls,
        // so this helper can be used to reopen the chart as well.
        shell->onAddChartCanvasV3Panel();
        return shell->chartCanvas;
    }

    // The other kinds of chart, each as the shell makes it.
    ChartCanvasV3* openExtraChart(const QString& symbol)
    {
        // openExtraChartDock makes the dock but leaves placing it to the caller, unlike the main
        // chart's slot. Tests that just inspect the chart skip the placing.
        ads::CDockWidget* dock = shell->openExtraChartDock(symbol, QString());
        shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
        return qobject_cast<ChartCanvasV3*>(dock->widget());
    }
    ChartCanvasV3* openGridCell()
    {
        // value(0) gives null for a grid without cells, so both a missing panel and an empty one
        // come back as null.
        shell->onAddChartGridPanel();
        return shell->chartState->chartGridPanel ? shell->chartState->chartGridPanel->cells().value(0) : nullptr;
    }
    ChartCanvasV3* openFilmChart(const QString& symbol)
    {
        // The session's window is found as the last extra panel, so it has to be picked up right
        // after opening, before another panel is added.
        shell->openGameFilmSession(symbol, 1000, 2000, false, QString(), false, 0);
        auto* film = qobject_cast<GameFilmWindow*>(shell->extraPanels.last().window.data());
        return film ? film->chart() : nullptr;
    }

    // The dock is filed under "chartCanvas", while its object name, by which the link groups know
    // it, is "chartCanvasV3". The two keys are not interchangeable. The grid uses "chartGrid" for
    // both.
    ads::CDockWidget* mainChartDock() const { return shell->panelState->singletonDocks.value(QStringLiteral("chartCanvas")); }
    ads::CDockWidget* gridDock() const { return shell->panelState->singletonDocks.value(QStringLiteral("chartGrid")); }

    // A fresh shell reading the same settings, as the next start does.
    ChartCanvasV3* restartAndOpenMainChart()
    {
        // The old window is destroyed before the new one is built; assigning the new shell
        // directly would have both alive for a moment. Pointers to the old chart are dead
        // afterwards, so callers take the returned one.
        shell.reset();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        return openMainChart();
    }
};

// Follows the main chart's dock through a close and a reopen, and sets it against an extra chart
// in the one respect that matters for orders, click trading.
TEST_F(ChartDockTest, MainChartDockIsNamedKeptOnCloseAndTheOnlyTradingChart)
{
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    ads::CDockWidget* dock = mainChartDock();
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->objectName(), QStringLiteral("chartCanvasV3"));
    EXPECT_EQ(dock->property("i18nEnglish").toString(), QStringLiteral("Chart"));
    EXPECT_EQ(dock->widget(), chart);
    // Without this flag closing just hides the dock, which is what keeps `dock` and `chart` valid
    // for the checks after closeDockWidget below.
    EXPECT_FALSE(dock->features().testFlag(ads::CDockWidget::DockWidgetDeleteOnClose));
    EXPECT_NE(dock->dockAreaWidget(), nullptr) << "the slot places it";
    EXPECT_TRUE(chart->parts().overlays.trading.clickTrading());

    // The extra chart is opened while the main one exists, so its switched-off click trading is a
    // property of its kind and not of being opened second.
    ads::CDockWidget* extra = shell->openExtraChartDock(QStringLiteral("NQ"), QString());
    EXPECT_FALSE(qobject_cast<ChartCanvasV3*>(extra->widget())->parts().overlays.trading.clickTrading());

    dock->closeDockWidget();
    shell->onAddChartCanvasV3Panel();
    EXPECT_EQ(mainChartDock(), dock);
    EXPECT_EQ(shell->chartCanvas, chart) << "reopening shows the same chart";
    EXPECT_FALSE(dock->isClosed());
}

// Pins the defaults that the next test turns round one by one; a changed default has to be changed
// in both places, or that test stops proving that its key is read.
TEST_F(ChartDockTest, EmptySettingsGiveTheDefaultOverlays)
{
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->isHeatmapEnabled());
    EXPECT_TRUE(chart->parts().overlaySwitches.isVolumeProfileEnabled());
    EXPECT_TRUE(chart->parts().overlaySwitches.isClusterBubblesEnabled());
    EXPECT_TRUE(chart->parts().overlaySwitches.isGexEnabled());
    EXPECT_TRUE(chart->parts().overlaySwitches.isGammaLadderEnabled());
    // The stored-settings test uses 0 for the position, so the two values stay distinguishable.
    EXPECT_EQ(chart->parts().overlaySwitches.gammaLadderPos(), 2);
    EXPECT_FALSE(chart->parts().overlaySwitches.isSessionVolumeProfileEnabled());
    EXPECT_FALSE(chart->parts().overlaySwitches.isNakedPocEnabled());
    EXPECT_FALSE(chart->parts().overlaySwitches.isDevelopingVaEnabled());
}

// Each key is stored as the opposite of its default, so a key that is not read shows up as a
// failed expectation. The gamma ladder's position goes from 2 to 0 for the same reason.
TEST_F(ChartDockTest, StoredOverlaySwitchesAreApplied)
{
    // The values are written before the chart is opened, because the switches are taken from the
    // settings at that point.
    testing_support::TestSettings settings;
    for (const char* on : {"overlays/session_vp", "overlays/naked_poc", "overlays/developing_va"})
        settings.setValue(QLatin1String(on), true);
    for (const char* off :
         {"overlays/heatmap", "overlays/vp", "overlays/bubbles", "overlays/gex", "overlays/gammaLadder"})
        settings.setValue(QLatin1String(off), false);
    settings.setValue(QStringLiteral("overlays/gammaLadderPos"), 0);

    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    EXPECT_FALSE(chart->isHeatmapEnabled());
    EXPECT_FALSE(chart->parts().overlaySwitches.isVolumeProfileEnabled());
    EXPECT_FALSE(chart->parts().overlaySwitches.isClusterBubblesEnabled());
    EXPECT_FALSE(chart->parts().overlaySwitches.isGexEnabled());
    EXPECT_FALSE(chart->parts().overlaySwitches.isGammaLadderEnabled());
    EXPECT_EQ(chart->parts().overlaySwitches.gammaLadderPos(), 0);
    EXPECT_TRUE(chart->parts().overlaySwitches.isSessionVolumeProfileEnabled());
    EXPECT_TRUE(chart->parts().overlaySwitches.isNakedPocEnabled());
    EXPECT_TRUE(chart->parts().overlaySwitches.isDevelopingVaEnabled());
}

// One stored value and the condition the opened chart must meet. The name becomes part of the
// test's name, so it must be unique and made of letters, digits or underscores.
struct ChartSettingCase {
    const char* name;
    const char* key;
    QVariant value;
    // Receives an unconfigured chart as well, so a case for an ignored value can compare with the
    // default without spelling out what the default is.
    std::function<bool(const ChartCanvasV3& chart, const ChartCanvasV3& defaults)> holds;
};

// ChartDockTest already derives from the test base class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in that base a second time.
class ChartSettingTest : public ChartDockTest, public ::testing::WithParamInterface<ChartSettingCase> {};

TEST_P(ChartSettingTest, AppliedOnlyWithinItsLimits)
{
    const ChartSettingCase& c = GetParam();
    testing_support::TestSettings().setValue(QLatin1String(c.key), c.value);
    // A bare chart without a shell shows the values that an ignored setting has to leave in place.
    const ChartCanvasV3 defaults(nullptr);

    ChartCanvasV3* chart = openMainChart();

    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(c.holds(*chart, defaults));
}

// Candle style and scale mode each get one value outside the range and one inside it: the first
// must leave the default, the second must arrive unchanged. The compare symbol is stored as "nq"
// and expected as "NQ", so it is upper-cased on the way in.
INSTANTIATE_TEST_SUITE_P(
    Limits, ChartSettingTest,
    ::testing::Values(
        ChartSettingCase{"CandleStyleSevenIgnored", "chartV3/candleStyle", 7,
                         [](const ChartCanvasV3& c, const ChartCanvasV3& d) {
                             // Style 7 lies above the accepted range, so the chart must agree with
                             // the bare one, whatever style that has.
                             return c.parts().seriesPainter.candleStyle() == d.parts().seriesPainter.candleStyle();
                         }},
        ChartSettingCase{
            "CandleStyleInRangeApplied", "chartV3/candleStyle", 3,
            [](const ChartCanvasV3& c, const ChartCanvasV3&) { return c.parts().seriesPainter.candleStyle() == 3; }},
        ChartSettingCase{"ScaleModeMinusOneIgnored", "chartV3/scaleMode", -1,
                         [](const ChartCanvasV3& c, const ChartCanvasV3& d) {
                             // A negative mode is refused, not clamped to a neighbour; the
                             // comparison with the bare chart would also notice a clamp to a
                             // different mode.
                             return c.parts().plotGeometry.scaleMode == d.parts().plotGeometry.scaleMode;
                         }},
        ChartSettingCase{
            "ScaleModeInRangeApplied", "chartV3/scaleMode", 2,
            [](const ChartCanvasV3& c, const ChartCanvasV3&) { return c.parts().plotGeometry.scaleMode == 2; }},
        ChartSettingCase{"ScaleInvertApplied", "chartV3/scaleInvert", true,
                         [](const ChartCanvasV3& c, const ChartCanvasV3&) { return c.parts().plotGeometry.inverted; }},
        ChartSettingCase{"EmptyCompareSymbolSetsNone", "chartV3/compareSymbol", QString(),
                         [](const ChartCanvasV3& c, const ChartCanvasV3&) {
                             // The symbol would be empty after a set and a clear as well. The zero
                             // generation shows that the compare series was not changed at all.
                             return c.parts().compare.symbol().isEmpty() && c.parts().compare.generation() == 0;
                         }},
        ChartSettingCase{
            "CompareSymbolApplied", "chartV3/compareSymbol", QStringLiteral("nq"),
            [](const ChartCanvasV3& c, const ChartCanvasV3&) { return c.parts().compare.symbol() == "NQ"; }},
        ChartSettingCase{"CompareSpreadApplied", "chartV3/compareSpread", true,
                         [](const ChartCanvasV3& c, const ChartCanvasV3&) { return c.parts().compare.isSpread(); }}),
    [](const ::testing::TestParamInfo<ChartSettingCase>& info) { return std::string(info.param.name); });

// Saves a chart that differs from a new one in four ways, then reads the same four from a second
// shell built on the same settings.
TEST_F(ChartDockTest, SavedWorkspaceBringsTheChartsIntervalAndViewBack)
{
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    chart->setTimeframe(QStringLiteral("5m"));
    chart->setCandleStyle(3);
    chart->setScaleInverted(true);
    chart->setCompareSymbol(QStringLiteral("NQ"));
    // Set by hand, since this fixture leaves the normal startup out. The save's result is
    // asserted, so a refused save ends the test here and not as four odd mismatches after the
    // restart.
    shell->workspaceReady = true;
    ASSERT_TRUE(shell->saveWorkspace(true));

    chart = restartAndOpenMainChart();
    ASSERT_NE(chart, nullptr);
    // The interval is the delicate one of the four: besides the saved workspace there is the
    // shared timeframe, and applying that last would put the chart back on 1m.
    EXPECT_EQ(chart->parts().identity.timeframe, QStringLiteral("5m"))
        << "the process-wide 1m must not win over the saved one";
    EXPECT_EQ(chart->parts().seriesPainter.candleStyle(), 3);
    EXPECT_TRUE(chart->parts().plotGeometry.inverted);
    EXPECT_EQ(chart->parts().compare.symbol(), QStringLiteral("NQ"));
}

// Runs the whole path of a compare symbol: the chart takes the symbol, the shell requests its bars
// over HTTP, and the chart builds a line from what arrives.
TEST_F(ChartDockTest, CompareSymbolsHistoryIsFetchedByTheShellAndBuiltOnTheChart)
{
    // History stored by an earlier test in this process would build the compare line
    // before any fetch.
    SnapshotStore::instance().clear();
    test::TestHttpServer backend;
    ASSERT_TRUE(backend.listen());
    QJsonArray ohlc;
    for (int i = 0; i < 5; ++i)
        ohlc.append(QJsonObject{{"time", 1'772'700'000 + 60 * i}, {"open", 100}, {"high", 102}, {"low", 99},
                                {"close", 100 + i}, {"volume", 10}});
    // The reply is scripted before the chart opens. It holds five one-minute bars with closes from
    // 100 to 104, and its times are in seconds.
    backend.script("/api/chart",
                   {test::replyWithBody(QJsonDocument(QJsonObject{{"ohlc", ohlc}}).toJson(QJsonDocument::Compact))});
    // Points the shell at the local server before any chart can ask for bars. Being declared after
    // the server, the variable is put back before the server goes away.
    const testing_support::ScopedEnv address("VELTRANE_BACKEND_URL", backend.baseUrl().toStdString());
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    // Set before the compare symbol, because the compare bars are requested for the chart's
    // interval.
    chart->setTimeframe(QStringLiteral("1m"));

    chart->setCompareSymbol(QStringLiteral("NQ"));

    // The fetch and the build both finish later, so the test waits for the data to exist before it
    // reads through the pointer.
    ASSERT_TRUE(QTest::qWaitFor([chart] { return chart->parts().compare.data() != nullptr; }, 5000));
    // The fifth bar is at 1,772,700,000 + 60 * 4 = 1,772,700,240 seconds, and the closes are keyed
    // in milliseconds, hence the factor 1000. Its close is 100 + 4 = 104.
    EXPECT_EQ(chart->parts().compare.data()->closes.value(qint64(1'772'700'240) * 1000), 104.0);
    // The chart's own symbol may be requested on the same path, so all requests are looked through
    // and one for NQ is enough.
    bool askedForCompare = false;
    for (const test::HttpRequestRecord& request : backend.requestsTo("/api/chart"))
        askedForCompare |= QUrlQuery(QString::fromLatin1(request.query)).queryItemValue(QStringLiteral("symbol"))
                           == QLatin1String("NQ");
    EXPECT_TRUE(askedForCompare);
}

// The trend study is put on a new chart without being asked for. Removing it stores a dismissal,
// which keeps it away after a restart; removing a different study must not.
TEST_F(ChartDockTest, TrendStudyIsSeededUntilTheTraderRemovesItOnce)
{
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(ChartStudyList::typeIdsOf(chart->studyList()), QStringList{QStringLiteral("trendarchitect")});

    // Just the signal is sent, since the shell's reaction to it is under test. "vwap" is not on
    // the chart, which does not matter here.
    emit chart->studyRemoved(QStringLiteral("vwap"));
    // The setting is written off the GUI thread. Without this wait the check for "not dismissed"
    // would pass simply because nothing had been written yet.
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().value(QStringLiteral("studies/trendArchitectDismissed"), false).toBool());
    emit chart->studyRemoved(QStringLiteral("trendarchitect"));
    waitForSettingsBehind();
    EXPECT_TRUE(testing_support::TestSettings().value(QStringLiteral("studies/trendArchitectDismissed"), false).toBool());

    // The second shell reads the dismissal from the settings, so the seed is skipped although the
    // chart is new.
    chart = restartAndOpenMainChart();
    ASSERT_NE(chart, nullptr);
    EXPECT_FALSE(chart->hasStudy(QStringLiteral("trendarchitect")));
}

// The study's panel gets its rectangle when it is painted, so the rectangle is used as the sign of
// whether, and where, the panel was drawn.
TEST_F(ChartDockTest, TheSeededTrendStudyShowsItsPanelOnTheMainChart)
{
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(chart->hasStudy(QStringLiteral("trendarchitect")));
    chart->resize(572, 400);
    QJsonArray bars;
    // 120 one-minute bars that rise by a quarter point each, from a close of 5000.0 to 5000 + 0.25
    // * 119 = 5029.75, a plain trend for the study to read.
    for (int i = 0; i < 120; ++i) {
        const double close = 5000.0 + 0.25 * i;
        bars.append(QJsonObject{{"time", 1772718000.0 + 60.0 * i}, {"open", close - 0.25}, {"high", close + 0.5},
                                {"low", close - 0.75}, {"close", close}, {"volume", 100.0}});
    }
    // The bars must be stored under the chart's own symbol and interval key; under another key the
    // chart would not pick them up.
    SnapshotStore::instance().ingestHistory(chart->symbol(), storeTimeframeKey(chart->parts().identity.timeframe),
                                            QJsonDocument(QJsonObject{{"ohlc", bars}}).toJson(QJsonDocument::Compact));
    // Delivers the notice of the new history now, without running the whole event loop, so that
    // the bars are loaded but no frame is painted in between.
    QCoreApplication::sendPostedEvents();
    ASSERT_GT(chart->parts().workspaceBuild.loadedBars(), 0);
    EXPECT_TRUE(chart->parts().trendPanel.rect().isNull()) << "nothing painted yet";

    // Forces one synchronous paint. The panel's rectangle is read afterwards, and it must sit 6
    // pixels in from the plot's left and top edges.
    chart->grab();
    const QRectF panel = chart->parts().trendPanel.rect();
    ASSERT_FALSE(panel.isNull()) << "the panel is drawn with the chart's first frame of bars";
    EXPECT_EQ(panel.topLeft(), QPointF(chart->parts().plotGeometry.left + 6, chart->parts().plotGeometry.top + 6));
}

// The stored list already contains the study that a new chart would be seeded with. Exactly two
// entries in the stored order show that restoring and seeding do not both add it.
TEST_F(ChartDockTest, SavedStudiesAreRestoredAndTheSeedNeverDoubled)
{
    // Written before the chart opens, as the studies are restored at that point. The list is a
    // JSON array held as bytes.
    testing_support::TestSettings().setValue(QStringLiteral("studies/chartV3"),
                         QByteArray(R"([{"type":"vwap","pane":0,"inputs":{}},)"
                                    R"({"type":"trendarchitect","pane":0,"inputs":{}}])"));

    ChartCanvasV3* chart = openMainChart();

    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(ChartStudyList::typeIdsOf(chart->studyList()), (QStringList{QStringLiteral("vwap"), QStringLiteral("trendarchitect")}));
}

// The title is built from the chart's symbol, so it has to change together with it. Both are read
// without a wait, as the bus calls its followers directly.
TEST_F(ChartDockTest, TitleFollowsTheChartSymbol)
{
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(mainChartDock()->windowTitle(), QStringLiteral("Chart · ES")) << "a new chart shows ES";

    shell->symbolBus->setSymbol(QStringLiteral("NQ"));

    EXPECT_EQ(chart->symbol(), QStringLiteral("NQ"));
    EXPECT_EQ(mainChartDock()->windowTitle(), QStringLiteral("Chart · NQ"));
}

// Crosshair times go to the dock's group without a condition, while interval changes need the
// dock's sync switch. Both are tested by sending the chart's signals and reading the group's
// stored value.
TEST_F(ChartDockTest, CrosshairGoesToGroupOneAndTheIntervalOnlyWhenSynced)
{
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    LinkGroupManager* groups = shell->linkGroupManager;
    ASSERT_NE(groups, nullptr);

    emit chart->crosshairTimeChanged(1234);
    EXPECT_EQ(groups->groupCrosshair(1), 1234) << "a dock without an entry is in group 1";

    // The dock is known to the groups by its object name, not by the key of the singleton map.
    groups->assign(QStringLiteral("chartCanvasV3"), 3);
    emit chart->crosshairTimeChanged(5678);
    EXPECT_EQ(groups->groupCrosshair(3), 5678);

    // Sent while the switch is still off, so group 3 must stay without an interval. The same
    // signal with 15m after switching on has to arrive.
    emit chart->timeframeChanged(QStringLiteral("5m"));
    EXPECT_TRUE(groups->groupInterval(3).isEmpty()) << "timeframes are shared only when synced";
    groups->setSyncTf(QStringLiteral("chartCanvasV3"), true);
    emit chart->timeframeChanged(QStringLiteral("15m"));
    EXPECT_EQ(groups->groupInterval(3), QStringLiteral("15m"));
}

// Moves the shared symbol from ES to NQ and checks everything that hangs on the shown symbol:
// drawn levels, touch watching, backfill jobs, the undo history and the level summary.
TEST_F(ChartDockTest, LinkSymbolMovesLevelsTouchesBackfillAndClearsUndo)
{
    // The held replay records each window asked for and does not answer, so a job stays in flight
    // and the number of requests tells whether the next one was allowed to start.
    testing_support::HeldReplayTicks replay;
    ASSERT_TRUE(replay.start());
    LevelsStore& store = LevelsStore::instance();
    // An ES level and two NQ levels, stored before the chart opens. The creation time an hour ago
    // gives each a past to be backfilled.
    const LevelObject es = drawnAnHourAgo(9001, QStringLiteral("ES"), 5000.0);
    const LevelObject nq1 = drawnAnHourAgo(9002, QStringLiteral("NQ"), 18000.0);
    drawnAnHourAgo(9003, QStringLiteral("NQ"), 18100.0);
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->parts().ownerInputs.levels.size(), 1);
    EXPECT_EQ(chart->parts().ownerInputs.levels.first().id, es.id);
    ASSERT_TRUE(testing_support::waitFor([&] { return replay.asked().size() == 1; })) << "the ES level's first window";
    // Puts an entry on the undo history by hand, so that the check for an empty history after the
    // switch means something.
    levelUndoStack(shell.get()).pushCreate(es);

    // With the ES job unanswered, the second request can come only if that job is dropped. If it
    // were kept, the NQ jobs would queue behind it and the count would stay at 1.
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));

    EXPECT_EQ(chart->symbol(), QStringLiteral("NQ"));
    ASSERT_EQ(chart->parts().ownerInputs.levels.size(), 2);
    EXPECT_EQ(chart->parts().ownerInputs.levels.first().id, nq1.id);
    ASSERT_TRUE(testing_support::waitFor([&] { return replay.asked().size() == 2; }))
        << "the ES job still held in flight keeps the NQ ones waiting";
    // The first NQ window starts at the creation time of the first NQ level, so the jobs are taken
    // in the order of the levels.
    EXPECT_EQ(replay.asked().last(), (QPair<QString, qint64>{QStringLiteral("NQ"), nq1.created_ms}));
    // The prints run from 17999.75 to 18002, near the first NQ level and far from the second at
    // 18100, so one touch is expected on the first.
    respectedVisit(QStringLiteral("NQ"), 18000.0);
    EXPECT_EQ(store.touchesFor(nq1.id, 10).size(), 1) << "the new symbol's prints reach its levels";
    EXPECT_TRUE(levelUndoStack(shell.get()).undo.isEmpty());
    EXPECT_EQ(shell->chartState->levelSummarySymbol, QStringLiteral("NQ"));
}

// The same clean-up as for a bus change, but started from the chart's own setSymbol, which is how
// a symbol typed on the chart arrives.
TEST_F(ChartDockTest, ASymbolTypedOnTheChartDropsTheOldBackfillAndUndoHistory)
{
    testing_support::HeldReplayTicks replay;
    ASSERT_TRUE(replay.start());
    const LevelObject es = drawnAnHourAgo(9011, QStringLiteral("ES"), 5000.0);
    const LevelObject nq = drawnAnHourAgo(9012, QStringLiteral("NQ"), 18000.0);
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(testing_support::waitFor([&] { return replay.asked().size() == 1; }));
    levelUndoStack(shell.get()).pushCreate(es);

    // The shell hears of this from the chart. The backfill of ES must be dropped and the undo
    // history emptied on this road too, or an undo could change levels of a market no longer
    // shown.
    chart->setSymbol(QStringLiteral("NQ"));

    ASSERT_TRUE(testing_support::waitFor([&] { return replay.asked().size() == 2; })) << "the NQ level is not queued behind ES";
    EXPECT_EQ(replay.asked().last(), (QPair<QString, qint64>{QStringLiteral("NQ"), nq.created_ms}));
    EXPECT_TRUE(levelUndoStack(shell.get()).undo.isEmpty());
}

// Separates two kinds of news from the store: a change of levels of any symbol refreshes the
// chart's levels and summaries, while news about touches counts just for the chart's own symbol.
TEST_F(ChartDockTest, StoreChangesOfAnySymbolRepushTheChartsOwnLevels)
{
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    LevelsStore& store = LevelsStore::instance();
    const int64_t es = store.upsert(plainLevel(QStringLiteral("ES"), 5000.0));
    ASSERT_GT(es, 0);
    // Touches recorded while the store is held silent: only what the chart hears afterwards
    // can bring them to its summaries.
    const auto recordSilently = [&store, es](int64_t atMs) {
        // Blocks the store's signals for the length of the call, so the touch is stored but nobody
        // is told. The ASSERT inside leaves the lambda, not the test.
        const QSignalBlocker silent(&store);
        LevelTouchRow row;
        row.tsMs = atMs;
        row.price = 5000.0;
        ASSERT_TRUE(store.recordTouch(es, QStringLiteral("ES"), row));
    };
    // Reads the count from the summaries the chart paints with, not from the store, so it stays
    // behind until the chart refreshes. A level without a summary gives a default entry.
    const auto touchesShown = [chart, es] { return chart->parts().drawingPainter.summaries().value(es).touchCount; };
    ASSERT_EQ(touchesShown(), 0);
    // The store now has one touch and the chart still shows 0; the gap is what the next store
    // change must close.
    recordSilently(1'000);
    // Taken before the NQ level is stored, so that the wait below can tell a new push from the
    // earlier ones.
    const int revision = chart->parts().ownerInputs.levelRevision;

    const int64_t nq = store.upsert(plainLevel(QStringLiteral("NQ"), 18000.0));

    // Told once the level is on disk.
    EXPECT_TRUE(QTest::qWaitFor([&] { return chart->parts().ownerInputs.levelRevision > revision; }, 5000));
    ASSERT_EQ(chart->parts().ownerInputs.levels.size(), 1) << "only the chart's own symbol is shown";
    EXPECT_EQ(chart->parts().ownerInputs.levels.first().id, es);
    // Prints that would make a touch are sent at the NQ level's price. No chart shows NQ, so the
    // engine has no classifier for it and nothing is recorded.
    respectedVisit(QStringLiteral("NQ"), 18000.0);
    EXPECT_TRUE(store.touchesFor(nq, 10).isEmpty()) << "nor watched";
    EXPECT_EQ(touchesShown(), 1) << "a store change of any symbol brings the chart's summaries up to date";

    // The store holds two touches, the chart shows one. Two signals for NQ must leave it so; the
    // one for "es", in lower case, must bring it to 2.
    recordSilently(2'000);
    emit store.touchesChanged(QStringLiteral("NQ"));
    emit LevelBackfiller::instance().backfillDone(7, QStringLiteral("NQ"), 3);
    EXPECT_EQ(touchesShown(), 1) << "another symbol's touches change nothing here";
    emit store.touchesChanged(QStringLiteral("es"));
    EXPECT_EQ(touchesShown(), 2) << "its own touches, in any case, do";
    // The third touch stays hidden until the backfill of ES reports that it is done, which is the
    // other signal that refreshes the summaries.
    recordSilently(3'000);
    emit LevelBackfiller::instance().backfillDone(7, QStringLiteral("ES"), 3);
    EXPECT_EQ(touchesShown(), 3) << "and so does its own backfill";
}

// Sends the chart's four requests and checks where the shell puts each one: two in lists on its
// chart state, one as a toast, and one as a dialog.
TEST_F(ChartDockTest, ChartRequestsReachFilmRoomPatternMemorySnapshotAndStudyDialog)
{
    QStringList toasts;
    // The recorder writes into a local list by reference, so it is taken off again as soon as the
    // signals have been sent.
    ToastManager::instance().setRecorder([&toasts](int, const QString& text) { toasts.append(text); });
    // Guarded pointers become null when a box is deleted, so a dialog that has gone fails the cast
    // check and is not read after its end.
    QList<QPointer<QWidget>> modals;
    // Takes the place of running the box modally, which would block the test waiting for a user.
    shell->promptState->runModalBox = [&modals](QWidget* box) { modals.append(box); };
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);

    emit chart->filmRoomRequested(QStringLiteral("ES"), 1000, 2000, QStringLiteral("opening drive"));
    emit chart->patternMemoryRequested(QStringLiteral("ES"), 60000, QStringLiteral("last minute"));
    emit chart->snapshotCopied(QStringLiteral("ES"));
    emit chart->studyConfigRequested(7, QPoint(10, 10));
    ToastManager::instance().setRecorder({});

    ASSERT_EQ(shell->chartState->filmRoomRequests.size(), 1);
    // The request carries symbol, span and context line through unchanged; the practice flag is
    // not part of the signal and has to be false for a request from the chart.
    const ShellChartState::FilmRoomRequest& film = shell->chartState->filmRoomRequests.first();
    EXPECT_EQ(film.symbol, QStringLiteral("ES"));
    EXPECT_EQ(film.fromMs, 1000);
    EXPECT_EQ(film.toMs, 2000);
    EXPECT_FALSE(film.practice) << "the chart opens a replay";
    EXPECT_EQ(film.contextLine, QStringLiteral("opening drive"));
    ASSERT_EQ(shell->chartState->patternMemoryRequests.size(), 1);
    EXPECT_EQ(shell->chartState->patternMemoryRequests.first().lastMinuteStartMs, 60000);
    EXPECT_EQ(toasts, QStringList{QStringLiteral(
                          "Chart snapshot copied — ES — Pixel-exact PNG on the clipboard. Paste it anywhere.")});
    ASSERT_EQ(modals.size(), 1);
    auto* dialog = qobject_cast<StudyConfigDialog*>(modals.first().data());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->studyId(), 7u);
    EXPECT_EQ(dialog->chart(), chart);
    EXPECT_EQ(dialog->parent(), shell.get());

    // An extra chart's legend gear opens the settings of its own study.
    shell->onAddAnotherChartV3();
    // The new chart is found as the last extra panel. Its dialog must name study 9 and this chart;
    // a handler tied to the main chart would show the wrong study's settings.
    ASSERT_FALSE(shell->extraPanels.isEmpty());
    auto* extra = qobject_cast<ChartCanvasV3*>(shell->extraPanels.last().window.data());
    ASSERT_NE(extra, nullptr);
    ASSERT_NE(extra, chart);
    emit extra->studyConfigRequested(9, QPoint(10, 10));
    ASSERT_EQ(modals.size(), 2);
    auto* extraDialog = qobject_cast<StudyConfigDialog*>(modals.last().data());
    ASSERT_NE(extraDialog, nullptr);
    EXPECT_EQ(extraDialog->studyId(), 9u);
    EXPECT_EQ(extraDialog->chart(), extra);
}

// Edits made in the object tree are handled through the chart it is bound to, so they reach the
// store and the undo history as the chart's own edits do.
TEST_F(ChartDockTest, ObjectTreeEditsTakeTheChartsRoadToTheStore)
{
    // The tree's dock is put together by hand and filed under "objectTree" before the chart is
    // opened, because opening the chart is what binds a tree that is already there.
    ads::CDockWidget* treeDock = shell->makePanelDock(QStringLiteral("Object Tree"));
    treeDock->setObjectName(QStringLiteral("object-tree-panel"));
    auto* tree = new ObjectTreeWindow(treeDock);
    treeDock->setWidget(tree);
    shell->panelState->singletonDocks.insert(QStringLiteral("objectTree"), treeDock);
    const int64_t id = LevelsStore::instance().upsert(plainLevel(QStringLiteral("ES"), 5000.0));

    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(tree->boundChart, chart);

    emit tree->levelMuteToggleRequested(id, true);
    EXPECT_TRUE(LevelsStore::instance().byId(id).muted);
    emit tree->levelDeleteRequested(id);
    // A lookup of a deleted level gives back a default one, whose id is 0.
    EXPECT_EQ(LevelsStore::instance().byId(id).id, 0);
    // One entry after a mute and a delete: the delete can be undone, and the mute has not added an
    // entry.
    EXPECT_EQ(levelUndoStack(shell.get()).undo.size(), 1) << "the tree's delete is undoable like the chart's";
}

// With no main chart to sit beside, the grid must find a place of its own and must not float.
TEST_F(ChartDockTest, GridWithoutMainChartGoesToTheCentreAndASecondCallOnlyRaisesIt)
{
    shell->onAddChartGridPanel();
    ads::CDockWidget* grid = gridDock();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->objectName(), QStringLiteral("chartGrid"));
    EXPECT_EQ(grid->property("i18nEnglish").toString(), QStringLiteral("Chart Grid"));
    EXPECT_NE(grid->dockAreaWidget(), nullptr);
    EXPECT_FALSE(grid->isFloating());
    EXPECT_FALSE(grid->features().testFlag(ads::CDockWidget::DockWidgetDeleteOnClose));
    // Counted before closing. The same number after the second call shows that no second dock was
    // made.
    const int docks = shell->dockManager->dockWidgetsMap().size();

    grid->closeDockWidget();
    shell->onAddChartGridPanel();

    EXPECT_EQ(gridDock(), grid);
    EXPECT_FALSE(grid->isClosed());
    EXPECT_EQ(shell->dockManager->dockWidgetsMap().size(), docks);
}

// Covers where the grid is placed when a main chart is open, how it restores its cells, and which
// cell follows the group: the symbol goes to the active cell, the timeframe to both.
TEST_F(ChartDockTest, GridJoinsTheMainChartsAreaAndFollowsItsLinkGroup)
{
    testing_support::TestSettings().setValue(QStringLiteral("studies/chartGrid"),
                         QByteArray(R"([{"symbol":"ES","timeframe":"5m"},{"symbol":"CL","timeframe":"1h"}])"));
    // Opened first, so that there is a dock area for the grid to join as a tab.
    openMainChart();
    shell->onAddChartGridPanel();

    ASSERT_NE(gridDock(), nullptr);
    EXPECT_EQ(gridDock()->dockAreaWidget(), mainChartDock()->dockAreaWidget()) << "a tab beside the main chart";
    ChartGridPanel* grid = shell->chartState->chartGridPanel;
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->cells().size(), 2);
    EXPECT_EQ(grid->cells()[1]->symbol(), QStringLiteral("CL"));

    // Cell 0 is active and goes from ES to NQ. After cell 1 becomes active, GC goes there and cell
    // 0 keeps NQ, so the cells end as NQ and GC.
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    EXPECT_EQ(grid->cells()[0]->symbol(), QStringLiteral("NQ")) << "the first cell starts active and follows";
    grid->setActiveCell(grid->cells()[1]);
    shell->symbolBus->setSymbol(QStringLiteral("GC"));
    EXPECT_EQ(grid->cells()[1]->symbol(), QStringLiteral("GC"));
    EXPECT_EQ(grid->cells()[0]->symbol(), QStringLiteral("NQ"));

    // Unlike the symbol, the timeframe is taken by the inactive cell too.
    shell->timeframeBus->setTimeframe(QStringLiteral("15m"));
    EXPECT_EQ(grid->cells()[1]->parts().identity.timeframe, QStringLiteral("15m")) << "the cells share the timeframe";
    EXPECT_EQ(grid->cells()[0]->parts().identity.timeframe, QStringLiteral("15m"));
}

// The opposite direction of the test before: the grid tells its group which symbol its active cell
// has.
TEST_F(ChartDockTest, GridsActiveSymbolIsPublishedToItsGroup)
{
    testing_support::TestSettings().setValue(QStringLiteral("studies/chartGrid"), QByteArray(R"([{"symbol":"ES"},{"symbol":"CL"}])"));
    shell->onAddChartGridPanel();
    ChartGridPanel* grid = shell->chartState->chartGridPanel;
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->cells().size(), 2);

    // Making a cell active publishes its symbol without any change to the symbol itself. The grid
    // is in group 1 by default, and that group moves the shell's symbol bus.
    grid->setActiveCell(grid->cells()[1]);
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("CL")) << "group 1 drives the symbol bus";

    // Once the grid is in group 4, a new symbol goes to that group and the bus stays on CL.
    shell->linkGroupManager->assign(QStringLiteral("chartGrid"), 4);
    grid->cells()[1]->setSymbol(QStringLiteral("SI"));
    EXPECT_EQ(shell->linkGroupManager->groupSymbol(4), QStringLiteral("SI"));
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("CL"));
}

// A combination of group and sync switch, with whether another panel of the same group should hear
// the chart's interval.
struct IntervalSyncCase {
    const char* name;
    int group;  // 0: the chart dock has no entry
    bool sync;
    bool reaches;
};

class ChartIntervalSyncTest : public ChartDockTest, public ::testing::WithParamInterface<IntervalSyncCase> {};

// The chart's signal is sent once and a second, synced member of the same group listens, so the
// chart's own switch decides the outcome.
TEST_P(ChartIntervalSyncTest, TimeframeReachesTheGroupsOtherPanelsOnlyWhenSynced)
{
    const IntervalSyncCase& c = GetParam();
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    LinkGroupManager* groups = shell->linkGroupManager;
    // A dock without an entry counts as group 1, so the listener is put there for cases with group
    // 0. The chart itself is then deliberately not assigned.
    const int group = c.group == 0 ? 1 : c.group;
    if (c.group != 0)
        groups->assign(QStringLiteral("chartCanvasV3"), c.group);
    groups->setSyncTf(QStringLiteral("chartCanvasV3"), c.sync);
    // A plain object with a name is enough to be a member, since the groups know their panels by
    // object name.
    QObject otherPanel;
    otherPanel.setObjectName(QStringLiteral("otherPanel"));
    groups->assign(otherPanel.objectName(), group);
    groups->setSyncTf(otherPanel.objectName(), true);
    QString heard;
    // The listener writes into `heard`, which starts empty. An interval that does not arrive
    // therefore leaves an empty string to compare with.
    followLinkGroupInterval(groups, &otherPanel, [&heard](const QString& tf) { heard = tf; });

    emit chart->timeframeChanged(QStringLiteral("15m"));

    EXPECT_EQ(heard, c.reaches ? QStringLiteral("15m") : QString());
}

INSTANTIATE_TEST_SUITE_P(Groups, ChartIntervalSyncTest,
                         ::testing::Values(IntervalSyncCase{"NoEntrySyncedReachesGroupOne", 0, true, true},
                                           IntervalSyncCase{"NoEntryUnsyncedStaysHome", 0, false, false},
                                           IntervalSyncCase{"GroupThreeSyncedReachesGroupThree", 3, true, true},
                                           IntervalSyncCase{"GroupThreeUnsyncedStaysHome", 3, false, false}),
                         [](const ::testing::TestParamInfo<IntervalSyncCase>& info) { return std::string(info.param.name); });

// -- the studies menu the chart pops up --

QMenu* studyMenuGroup(const QMenu* menu, const QString& title)
{
    // An action without a submenu is passed over even if its text matches, so a plain entry is not
    // mistaken for a group. Without a match the result is null.
    for (const QAction* action : menu->actions()) {
        if (action->menu() && action->text() == title)
            return action->menu();
    }
    return nullptr;
}

// Accepts a null menu and finds nothing in it, so it can be called directly on the result of
// studyMenuGroup: a missing group then shows up as a missing entry.
QAction* studyMenuEntry(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu ? menu->actions() : QList<QAction*>{}) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// What was found in one walk through the menu. Group titles are kept in menu order and with
// repeats, so that a doubled submenu can be noticed.
struct StudyMenuCount {
    QStringList groups;
    int studies = 0;
};

// The study groups follow the chart presets' submenu and a separator.
StudyMenuCount countStudyMenu(const QMenu* addStudy)
{
    StudyMenuCount count;
    bool pastPresets = false;
    for (const QAction* action : addStudy->actions()) {
        // Turns true at the first separator and stays true. For a menu of Presets, separator,
        // Trend with three entries and Momentum with two, the presets are skipped and the result
        // is two groups and five studies.
        pastPresets = pastPresets || action->isSeparator();
        if (!pastPresets || !action->menu())
            continue;
        count.groups << action->text();
        // Counts each action of the submenu, so a group's submenu must hold nothing but studies
        // for the total to match the registry.
        count.studies += int(action->menu()->actions().size());
    }
    return count;
}

// Compares the menu with the registry after two pop-ups: each study is listed once, groups are not
// repeated, and a plug-in has a group of its own.
TEST_F(ChartDockTest, StudiesMenuListsEveryRegisteredStudyOnceInItsGroup)
{
    // A plug-in that arrived after the menu bar was built shows at the next pop-up.
    static const bool registered = studies::StudyRegistry::instance().registerStudy(
        {"chartdock-tape-pulse", "Tape Pulse", "Flow",
         [] { return studies::StudyRegistry::instance().create("vwap"); }, true},
        false);
    // The registry lives as long as the process, so the registration is kept in a static and runs
    // once even if the test is repeated; a second one under the same id would be a duplicate.
    ASSERT_TRUE(registered);
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    QMenu* addStudy = shell->addStudyMenu;
    ASSERT_NE(addStudy, nullptr);

    // Each request refills the menu. Sending it twice shows that the old entries are cleared and
    // not added to.
    emit chart->studiesMenuRequested(QPoint(40, 40));
    emit chart->studiesMenuRequested(QPoint(40, 40));
    shell->customStudiesMenu->hide();

    const StudyMenuCount count = countStudyMenu(addStudy);
    EXPECT_EQ(count.studies, int(studies::StudyRegistry::instance().entries().size())) << "a second pop-up adds nothing";
    // removeDuplicates changes the list it works on and returns how many entries it took out,
    // hence the copy.
    QStringList unique = count.groups;
    EXPECT_EQ(unique.removeDuplicates(), 0) << "one submenu per group";
    ASSERT_GE(count.groups.size(), 2);
    EXPECT_EQ(count.groups.mid(0, 2), (QStringList{QStringLiteral("Trend"), QStringLiteral("Momentum")}))
        << "groups in order of first occurrence";
    // The plug-in's entry has its title with a marker behind it, and the lookup needs the exact
    // text, spaces included.
    EXPECT_NE(studyMenuEntry(studyMenuGroup(addStudy, QStringLiteral("Plugin")), QStringLiteral("Tape Pulse   [plugin]")),
              nullptr)
        << "a plug-in is filed under Plugin, whatever its own category";
    // The plug-in named "Flow" as its category. No such group may appear, as it is filed by being
    // a plug-in.
    EXPECT_EQ(studyMenuGroup(addStudy, QStringLiteral("Flow")), nullptr);

    QAction* vwap = studyMenuEntry(studyMenuGroup(addStudy, QStringLiteral("Trend")), QStringLiteral("VWAP"));
    ASSERT_NE(vwap, nullptr);
    // Triggering the action runs the same handler as a click, so this checks the link from entry
    // to study and not just the text.
    vwap->trigger();
    EXPECT_TRUE(chart->hasStudy(QStringLiteral("vwap")));
}

// Ties four menu titles to the study type ids that they add. A title moved to another study would
// still be found in the menu but would fail here.
TEST_F(ChartDockTest, TheAutoTaGroupAddsTheStructureAndSessionStudies)
{
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    QMenu* autoTa = studyMenuGroup(shell->addStudyMenu, QStringLiteral("Auto TA"));
    ASSERT_NE(autoTa, nullptr);
    const std::pair<const char*, const char*> studiesOfTheGroup[] = {{"Swing Structure", "swings"},
                                                                    {"Auto S/R Zones", "srzones"},
                                                                    {"Session Levels", "sessions"},
                                                                    {"Session VWAP Bands", "vwapbands"}};
    // The submenu is looked up once for all four entries. That works because no pop-up comes in
    // between, which would refill the menu and replace them.
    for (const auto& [title, typeId] : studiesOfTheGroup) {
        QAction* action = studyMenuEntry(autoTa, QString::fromUtf8(title));
        ASSERT_NE(action, nullptr) << title;
        action->trigger();
        EXPECT_TRUE(chart->hasStudy(QString::fromLatin1(typeId))) << title;
    }
}

// The menu bar can be used before any chart exists, so the action has to open the main chart first
// and then add the study to it.
TEST_F(ChartDockTest, AddingAStudyWithoutAChartOpensOneAndBringsTheTrendStudyBack)
{
    // Stored so that the new chart is not seeded with the study; its presence afterwards is then
    // due to the menu entry.
    testing_support::TestSettings().setValue(QStringLiteral("studies/trendArchitectDismissed"), true);
    ASSERT_EQ(shell->chartCanvas, nullptr);
    QAction* trend =
        studyMenuEntry(studyMenuGroup(shell->addStudyMenu, QStringLiteral("Trend")), QStringLiteral("Redav Uravizara"));
    ASSERT_NE(trend, nullptr);

    trend->trigger();

    ASSERT_NE(shell->chartCanvas, nullptr);
    EXPECT_NE(mainChartDock(), nullptr);
    // Exactly one entry: opening the chart and adding the study together must not put it there
    // twice.
    EXPECT_EQ(ChartStudyList::typeIdsOf(shell->chartCanvas->studyList()), QStringList{QStringLiteral("trendarchitect")});
    waitForSettingsBehind();
    // Read with a default of true, so a missing key would fail as well; the dismissal has to be
    // stored as false.
    EXPECT_FALSE(testing_support::TestSettings().value(QStringLiteral("studies/trendArchitectDismissed"), true).toBool());
}

// -- drawings and studies on every chart --

TEST_F(ChartDockTest, EveryChartStoresItsDrawingsAndTakesStudiesFromItsOwnStudiesButton)
{
    testing_support::TestSettings().setValue(QStringLiteral("studies/chartGrid"), QByteArray(R"([{"symbol":"GC","timeframe":"1m"}])"));
    // Opened first and kept in view throughout: its levels and studies must stay as they are while
    // the other charts are worked on.
    ChartCanvasV3* mainChart = openMainChart();
    ASSERT_NE(mainChart, nullptr);
    struct Case {
        // Goes into the failure output through SCOPED_TRACE, since the same checks run for each
        // kind of chart.
        const char* name;
        std::function<ChartCanvasV3*()> open;
        bool alerted; // a replayed market's level watches no live price
    };
    // The openers are stored and run one at a time in the loop, so each chart is made after the
    // previous one has been checked.
    const Case cases[] = {
        {"an extra chart dock", [this] { return openExtraChart(QStringLiteral("NQ")); }, true},
        {"a grid cell", [this] { return openGridCell(); }, true},
        {"the film chart", [this] { return openFilmChart(QStringLiteral("CL")); }, false},
    };
    // The chart's pop-up refills "Add Study": the entry is looked up each time.
    const auto vwapEntry = [this] {
        return studyMenuEntry(studyMenuGroup(shell->addStudyMenu, QStringLiteral("Trend")), QStringLiteral("VWAP"));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartCanvasV3* chart = c.open();
        ASSERT_NE(chart, nullptr);
        const QString symbol = chart->symbol();
        ASSERT_FALSE(symbol.isEmpty());

        // The tool is chosen and one click placed, which is all a horizontal line needs. The
        // symbol is read from the chart, so the check does not depend on how the opener chose it.
        chart->setDrawTool(ChartCanvasV3::Horizontal);
        ASSERT_TRUE(chart->placeDrawingClick(4321.25, 0));
        // Looking under this symbol proves that the level was not filed under the main chart's
        // market.
        const QList<LevelObject> stored = LevelsStore::instance().forSymbol(symbol);
        ASSERT_EQ(stored.size(), 1) << "the click is stored under the chart's own symbol";
        EXPECT_EQ(stored.first().alert_armed, c.alerted);
        ASSERT_EQ(chart->parts().ownerInputs.levels.size(), 1) << "and the chart shows it";
        EXPECT_EQ(chart->parts().ownerInputs.levels.first().id, stored.first().id);
        // Drawing tools work for one drawing; afterwards the chart is back in selection.
        EXPECT_EQ(chart->drawTool(), ChartCanvasV3::Select);
        EXPECT_TRUE(mainChart->parts().ownerInputs.levels.isEmpty());
        // The undo is asked for on this chart, and both the store and the chart's list must lose
        // the level.
        emit chart->undoRequested();
        EXPECT_TRUE(LevelsStore::instance().forSymbol(symbol).isEmpty()) << "its own undo takes it back";
        EXPECT_TRUE(chart->parts().ownerInputs.levels.isEmpty());

        // STUDIES ▸ Add Study ▸ Trend ▸ VWAP, as the chart's button opens it.
        emit chart->studiesMenuRequested(QPoint(40, 40));
        // The pop-up is shown without blocking, so it has to be hidden by hand before its entries
        // are used.
        ASSERT_TRUE(shell->customStudiesMenu->isVisible());
        shell->customStudiesMenu->hide();
        QAction* vwap = vwapEntry();
        ASSERT_NE(vwap, nullptr);
        // Triggered after the menu was hidden and still acting on this chart, so closing does not
        // change the target at once.
        vwap->trigger();
        EXPECT_TRUE(chart->hasStudy(QStringLiteral("vwap")));
        EXPECT_FALSE(mainChart->hasStudy(QStringLiteral("vwap"))) << "the main chart is left alone";
        // Lets the work left over from closing the menu run, so that the next chart does not start
        // with this one as the menu's target.
        QCoreApplication::processEvents();
    }
    // Once a chart's menu has closed, the menu bar's acts on the main chart again.
    QAction* vwap = vwapEntry();
    ASSERT_NE(vwap, nullptr);
    // No chart has asked for the menu this time, so the study lands on the main chart, which had
    // none until now.
    vwap->trigger();
    EXPECT_TRUE(mainChart->hasStudy(QStringLiteral("vwap")));
}

// A level drawn on any open chart is watched on that chart's symbol: its prints sound the
// price-cross cue and are classified into touches, while the other charts' levels stay watched.
TEST_F(ChartDockTest, EveryOpenChartsLevelsAreWatchedForTouchesAndCrossCues)
{
    // Gives the grid one cell on GC, so that the four charts are on four different markets.
    testing_support::TestSettings().setValue(QStringLiteral("studies/chartGrid"), QByteArray(R"([{"symbol":"GC","timeframe":"1m"}])"));
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    struct Case {
        const char* name;
        std::function<ChartCanvasV3*()> open;
        double price;
    };
    // The price fits no other chart's market, and each symbol differs, so a level or print that
    // reached the wrong one would be noticed.
    const Case cases[] = {
        {"the main chart", [this] { return openMainChart(); }, 5000.0},
        {"an extra chart dock", [this] { return openExtraChart(QStringLiteral("NQ")); }, 18000.0},
        {"a grid cell", [this] { return openGridCell(); }, 2400.0},
        {"the film chart", [this] { return openFilmChart(QStringLiteral("CL")); }, 70.0},
    };
    LevelsStore& store = LevelsStore::instance();
    // Grows by one symbol and level id per chart. Each round goes through all of it again, to
    // catch a new chart that pushes an earlier one out of the watch.
    QList<QPair<QString, int64_t>> drawn;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartCanvasV3* chart = c.open();
        ASSERT_NE(chart, nullptr);
        const QString symbol = chart->symbol();
        ASSERT_FALSE(symbol.isEmpty());
        for (const auto& [other, id] : std::as_const(drawn))
            ASSERT_NE(symbol, other) << "each chart on its own market";

        chart->setDrawTool(ChartCanvasV3::Horizontal);
        ASSERT_TRUE(chart->placeDrawingClick(c.price, 0));
        const QList<LevelObject> stored = store.forSymbol(symbol);
        ASSERT_EQ(stored.size(), 1);
        drawn.append({symbol, stored.first().id});

        // The whole list is compared: the cue must know this one level and no leftover of another
        // chart.
        EXPECT_EQ(LiveSoundCues::crossLevelsOf(symbol), QList<double>{c.price}) << "the price-cross cue's levels";
        respectedVisit(symbol, c.price);
        EXPECT_FALSE(store.touchesFor(stored.first().id, 10).isEmpty()) << "its prints touch it";
        for (const auto& [other, id] : std::as_const(drawn)) {
            // The engine gives null for a symbol it does not watch. Having a state is not enough,
            // so the classifier of the drawn level is looked for in it too.
            const LevelTouchEngine::SymbolState* state = LevelTouchEngine::instance().stateOf(other);
            ASSERT_NE(state, nullptr) << other.toStdString() << " is no longer watched";
            EXPECT_TRUE(state->classifiers.contains(id)) << other.toStdString();
        }
    }

    // An extra chart moved to a market with stored levels watches them at once.
    const LevelObject mnq = drawnAnHourAgo(9101, QStringLiteral("MNQ"), 18200.0);
    // The level is in the store, but no chart shows its market yet, so the engine must not know
    // the symbol. This is what makes the later touch proof of the move.
    ASSERT_FALSE(LevelTouchEngine::instance().stateOf(QStringLiteral("MNQ")));
    // The first extra panel is the NQ dock: the film chart was opened after it, and the grid is a
    // singleton dock.
    auto* extra = qobject_cast<ChartCanvasV3*>(shell->extraPanels.first().window.data());
    ASSERT_NE(extra, nullptr);
    extra->setSymbol(QStringLiteral("MNQ"));
    // The prints follow with no wait, so the watching has to be in place when setSymbol returns.
    respectedVisit(QStringLiteral("MNQ"), 18200.0);
    EXPECT_EQ(store.touchesFor(mnq.id, 10).size(), 1);
}

// Every kind of chart gets the trend study's read-out from its build jobs: filled when the
// build lands, before any frame, with nothing computed on the GUI thread.
TEST_F(ChartDockTest, EveryChartTakesItsStudiesStateFromItsBuildJobs)
{
    // Bars stored earlier would spare the build: the same bytes are not built again.
    SnapshotStore::instance().clear();
    testing_support::TestSettings().setValue(QStringLiteral("studies/chartGrid"), QByteArray(R"([{"symbol":"GC","timeframe":"1m"}])"));
    struct Case {
        const char* name;
        std::function<ChartCanvasV3*()> open;
    };
    // These openers differ from the fixture's in two points: the extra dock is not placed in the
    // dock manager, and the film chart is put in replay mode.
    const Case cases[] = {
        {"the main chart", [this] { return openMainChart(); }},
        {"an extra chart dock",
         [this] {
             ads::CDockWidget* dock = shell->openExtraChartDock(QStringLiteral("NQ"), QString());
             return qobject_cast<ChartCanvasV3*>(dock->widget());
         }},
        {"a grid cell",
         [this] {
             shell->onAddChartGridPanel();
             return shell->chartState->chartGridPanel ? shell->chartState->chartGridPanel->cells().value(0) : nullptr;
         }},
        {"the film chart",
         [this]() -> ChartCanvasV3* {
             shell->openGameFilmSession(QStringLiteral("CL"), 1000, 2000, false, QString(), false, 0);
             auto* film = qobject_cast<GameFilmWindow*>(shell->extraPanels.last().window.data());
             if (film != nullptr)
                 film->chart()->setReplayMode(true);
             return film ? film->chart() : nullptr;
         }},
    };
    QJsonArray bars;
    // The same rising series of 120 one-minute bars as in the panel test, with closes from 5000.0
    // to 5029.75.
    for (int i = 0; i < 120; ++i) {
        const double close = 5000.0 + 0.25 * i;
        bars.append(QJsonObject{{"time", 1772718000.0 + 60.0 * i}, {"open", close - 0.25}, {"high", close + 0.5},
                                {"low", close - 0.75}, {"close", close}, {"volume", 100.0}});
    }
    // One body serves all four charts. They are on different symbols, so each stores it under its
    // own key and gets a build of its own.
    const QByteArray body = QJsonDocument(QJsonObject{{"ohlc", bars}}).toJson(QJsonDocument::Compact);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartCanvasV3* chart = c.open();
        ASSERT_NE(chart, nullptr);
        // Delivers what opening the chart has posted before its builds are moved to another
        // service.
        QCoreApplication::sendPostedEvents();
        // Each case has its own service, so waitForJobs waits for this chart's work and for
        // nothing else.
        WorkspaceBuildService pool(false);
        chart->steer().workspaceBuild.setServiceForTests(&pool);
        // Not each kind of chart is relied on to be seeded with the study, so it is added where it
        // is missing.
        if (!chart->hasStudy(QStringLiteral("trendarchitect")))
            chart->addStudy(QStringLiteral("trendarchitect"));
        // Opening the chart or adding the study may already have computed on this thread, so the
        // count is compared with this value and not with zero.
        const uint64_t syncBefore = chart->parts().studyBuild.syncComputeCount();

        SnapshotStore::instance().ingestHistory(chart->symbol(), storeTimeframeKey(chart->parts().identity.timeframe),
                                                body);
        // A token other than 0 means that a build is still out. The worker part is waited for and
        // its result delivered by the posted events, and that delivery can start the next build,
        // so one round may not do. Five rounds are the limit, so a build that does not end fails
        // the test and does not hang it.
        for (int round = 0;
             round < 5 && (chart->parts().workspaceBuild.token() != 0 || chart->parts().studyBuild.token() != 0);
             ++round) {
            pool.waitForJobs();
            QCoreApplication::sendPostedEvents();
        }
        // All 120 bars must have arrived; the checks on the study would mean little on a partial
        // build.
        ASSERT_EQ(chart->parts().workspaceBuild.loadedBars(), 120);
        const auto& entries = chart->studyList()->entries();
        // The entry is looked up by type, since its place in the list depends on what else the
        // chart carries.
        const auto trend = std::find_if(entries.begin(), entries.end(), [](const ChartStudyList::Entry& e) {
            return e.typeId == QLatin1String("trendarchitect");
        });
        ASSERT_NE(trend, entries.end());
        EXPECT_TRUE(trend->study->membersReady()) << "filled by the build, before any frame";
        // An unchanged count shows that the state came from the build job and was not computed on
        // the GUI thread.
        EXPECT_EQ(chart->parts().studyBuild.syncComputeCount(), syncBefore);
        // The service is a local that ends with this round while the chart lives on, so the chart
        // must let go of it first.
        chart->steer().workspaceBuild.setServiceForTests(nullptr);
    }
}

// Opening the menu copies the chart's state into the check marks. That must not count as the user
// switching an overlay, which would store a key.
TEST_F(ChartDockTest, StudiesMenuChecksFollowTheChartWithoutWritingTheSwitches)
{
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    // Switched on the chart itself, not through the actions, so the marks are out of step until
    // the menu opens.
    chart->setHeatmapEnabled(false);
    chart->setGexEnabled(false);

    emit chart->studiesMenuRequested(QPoint(40, 40));

    EXPECT_TRUE(shell->customStudiesMenu->isVisible());
    shell->customStudiesMenu->hide();
    EXPECT_FALSE(shell->heatmapAction->isChecked());
    EXPECT_FALSE(shell->gexLevelsAction->isChecked());
    EXPECT_TRUE(shell->volumeProfileAction->isChecked());
    EXPECT_TRUE(shell->clusterBubblesAction->isChecked());
    // Waits for the settings writer before looking for the key; a write still under way would
    // otherwise be missed.
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().contains(QStringLiteral("overlays/heatmap"))) << "a check that follows is no toggle";
    // The marks follow the chart and not the other way round: bringing them into line must not
    // switch the overlay back on.
    EXPECT_FALSE(chart->isHeatmapEnabled());
}

// A user's toggle does three things: it stores the key, changes the main and the extra chart, and
// in the case of GEX changes the ladder as well.
TEST_F(ChartDockTest, OverlayToggleWritesItsKeyAndReachesEveryChartAndForGexTheLadders)
{
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    ads::CDockWidget* extraDock = shell->openExtraChartDock(QStringLiteral("NQ"), QString());
    ads::CDockWidget* ladderDock = shell->createExtraDomV2Dock(QStringLiteral("ES"), QString(), false);
    // Both docks are placed in the window, as they would be in use, before the toggles have to
    // reach their widgets.
    shell->dockManager->addDockWidget(ads::RightDockWidgetArea, extraDock);
    shell->dockManager->addDockWidget(ads::RightDockWidgetArea, ladderDock);
    auto* extra = qobject_cast<ChartCanvasV3*>(extraDock->widget());
    auto* ladder = qobject_cast<DomV2Window*>(ladderDock->widget());
    ASSERT_TRUE(extra && ladder);

    // The switch reaches the settings file through the settings writer, not from here.
    EXPECT_EQ(testing_support::settingsFileCallsDuring([&] {
        shell->heatmapAction->setChecked(false);
    }), 0);
    EXPECT_FALSE(chart->isHeatmapEnabled());
    EXPECT_FALSE(extra->isHeatmapEnabled());
    waitForSettingsBehind();
    // A missing key gives an invalid value, which does not equal false, so this proves that the
    // switch was stored.
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("overlays/heatmap")), QVariant(false));
    // The heatmap toggle must leave the ladder's GEX switch alone; just the GEX action further
    // down may turn it off.
    EXPECT_TRUE(ladder->parts().switches.gex);
    EXPECT_TRUE(chart->parts().overlaySwitches.isVolumeProfileEnabled()) << "one switch at a time";

    shell->gexLevelsAction->setChecked(false);
    EXPECT_FALSE(chart->parts().overlaySwitches.isGexEnabled());
    EXPECT_FALSE(extra->parts().overlaySwitches.isGexEnabled());
    EXPECT_FALSE(ladder->parts().switches.gex);
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("overlays/gex")), QVariant(false));
}

// Heatmap and GEX of a new extra chart come from the menu's check marks, the other overlays from
// the stored keys. Both halves set marks and keys apart, so it can be told which of them was used.
TEST_F(ChartDockTest, ANewExtraChartTakesTheLiveMarksOfHeatmapAndGexOverTheStoredSwitches)
{
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    // The marks follow the main chart when the studies menu opens; no key is written.
    chart->setHeatmapEnabled(false);
    chart->setGexEnabled(false);
    emit chart->studiesMenuRequested(QPoint(40, 40));
    shell->customStudiesMenu->hide();
    ASSERT_FALSE(shell->heatmapAction->isChecked());
    // Confirms, once the writer is done, that there is no stored key. The defaults would turn both
    // overlays on, so an extra chart with them off has taken the marks.
    waitForSettingsBehind();
    ASSERT_FALSE(testing_support::TestSettings().contains(QStringLiteral("overlays/heatmap")));
    auto* first = qobject_cast<ChartCanvasV3*>(shell->openExtraChartDock(QStringLiteral("NQ"), QString())->widget());
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->isHeatmapEnabled());
    EXPECT_FALSE(first->parts().overlaySwitches.isGexEnabled());
    EXPECT_TRUE(first->parts().overlaySwitches.isVolumeProfileEnabled())
        << "the other switches still come from the keys";

    // The other way round: keys off, marks on.
    writeSettingBehind(QStringLiteral("overlays/heatmap"), false);
    writeSettingBehind(QStringLiteral("overlays/gex"), false);
    {
        // With the signals blocked the marks change without the toggle handlers running. Those
        // would store the keys as true, and the two sources would agree again.
        const QSignalBlocker quietHeatmap(shell->heatmapAction);
        const QSignalBlocker quietGex(shell->gexLevelsAction);
        shell->heatmapAction->setChecked(true);
        shell->gexLevelsAction->setChecked(true);
    }
    // Keys say off and marks say on, so an overlay that is on here comes from the marks.
    auto* second = qobject_cast<ChartCanvasV3*>(shell->openExtraChartDock(QStringLiteral("CL"), QString())->widget());
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isHeatmapEnabled());
    EXPECT_TRUE(second->parts().overlaySwitches.isGexEnabled());
}

// -- market overlays --

TEST_F(ChartDockTest, MarketOverlaysReachTheMainAndEveryExtraChartEachForItsOwnMarket)
{
    ChartCanvasV3* mainChart = openMainChart();
    ASSERT_NE(mainChart, nullptr);
    mainChart->setSymbol(QStringLiteral("ES"));
    // The gamma caches are keyed by the canonical market symbol, so entries have to be stored
    // under that form for a chart to find them.
    const QString es = canonicalMarketSymbol(QStringLiteral("ES"));
    shell->gammaState->gexLevelCache.insert(es, {DorizarGexLevel{5000.0, QStringLiteral("CW"), DorizarGexLevel::CallWall},
                                     DorizarGexLevel{4990.0, QStringLiteral("PW"), DorizarGexLevel::PutWall}});
    shell->gammaState->gexLevelCache.insert(canonicalMarketSymbol(QStringLiteral("NQ")),
                                {DorizarGexLevel{18000.0, QStringLiteral("CW"), DorizarGexLevel::CallWall}});
    // Strikes and regime are stored for ES alone, which lets the NQ chart show that it does not
    // borrow them.
    shell->gammaState->gexFeedByRoot[es].strikes = {GexStrike{5000.0, 1.0e9}};
    shell->gammaState->gexFeedByRoot[es].summary.regime = QStringLiteral("negative");
    // The status text is one value for the whole feed and not per market, so both charts are
    // expected to show it.
    shell->gammaState->gexStatusText = QStringLiteral("stale");

    // A chart opened now starts with its market's overlays.
    ads::CDockWidget* nqDock = shell->openExtraChartDock(QStringLiteral("NQ"), QString());
    auto* nqChart = qobject_cast<ChartCanvasV3*>(nqDock->widget());
    ASSERT_NE(nqChart, nullptr);
    // Present before any fan-out call, so the overlays were handed over while the chart was being
    // opened.
    EXPECT_EQ(nqChart->parts().overlays.market.gexLevels().size(), 1);
    EXPECT_TRUE(nqChart->parts().overlays.market.strikes().isEmpty());

    // The main chart was opened before the caches were filled, so this call is what brings it up
    // to date: two levels and one strike for ES.
    shell->fanOutGexLevels();
    EXPECT_EQ(mainChart->parts().overlays.market.gexLevels().size(), 2);
    EXPECT_EQ(mainChart->parts().overlays.market.strikes().size(), 1);
    EXPECT_EQ(mainChart->parts().overlays.market.summary().regime, QStringLiteral("negative"));
    EXPECT_EQ(mainChart->parts().overlays.market.gexStatus(), QStringLiteral("stale"));
    EXPECT_EQ(nqChart->parts().overlays.market.gexLevels().size(), 1) << "each chart its own market's levels";
    EXPECT_EQ(nqChart->parts().overlays.market.gexStatus(), QStringLiteral("stale"));

    // A second fan-out with the same data leaves the compared layers alone.
    const int invalidations = mainChart->parts().layerPictures.invalidations;
    shell->fanOutGexLevels();
    EXPECT_EQ(mainChart->parts().layerPictures.invalidations, invalidations);

    // The calendar's rows with a time become markers on every chart.
    shell->onAddEconCalendarPanel();
    ASSERT_TRUE(shell->marketDockState->econCalendarWindow);
    const QDateTime cpiTime(QDate(2024, 1, 11), QTime(13, 30), Qt::UTC);
    // Two events go in, one of them with an invalid time. It cannot be placed on a time axis, so a
    // single marker must come out.
    shell->marketDockState->econCalendarWindow->model()->setEvents(
        {EconEvent{cpiTime, QStringLiteral("US"), QStringLiteral("CPI"), 3, {}, {}},
         EconEvent{QDateTime(), QStringLiteral("US"), QStringLiteral("no time"), 1, {}, {}}});
    // Events are not tied to a market, so the ES and the NQ chart must both have the same one.
    for (ChartCanvasV3* chart : {mainChart, nqChart}) {
        ASSERT_EQ(chart->parts().overlays.market.econEvents().size(), 1) << chart->symbol().toStdString();
        EXPECT_EQ(chart->parts().overlays.market.econEvents().at(0).timeMs, cpiTime.toMSecsSinceEpoch());
        EXPECT_EQ(chart->parts().overlays.market.econEvents().at(0).title, QStringLiteral("CPI"));
        EXPECT_EQ(chart->parts().overlays.market.econEvents().at(0).importance, 3);
    }
    // A chart opened after both kinds of data arrived must start with the event and with the two
    // ES levels.
    ads::CDockWidget* laterDock = shell->openExtraChartDock(QStringLiteral("ES"), QString());
    auto* later = qobject_cast<ChartCanvasV3*>(laterDock->widget());
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->parts().overlays.market.econEvents().size(), 1);
    EXPECT_EQ(later->parts().overlays.market.gexLevels().size(), 2);
}

// -- an extra chart on the stream --

class ExtraChartStreamTest : public testing_support::StreamSourcesShellFixture {};

// Books are sent from another thread, as a stream would send them, and must be taken by the
// matching chart on the GUI thread. It also covers a book that arrives after the chart is gone.
TEST_F(ExtraChartStreamTest, ExtraChartTakesItsOwnSymbolsBooksOnTheGuiThread)
{
    // The stream has to exist before the dock is opened here, so that the chart can be connected
    // to it while it is made.
    giveShellItsSources();
    ads::CDockWidget* dock = shell->openExtraChartDock(QStringLiteral("NQ"), QString());
    shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
    auto* chart = qobject_cast<ChartCanvasV3*>(dock->widget());
    ASSERT_NE(chart, nullptr);
    // A plain pointer for the thread's lambda to copy, so the lambda does not need the fixture.
    // The thread is joined before the client is used again.
    WsStreamClient* client = this->client.get();

    std::thread([client] {
        emit client->depthBookReceived(QStringLiteral("NQ"), testing_support::ladderBook(18000.0, 0.25, 5));
        emit client->depthBookReceived(QStringLiteral("ES"), testing_support::ladderBook(5000.0, 0.25, 5));
    }).join();
    // The thread has ended and both books have been sent, so an empty store shows that they are
    // waiting in this thread's queue.
    EXPECT_EQ(chart->parts().heatLayer.store().size(), 0) << "nothing is written from the stream's thread";
    // Runs the queued calls here, after which the NQ book is in the heat layer.
    testing_support::deliverQueuedCalls();

    EXPECT_EQ(chart->parts().heatLayer.store().size(), 10) << "five bids and five asks of NQ, nothing of ES";
    EXPECT_NE(chart->parts().heatLayer.store().level(DepthHeatStore::keyFor(18000.0)), nullptr);

    // The dock is deleted later, not at once. The next line carries out that deferred deletion,
    // which an ordinary delivery of posted events at this level may leave pending.
    dock->deleteDockWidget();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // One more book for the symbol of the deleted chart; its connection must have ended with it,
    // as a handler still running would use a dead object.
    emit client->depthBookReceived(QStringLiteral("NQ"), testing_support::ladderBook(18000.0, 0.25, 5));
    testing_support::deliverQueuedCalls();
    EXPECT_TRUE(shell->extraPanels.isEmpty());
}

// Follows books from three sources into the heat layer, the stream, a broker and a recorded
// history, and checks how a root symbol and a single contract divide them.
TEST_F(ExtraChartStreamTest, ChartsTakeBooksAsTheyTakePrintsAndBrokerBooksAndRecordedHeatToo)
{
    giveShellItsSources();
    const auto openChart = [this](const char* symbol) {
        ads::CDockWidget* dock = shell->openExtraChartDock(QString::fromLatin1(symbol), QString());
        shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
        return qobject_cast<ChartCanvasV3*>(dock->widget());
    };
    // A chart on the root and a chart on one of its contracts, so that each book can be seen to
    // reach one or both.
    ChartCanvasV3* root = openChart("ES");
    ChartCanvasV3* contract = openChart("ESZ5");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(contract, nullptr);
    WsStreamClient* client = this->client.get();

    std::thread([client] {
        emit client->depthBookReceived(QStringLiteral("ESZ5"), testing_support::ladderBook(5000.0, 0.25, 5));
    }).join();
    testing_support::deliverQueuedCalls();
    EXPECT_EQ(root->parts().heatLayer.store().size(), 10) << "an ES chart takes the ESZ5 book, as it takes its prints";
    EXPECT_EQ(contract->parts().heatLayer.store().size(), 10);

    // The second ladder, around 5010, shares no price with the one around 5000, so the root chart
    // goes from 10 levels to 20, while the contract chart stays at 10.
    emit client->depthBookReceived(QStringLiteral("ES"), testing_support::ladderBook(5010.0, 0.25, 5));
    testing_support::deliverQueuedCalls();
    EXPECT_EQ(root->parts().heatLayer.store().size(), 20);
    EXPECT_EQ(contract->parts().heatLayer.store().size(), 10) << "an ESZ5 chart is not fed every ES contract";

    // A broker's own book reaches the charts too, without a ladder open.
    ASSERT_FALSE(shell->tradeDockState->domV2Window);
    const auto level = [](double price, double size) {
        return QJsonObject{{QStringLiteral("price"), price}, {QStringLiteral("size"), size}};
    };
    // One bid at 4990, a price in neither ladder, so finding it can be due to this book alone. The
    // book is for the root, and the contract chart must not have it.
    onBrokerDepth(shell.get(), QStringLiteral("ES"), QJsonObject{{QStringLiteral("bids"), QJsonArray{level(4990.0, 4.0)}},
                                                          {QStringLiteral("asks"), QJsonArray{}}});
    EXPECT_NE(root->parts().heatLayer.store().level(DepthHeatStore::keyFor(4990.0)), nullptr);
    EXPECT_EQ(contract->parts().heatLayer.store().level(DepthHeatStore::keyFor(4990.0)), nullptr);

    // Recorded episodes fill the heat layer at once.
    const qint64 now = root->parts().clocks.wallMs();
    // One episode at price 4980 that began two minutes ago and ended one minute ago, in the
    // compact form of a history reply.
    const QByteArray episodes = QJsonDocument(QJsonObject{
        {QStringLiteral("episodes"),
         QJsonArray{QJsonObject{{QStringLiteral("p"), 4980.0}, {QStringLiteral("s"), 9.0},
                                {QStringLiteral("t0"), double(now - 120000)}, {QStringLiteral("t1"), double(now - 60000)}}}}})
                                        .toJson(QJsonDocument::Compact);
    const uint64_t heatGeneration = contract->parts().heatLayer.generation();
    // The reply goes straight to the chart's decoder without a request. The higher generation
    // afterwards tells the painter that the layer has changed.
    decodeHeatHistoryReply(contract, QStringLiteral("ESZ5"), episodes);
    EXPECT_NE(contract->parts().heatLayer.store().level(DepthHeatStore::keyFor(4980.0)), nullptr);
    EXPECT_GT(contract->parts().heatLayer.generation(), heatGeneration);
}

// Starts with two charts that filter prints and books by symbol, then moves the extra one into a
// link group and checks that its filter moves with it.
TEST_F(ExtraChartStreamTest, EveryChartDockTakesItsOwnPrintsAndBooksAndAnExtraOneFollowsTheGroupItIsPutIn)
{
    using testing_support::print;
    // The main chart is made before the stream exists, as at launch; the extra one after.
    shell->onAddChartCanvasV3Panel();
    ChartCanvasV3* mainChart = shell->chartCanvas;
    ASSERT_NE(mainChart, nullptr);
    mainChart->setSymbol(QStringLiteral("ES"));
    giveShellItsSources();
    // Comes after the sources exist and connects the consumers of prints, so the main chart, made
    // earlier, is served as well.
    wirePrintConsumers(shell.get(), *client);
    ads::CDockWidget* dock = shell->openExtraChartDock(QStringLiteral("NQ"), QString());
    shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
    auto* extra = qobject_cast<ChartCanvasV3*>(dock->widget());
    ASSERT_NE(extra, nullptr);

    // Three prints for two charts: NQ gets two and ends at 18000.5, ES gets one. The first print's
    // 2 is not a count of prints, as printsSincePoll shows.
    drainThroughBus({print("NQ", 18000.25, 2), print("ES", 5000.5), print("NQ", 18000.5)});
    EXPECT_EQ(extra->parts().liveFeed.lastPrice, 18000.5);
    EXPECT_EQ(extra->parts().liveFeed.printsSincePoll(), 2);
    EXPECT_EQ(mainChart->parts().liveFeed.lastPrice, 5000.5);
    EXPECT_EQ(mainChart->parts().liveFeed.printsSincePoll(), 1) << "each chart keeps only its own symbol's prints";

    emit client->depthBookReceived(QStringLiteral("NQ"), testing_support::ladderBook(18000.0, 0.25, 5));
    testing_support::deliverQueuedCalls();
    EXPECT_EQ(extra->parts().heatLayer.store().size(), 10);
    // The main chart is on ES and was connected to the stream late, so an empty store here shows
    // that it filters books as well.
    EXPECT_EQ(mainChart->parts().heatLayer.store().size(), 0);

    // Made unlinked: it stays on its own symbol while a group moves.
    LinkGroupManager* groups = shell->linkGroupManager;
    ASSERT_NE(groups, nullptr);
    // Group 0 stands for unlinked, unlike a dock without an entry, which counts as group 1.
    EXPECT_EQ(groups->groupOf(dock->objectName()), 0);
    // Group 3 now has a symbol although the chart is not in it. This stored symbol is what the
    // chart has to pick up when it joins.
    groups->publish(3, QStringLiteral("CL"));
    EXPECT_EQ(extra->symbol(), QStringLiteral("NQ"));

    // Put into the group, it takes the group's symbol at once, then every later one.
    setDockLinkGroup(groups, dock, 3);
    EXPECT_EQ(extra->symbol(), QStringLiteral("CL"));
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Chart · CL"));
    // The chart is on CL by now: it must take 70.25 and ignore the NQ print that it would have
    // taken before.
    drainThroughBus({print("NQ", 18001.0), print("CL", 70.25)});
    EXPECT_EQ(extra->parts().liveFeed.lastPrice, 70.25);
    groups->publish(3, QStringLiteral("GC"));
    EXPECT_EQ(extra->symbol(), QStringLiteral("GC"));
    EXPECT_EQ(mainChart->symbol(), QStringLiteral("ES")) << "the main chart is in another group";
}

// Runs two grid cells through what the other charts were tested for, gamma levels, books, prints
// and calendar events, each cell with a market of its own.
TEST_F(ExtraChartStreamTest, GridCellsTakeBooksEventsAndGammaAsEveryChartDoes)
{
    using testing_support::print;
    testing_support::TestSettings().setValue(QStringLiteral("studies/chartGrid"),
                         QByteArray(R"([{"symbol":"NQ","timeframe":"1m"},{"symbol":"GC","timeframe":"1m"}])"));
    giveShellItsSources();
    wirePrintConsumers(shell.get(), *client);
    const QString nq = canonicalMarketSymbol(QStringLiteral("NQ"));
    // The gamma data is stored before the grid opens, and for NQ alone, so the GC cell must start
    // without levels.
    shell->gammaState->gexLevelCache.insert(nq, {DorizarGexLevel{18500.0, QStringLiteral("CALL WALL"), DorizarGexLevel::CallWall}});
    shell->gammaState->gexFeedByRoot[nq].strikes = {GexStrike{18500.0, 1.0e9}};
    shell->onAddChartGridPanel();
    ChartGridPanel* grid = shell->chartState->chartGridPanel;
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->cells().size(), 2);
    ChartCanvasV3* nqCell = grid->cells()[0];
    ChartCanvasV3* gcCell = grid->cells()[1];

    EXPECT_EQ(nqCell->parts().overlays.market.gexLevels().size(), 1) << "a new cell starts with its market's overlays";
    EXPECT_EQ(nqCell->parts().overlays.market.strikes().size(), 1);
    EXPECT_EQ(gcCell->parts().overlays.market.gexLevels().size(), 0);

    // Copies the client's pointer into the lambda, so the thread does not touch the fixture. The
    // thread is joined before delivery, so the book is in the queue by then.
    std::thread([client = client.get()] {
        emit client->depthBookReceived(QStringLiteral("NQ"), testing_support::ladderBook(18000.0, 0.25, 5));
    }).join();
    testing_support::deliverQueuedCalls();
    EXPECT_EQ(nqCell->parts().heatLayer.store().size(), 10);
    EXPECT_EQ(gcCell->parts().heatLayer.store().size(), 0);

    drainThroughBus({print("NQ", 18000.25, 2), print("GC", 2650.5)});
    // One print with a 2 as its last argument counts once. A cell connected twice would show two.
    EXPECT_EQ(nqCell->parts().liveFeed.printsSincePoll(), 1) << "each print once";
    EXPECT_EQ(gcCell->parts().liveFeed.lastPrice, 2650.5);

    shell->onAddEconCalendarPanel();
    ASSERT_TRUE(shell->marketDockState->econCalendarWindow);
    // The model is filled directly, so the markers can be checked straight away without waiting
    // for a reply.
    shell->marketDockState->econCalendarWindow->model()->setEvents(
        {EconEvent{QDateTime(QDate(2024, 1, 11), QTime(13, 30), Qt::UTC), QStringLiteral("US"), QStringLiteral("CPI"), 3, {}, {}}});
    EXPECT_EQ(nqCell->parts().overlays.market.econEvents().size(), 1);
    EXPECT_EQ(gcCell->parts().overlays.market.econEvents().size(), 1);

    // A cell moved to another market takes that market's gamma at the next fan-out.
    gcCell->setSymbol(QStringLiteral("NQ"));
    // There is no call to fanOutGexLevels between the move and this check, so changing the cell's
    // symbol is enough to bring the NQ level over.
    EXPECT_EQ(gcCell->parts().overlays.market.gexLevels().size(), 1);
}

} // namespace
} // namespace veltrane

#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartGridPanel.h"
#include "journal/LevelBackfiller.h"
#include "journal/LevelObject.h"
#include "journal/LevelTouchEngine.h"
#include "journal/LevelUndoStack.h"
#include "journal/LevelsStore.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TimeframeBus.h"
#include "panels/duzatools/ObjectTreeWindow.h"
#include "studies/StudyConfigDialog.h"
#include "ui/ToastManager.h"

#include "ShellTestSupport.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QPointer>
#include <QSettings>
#include <QVariant>

#include <functional>
#include <memory>

namespace veltrane {
namespace {

using testing_support::plainLevel;

class ChartDockTest : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        LevelsStore::instance().clearAll();
        LevelBackfiller::instance().clearRecorded();
        LevelTouchEngine::instance().clearRecorded();
    }

    void TearDown() override
    {
        SkippedStartupShellFixture::TearDown();
        LevelsStore::instance().clearAll();
    }

    ChartCanvasV3* openMainChart()
    {
        shell->onAddChartCanvasV3Panel();
        return shell->chartCanvas;
    }

    ads::CDockWidget* mainChartDock() const { return shell->singletonDocks.value(QStringLiteral("chartCanvas")); }
    ads::CDockWidget* gridDock() const { return shell->singletonDocks.value(QStringLiteral("chartGrid")); }

    // A fresh shell reading the same settings, as the next start does.
    ChartCanvasV3* restartAndOpenMainChart()
    {
        shell.reset();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        return openMainChart();
    }
};

TEST_F(ChartDockTest, MainChartDockIsNamedKeptOnCloseAndTheOnlyTradingChart)
{
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    ads::CDockWidget* dock = mainChartDock();
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->objectName(), QStringLiteral("chartCanvasV3"));
    EXPECT_EQ(dock->property("i18nEnglish").toString(), QStringLiteral("Chart"));
    EXPECT_EQ(dock->widget(), chart);
    EXPECT_FALSE(dock->features().testFlag(ads::CDockWidget::DockWidgetDeleteOnClose));
    EXPECT_NE(dock->dockAreaWidget(), nullptr) << "the slot places it";
    EXPECT_TRUE(chart->chartTradingEnabled());

    ads::CDockWidget* extra = shell->openExtraChartDock(QStringLiteral("NQ"), QString());
    EXPECT_FALSE(qobject_cast<ChartCanvasV3*>(extra->widget())->chartTradingEnabled());

    dock->closeDockWidget();
    shell->onAddChartCanvasV3Panel();
    EXPECT_EQ(mainChartDock(), dock);
    EXPECT_EQ(shell->chartCanvas, chart) << "reopening shows the same chart";
    EXPECT_FALSE(dock->isClosed());
}

TEST_F(ChartDockTest, EmptySettingsGiveTheDefaultOverlays)
{
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->isHeatmapEnabled());
    EXPECT_TRUE(chart->isVolumeProfileEnabled());
    EXPECT_TRUE(chart->isClusterBubblesEnabled());
    EXPECT_TRUE(chart->isGexEnabled());
    EXPECT_TRUE(chart->isGammaLadderEnabled());
    EXPECT_EQ(chart->gammaLadderPos(), 2);
    EXPECT_FALSE(chart->isSessionVolumeProfileEnabled());
    EXPECT_FALSE(chart->isNakedPocEnabled());
    EXPECT_FALSE(chart->isDevelopingVaEnabled());
}

TEST_F(ChartDockTest, StoredOverlaySwitchesAreApplied)
{
    QSettings settings;
    for (const char* on : {"overlays/session_vp", "overlays/naked_poc", "overlays/developing_va"})
        settings.setValue(QLatin1String(on), true);
    for (const char* off :
         {"overlays/heatmap", "overlays/vp", "overlays/bubbles", "overlays/gex", "overlays/gammaLadder"})
        settings.setValue(QLatin1String(off), false);
    settings.setValue(QStringLiteral("overlays/gammaLadderPos"), 0);

    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    EXPECT_FALSE(chart->isHeatmapEnabled());
    EXPECT_FALSE(chart->isVolumeProfileEnabled());
    EXPECT_FALSE(chart->isClusterBubblesEnabled());
    EXPECT_FALSE(chart->isGexEnabled());
    EXPECT_FALSE(chart->isGammaLadderEnabled());
    EXPECT_EQ(chart->gammaLadderPos(), 0);
    EXPECT_TRUE(chart->isSessionVolumeProfileEnabled());
    EXPECT_TRUE(chart->isNakedPocEnabled());
    EXPECT_TRUE(chart->isDevelopingVaEnabled());
}

struct ChartSettingCase {
    const char* name;
    const char* key;
    QVariant value;
    std::function<bool(const ChartCanvasV3& chart, const ChartCanvasV3& defaults)> holds;
};

class ChartSettingTest : public ChartDockTest, public ::testing::WithParamInterface<ChartSettingCase> {};

TEST_P(ChartSettingTest, AppliedOnlyWithinItsLimits)
{
    const ChartSettingCase& c = GetParam();
    QSettings().setValue(QLatin1String(c.key), c.value);
    const ChartCanvasV3 defaults(nullptr);

    ChartCanvasV3* chart = openMainChart();

    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(c.holds(*chart, defaults));
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ChartSettingTest,
    ::testing::Values(
        ChartSettingCase{"CandleStyleSevenIgnored", "chartV3/candleStyle", 7,
                         [](const ChartCanvasV3& c, const ChartCanvasV3& d) { return c.candleStyle() == d.candleStyle(); }},
        ChartSettingCase{"CandleStyleInRangeApplied", "chartV3/candleStyle", 3,
                         [](const ChartCanvasV3& c, const ChartCanvasV3&) { return c.candleStyle() == 3; }},
        ChartSettingCase{"ScaleModeMinusOneIgnored", "chartV3/scaleMode", -1,
                         [](const ChartCanvasV3& c, const ChartCanvasV3& d) { return c.scaleMode() == d.scaleMode(); }},
        ChartSettingCase{"ScaleModeInRangeApplied", "chartV3/scaleMode", 2,
                         [](const ChartCanvasV3& c, const ChartCanvasV3&) { return c.scaleMode() == 2; }},
        ChartSettingCase{"ScaleInvertApplied", "chartV3/scaleInvert", true,
                         [](const ChartCanvasV3& c, const ChartCanvasV3&) { return c.isScaleInverted(); }},
        ChartSettingCase{"EmptyCompareSymbolSetsNone", "chartV3/compareSymbol", QString(),
                         [](const ChartCanvasV3& c, const ChartCanvasV3&) {
                             return c.compareSymbol().isEmpty() && c.compareSeriesResets() == 0;
                         }},
        ChartSettingCase{"CompareSymbolApplied", "chartV3/compareSymbol", QStringLiteral("nq"),
                         [](const ChartCanvasV3& c, const ChartCanvasV3&) { return c.compareSymbol() == "NQ"; }},
        ChartSettingCase{"CompareSpreadApplied", "chartV3/compareSpread", true,
                         [](const ChartCanvasV3& c, const ChartCanvasV3&) { return c.isCompareSpread(); }}),
    [](const ::testing::TestParamInfo<ChartSettingCase>& info) { return std::string(info.param.name); });

TEST_F(ChartDockTest, SavedWorkspaceBringsTheChartsIntervalAndViewBack)
{
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    chart->setTimeframe(QStringLiteral("5m"));
    chart->setCandleStyle(3);
    chart->setScaleInverted(true);
    chart->setCompareSymbol(QStringLiteral("NQ"));
    shell->workspaceReady = true;
    ASSERT_TRUE(shell->saveWorkspace(true));

    chart = restartAndOpenMainChart();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->timeframe(), QStringLiteral("5m")) << "the process-wide 1m must not win over the saved one";
    EXPECT_EQ(chart->candleStyle(), 3);
    EXPECT_TRUE(chart->isScaleInverted());
    EXPECT_EQ(chart->compareSymbol(), QStringLiteral("NQ"));
}

TEST_F(ChartDockTest, TrendStudyIsSeededUntilTheTraderRemovesItOnce)
{
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->studyTypes(), QStringList{QStringLiteral("trendarchitect")});

    emit chart->studyRemoved(QStringLiteral("vwap"));
    EXPECT_FALSE(QSettings().value(QStringLiteral("studies/trendArchitectDismissed"), false).toBool());
    emit chart->studyRemoved(QStringLiteral("trendarchitect"));
    EXPECT_TRUE(QSettings().value(QStringLiteral("studies/trendArchitectDismissed"), false).toBool());

    chart = restartAndOpenMainChart();
    ASSERT_NE(chart, nullptr);
    EXPECT_FALSE(chart->hasStudy(QStringLiteral("trendarchitect")));
}

TEST_F(ChartDockTest, SavedStudiesAreRestoredAndTheSeedNeverDoubled)
{
    QSettings().setValue(QStringLiteral("studies/chartV3"),
                         QByteArray(R"([{"type":"vwap","pane":0,"inputs":{}},)"
                                    R"({"type":"trendarchitect","pane":0,"inputs":{}}])"));

    ChartCanvasV3* chart = openMainChart();

    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->studyTypes(), (QStringList{QStringLiteral("vwap"), QStringLiteral("trendarchitect")}));
}

TEST_F(ChartDockTest, TitleFollowsTheChartSymbol)
{
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(mainChartDock()->windowTitle(), QStringLiteral("Chart · ES")) << "a new chart shows ES";

    shell->symbolBus->setSymbol(QStringLiteral("NQ"));

    EXPECT_EQ(chart->symbol(), QStringLiteral("NQ"));
    EXPECT_EQ(mainChartDock()->windowTitle(), QStringLiteral("Chart · NQ"));
}

TEST_F(ChartDockTest, CrosshairGoesToGroupOneAndTheIntervalOnlyWhenSynced)
{
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    LinkGroupManager* groups = shell->linkGroupManager;
    ASSERT_NE(groups, nullptr);

    emit chart->crosshairTimeChanged(1234);
    EXPECT_EQ(groups->groupCrosshair(1), 1234) << "a dock without an entry is in group 1";

    groups->assign(QStringLiteral("chartCanvasV3"), 3);
    emit chart->crosshairTimeChanged(5678);
    EXPECT_EQ(groups->groupCrosshair(3), 5678);

    emit chart->timeframeChanged(QStringLiteral("5m"));
    EXPECT_TRUE(groups->groupInterval(3).isEmpty()) << "timeframes are shared only when synced";
    groups->setSyncTf(QStringLiteral("chartCanvasV3"), true);
    emit chart->timeframeChanged(QStringLiteral("15m"));
    EXPECT_EQ(groups->groupInterval(3), QStringLiteral("15m"));
}

TEST_F(ChartDockTest, LinkSymbolMovesLevelsTouchesBackfillAndClearsUndo)
{
    LevelsStore& store = LevelsStore::instance();
    const int64_t es = store.upsert(plainLevel(QStringLiteral("ES"), 5000.0));
    const int64_t nq1 = store.upsert(plainLevel(QStringLiteral("NQ"), 18000.0));
    const int64_t nq2 = store.upsert(plainLevel(QStringLiteral("NQ"), 18100.0));
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->levels().size(), 1);
    EXPECT_EQ(chart->levels().first().id, es);
    shell->levelUndoStack().pushCreate(store.byId(es));
    LevelBackfiller::instance().clearRecorded();

    shell->symbolBus->setSymbol(QStringLiteral("NQ"));

    EXPECT_EQ(chart->symbol(), QStringLiteral("NQ"));
    ASSERT_EQ(chart->levels().size(), 2);
    EXPECT_EQ(chart->levels().first().id, nq1);
    EXPECT_EQ(LevelTouchEngine::instance().levelsSymbol(), QStringLiteral("NQ"));
    EXPECT_EQ(LevelTouchEngine::instance().levels().size(), 2);
    EXPECT_EQ(LevelBackfiller::instance().queuedLevelIds(), (QList<int64_t>{nq1, nq2}));
    EXPECT_EQ(LevelBackfiller::instance().cancelCount(), 1) << "the old symbol's fetch is dropped";
    EXPECT_EQ(shell->levelUndoStack().undoDepth(), 0);
    EXPECT_EQ(shell->levelSummarySymbol, QStringLiteral("NQ"));
}

TEST_F(ChartDockTest, StoreChangesOfAnySymbolRepushTheChartsOwnLevels)
{
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    const int revision = chart->levelRevision();
    const int summaries = shell->levelSummaryRefreshes;

    LevelsStore::instance().upsert(plainLevel(QStringLiteral("NQ"), 18000.0));

    EXPECT_GT(chart->levelRevision(), revision);
    EXPECT_TRUE(chart->levels().isEmpty()) << "only the chart's own symbol is shown";
    EXPECT_EQ(LevelTouchEngine::instance().levelsSymbol(), QStringLiteral("ES"));

    const int afterChange = shell->levelSummaryRefreshes;
    EXPECT_GT(afterChange, summaries);
    emit LevelsStore::instance().touchesChanged(QStringLiteral("NQ"));
    emit LevelBackfiller::instance().backfillDone(7, QStringLiteral("NQ"), 3);
    EXPECT_EQ(shell->levelSummaryRefreshes, afterChange) << "another symbol's touches change nothing here";
    emit LevelsStore::instance().touchesChanged(QStringLiteral("es"));
    emit LevelBackfiller::instance().backfillDone(7, QStringLiteral("ES"), 3);
    EXPECT_EQ(shell->levelSummaryRefreshes, afterChange + 2);
}

TEST_F(ChartDockTest, ChartRequestsReachFilmRoomPatternMemorySnapshotAndStudyDialog)
{
    QStringList toasts;
    ToastManager::instance().setRecorder([&toasts](int, const QString& text) { toasts.append(text); });
    QList<QPointer<QWidget>> modals;
    shell->runModalBox = [&modals](QWidget* box) { modals.append(box); };
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);

    emit chart->filmRoomRequested(QStringLiteral("ES"), 1000, 2000, QStringLiteral("opening drive"));
    emit chart->patternMemoryRequested(QStringLiteral("ES"), 60000, QStringLiteral("last minute"));
    emit chart->snapshotCopied(QStringLiteral("ES"));
    emit chart->studyConfigRequested(7, QPoint(10, 10));
    ToastManager::instance().setRecorder({});

    ASSERT_EQ(shell->filmRoomRequests.size(), 1);
    const MainShellWindow::FilmRoomRequest& film = shell->filmRoomRequests.first();
    EXPECT_EQ(film.symbol, QStringLiteral("ES"));
    EXPECT_EQ(film.fromMs, 1000);
    EXPECT_EQ(film.toMs, 2000);
    EXPECT_FALSE(film.practice) << "the chart opens a replay";
    EXPECT_EQ(film.contextLine, QStringLiteral("opening drive"));
    ASSERT_EQ(shell->patternMemoryRequests.size(), 1);
    EXPECT_EQ(shell->patternMemoryRequests.first().lastMinuteStartMs, 60000);
    EXPECT_EQ(toasts, QStringList{QStringLiteral(
                          "Chart snapshot copied — ES — Pixel-exact PNG on the clipboard. Paste it anywhere.")});
    ASSERT_EQ(modals.size(), 1);
    auto* dialog = qobject_cast<StudyConfigDialog*>(modals.first().data());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->studyId(), 7u);
    EXPECT_EQ(dialog->chart(), chart);
    EXPECT_EQ(dialog->parent(), shell.get());
}

TEST_F(ChartDockTest, ObjectTreeEditsTakeTheChartsRoadToTheStore)
{
    ads::CDockWidget* treeDock = shell->makePanelDock(QStringLiteral("Object Tree"));
    treeDock->setObjectName(QStringLiteral("object-tree-panel"));
    auto* tree = new ObjectTreeWindow(treeDock);
    treeDock->setWidget(tree);
    shell->singletonDocks.insert(QStringLiteral("objectTree"), treeDock);
    const int64_t id = LevelsStore::instance().upsert(plainLevel(QStringLiteral("ES"), 5000.0));

    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(tree->boundChart, chart);

    emit tree->levelMuteToggleRequested(id, true);
    EXPECT_TRUE(LevelsStore::instance().byId(id).muted);
    emit tree->levelDeleteRequested(id);
    EXPECT_EQ(LevelsStore::instance().byId(id).id, 0);
    EXPECT_EQ(shell->levelUndoStack().undoDepth(), 1) << "the tree's delete is undoable like the chart's";
}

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
    const int docks = shell->dockManager->dockWidgetsMap().size();

    grid->closeDockWidget();
    shell->onAddChartGridPanel();

    EXPECT_EQ(gridDock(), grid);
    EXPECT_FALSE(grid->isClosed());
    EXPECT_EQ(shell->dockManager->dockWidgetsMap().size(), docks);
}

TEST_F(ChartDockTest, GridJoinsTheMainChartsAreaAndFollowsItsLinkGroup)
{
    QSettings().setValue(QStringLiteral("studies/chartGrid"),
                         QByteArray(R"([{"symbol":"ES","timeframe":"5m"},{"symbol":"CL","timeframe":"1h"}])"));
    openMainChart();
    shell->onAddChartGridPanel();

    ASSERT_NE(gridDock(), nullptr);
    EXPECT_EQ(gridDock()->dockAreaWidget(), mainChartDock()->dockAreaWidget()) << "a tab beside the main chart";
    ChartGridPanel* grid = shell->chartGridPanel;
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->cells().size(), 2);
    EXPECT_EQ(grid->cells()[1]->symbol(), QStringLiteral("CL"));

    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    EXPECT_EQ(grid->cells()[0]->symbol(), QStringLiteral("NQ")) << "no active cell: the first follows";
    grid->setActiveCell(grid->cells()[1]);
    shell->symbolBus->setSymbol(QStringLiteral("GC"));
    EXPECT_EQ(grid->cells()[1]->symbol(), QStringLiteral("GC"));
    EXPECT_EQ(grid->cells()[0]->symbol(), QStringLiteral("NQ"));

    shell->timeframeBus->setTimeframe(QStringLiteral("15m"));
    EXPECT_EQ(grid->cells()[1]->timeframe(), QStringLiteral("15m"));
    EXPECT_EQ(grid->cells()[0]->timeframe(), QStringLiteral("5m"));
}

TEST_F(ChartDockTest, GridsActiveSymbolIsPublishedToItsGroup)
{
    QSettings().setValue(QStringLiteral("studies/chartGrid"), QByteArray(R"([{"symbol":"ES"},{"symbol":"CL"}])"));
    shell->onAddChartGridPanel();
    ChartGridPanel* grid = shell->chartGridPanel;
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->cells().size(), 2);

    grid->setActiveCell(grid->cells()[1]);
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("CL")) << "group 1 drives the symbol bus";

    shell->linkGroupManager->assign(QStringLiteral("chartGrid"), 4);
    grid->cells()[1]->setSymbol(QStringLiteral("SI"));
    EXPECT_EQ(shell->linkGroupManager->groupSymbol(4), QStringLiteral("SI"));
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("CL"));
}

} // namespace
} // namespace veltrane

// Docks joined through their title-bar link menus as a user joins them, and docks whose
// panel is built when first looked at, in the shell that creates them.
#include "shell/MainShellWindow.h"
#include "shell/PanelKindSlots.h"
#include "shell/ShellTradeDockState.h"

#include "alerts/AlertsWindow.h"
#include "charts/ChartCanvasV3.h"
#include "charts/ChartFrameGeometry.h"
#include "charts/ChartGridPanel.h"
#include "dom/DomV2Window.h"
#include "engine/EngineHandle.h"
#include "marketdata/CrosshairBus.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/Symbols.h"
#include "marketdata/TimeframeBus.h"
#include "panels/framework/BreadthScannerWindow.h"
#include "panels/framework/EconCalendarModel.h"
#include "panels/framework/EconCalendarWindow.h"
#include "panels/framework/NewsModel.h"
#include "panels/framework/NewsPanelWindow.h"
#include "panels/framework/ScannerModel.h"
#include "panels/framework/ScannerWindow.h"
#include "panels/framework/SectorHeatmapWindow.h"
#include "panels/framework/SectorProxySymbols.h"
#include "panels/options/StrategyBuilderWindow.h"
#include "panels/planning/WatchlistFilterWindow.h"
#include "panels/duzatools/ContractTermsWindow.h"
#include "panels/duzatools/NotesWindow.h"
#include "panels/duzatools/ReconTapeWindow.h"
#include "panels/duzatools/SessionStatsWindow.h"
#include "panels/framework/LinkGroupDock.h"
#include "panels/gamma/GexExpiriesWindow.h"
#include "panels/gamma/GexProfileWindow.h"
#include "panels/gamma/OptionsChainWindow.h"
#include "panels/options/HedgeTapeWindow.h"
#include "panels/planning/TrailStopWindow.h"
#include "panels/quant/MultiChartWindow.h"
#include "panels/technicals/OrderflowGaugeWindow.h"
#include "panels/worldmap/WorldMapWindow.h"
#include "profiles/FootprintV2Window.h"
#include "replay/GameFilmWindow.h"
#include "profiles/TimeSalesWindow.h"
#include "profiles/TpoV2Window.h"
#include "profiles/VolumeProfileWindow.h"
#include "shell/NewsPanelDock.h"
#include "shell/PanelKeys.h"
#include "shell/ShellChartState.h"
#include "shell/ShellContextState.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellPanelHelpers.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellPromptState.h"
#include "ui/Fnv1a64.h"
#include "zorevav/WatchlistWindow.h"

#include "ShellTestSupport.h"

#include <DockAreaTitleBar.h>
#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>
#include <DockWidgetTab.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

// A time in milliseconds. The tests shift it by whole minutes, and 3,600,000 less gives the film a
// session of one hour.
constexpr qint64 kCrosshairMs = 1'790'000'000'000;
// The economic calendar's column of the release's name.
constexpr int kEventNameColumn = 2;

// Takes the first title-bar action that carries a menu as the link menu, so a menu action placed
// in front of it would be found instead. Null for a dock without one, which is how the sweep over
// the docks finds those that lack it.
QMenu* linkMenuOf(const ads::CDockWidget* dock)
{
    for (QAction* action : dock->titleBarActions()) {
        if (action->menu())
            return action->menu();
    }
    return nullptr;
}

// Finds an entry by its exact text without showing the menu. Callers ask again each time instead
// of keeping the pointer, so a check mark is read after the menu had its chance to update. Null
// when the dock has no menu or the menu no such entry.
QAction* linkEntry(const ads::CDockWidget* dock, const QString& text)
{
    QMenu* menu = linkMenuOf(dock);
    if (!menu)
        return nullptr;
    // Emitted by hand because the menu is never popped up: what is connected to this signal would
    // otherwise not run before the entries are read.
    emit menu->aboutToShow();
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// What a user does in the dock's title bar: opens the link menu and picks an entry.
void pickFromLinkMenu(const ads::CDockWidget* dock, const char* entry)
{
    QAction* action = linkEntry(dock, QString::fromUtf8(entry));
    ASSERT_NE(action, nullptr) << dock->objectName().toStdString() << " has no '" << entry << "'";
    action->trigger();
}

// The link action is a button of the area's title bar while the dock is its current tab.
bool titleBarShowsLinkMenu(const ads::CDockWidget* dock)
{
    // A dock that is not placed in the layout may have no area, and so no title bar to look in.
    const ads::CDockAreaWidget* area = dock->dockAreaWidget();
    if (!area || !area->titleBar())
        return false;
    for (const QToolButton* button : area->titleBar()->findChildren<QToolButton*>()) {
        if (button->defaultAction() && button->defaultAction()->menu() == linkMenuOf(dock))
            return true;
    }
    return false;
}

// Runs the event loop until every call queued before this one has run: a lazy dock builds
// its panel in a queued call, so after this a panel not built is one that never will be.
bool queuedCallsRan()
{
    // Queued calls of equal priority run in the order they were posted, so once the marker's call
    // has run, the earlier ones have too. Calls that those queue in turn may still be pending.
    // Returns false if the wait times out; the marker is then destroyed and Qt drops its pending
    // call, so the lambda cannot write to a dead ran.
    QObject marker;
    bool ran = false;
    QMetaObject::invokeMethod(&marker, [&ran] { ran = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&ran] { return ran; });
}

// Adds the moves the link tests share: showing the shell, opening charts, filling one with bars
// and sending it pointer events. Helpers that return nothing can assert, but a failed assertion
// leaves the helper alone, so a test that relies on one must check HasFatalFailure() before it
// goes on.
class LinkGroupsShellTest : public testing_support::SkippedStartupShellFixture {
protected:
    // Waits until the window is exposed, since the tests that follow need real sizes and visible
    // tabs.
    void showShell(MainShellWindow& window)
    {
        window.resize(1200, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The slot fills shell->chartCanvas; null here means no chart came up, and the tests assert on
    // it.
    ChartCanvasV3* openMainChart()
    {
        shell->onAddChartCanvasV3Panel();
        return shell->chartCanvas;
    }

    // value() gives null for a key with no dock.
    ads::CDockWidget* singleton(const char* key) const { return shell->panelState->singletonDocks.value(QLatin1String(key)); }

    // One more chart, docked on the right as Add Panel ▸ Another Chart would.
    std::pair<ads::CDockWidget*, ChartCanvasV3*> openExtraChart(const char* symbol)
    {
        // openExtraChartDock() only makes the dock; placing it is left to the caller. The chart is
        // null if the dock holds something else.
        ads::CDockWidget* dock = shell->openExtraChartDock(QLatin1String(symbol), QString());
        shell->dockManager->addDockWidget(ads::RightDockWidgetArea, dock);
        return {dock, qobject_cast<ChartCanvasV3*>(dock->widget())};
    }

    // 200 one-minute NQ bars on the chart, the shell shown and the chart painted once.
    void showWithNqBars(ChartCanvasV3& chart)
    {
        QJsonArray bars;
        for (int i = 0; i < 200; ++i) {
            // Rises a quarter point a bar: bar 0 closes at 18000, bar 4 at 18001 and bar 199 at
            // 18049.75. With the open a quarter below the close, a bar opens where the one before
            // it closed. The times lie 60 seconds apart, so no two bars share a time and a
            // crosshair time names one bar.
            const double close = 18000.0 + 0.25 * i;
            bars.append(QJsonObject{{"time", 1772718000.0 + 60.0 * i}, {"open", close - 0.25}, {"high", close + 0.5},
                                    {"low", close - 0.75}, {"close", close}, {"volume", 100.0}});
        }
        // The key is built from the chart's own timeframe, so the bars land where this chart looks
        // for them. The symbol is fixed, so the chart passed in has to be on NQ already.
        SnapshotStore::instance().ingestHistory(
            QStringLiteral("NQ"), storeTimeframeKey(chart.parts().identity.timeframe),
            QJsonDocument(QJsonObject{{"ohlc", bars}}).toJson(QJsonDocument::Compact));
        QCoreApplication::sendPostedEvents();
        showShell(*shell);
        ASSERT_TRUE(chart.isVisible());
        // grab() paints at once. The plot geometry and the visible bar count are read after it.
        chart.grab();
        ASSERT_GT(chart.visibleBarCount(), 0);
    }

    // The pointer at x, halfway down the plot.
    static void movePointer(ChartCanvasV3& chart, int x)
    {
        // Sends the event straight to the chart, so the real pointer does not matter. The height
        // is the middle of the plot: with a top of 20 and a height of 400 it is y = 220.
        const ChartPlotGeometry plot = chart.parts().plotGeometry;
        const QPoint at(x, int(plot.top + plot.height / 2));
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(chart.mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier, QPointingDevice::primaryPointingDevice());
        QCoreApplication::sendEvent(&chart, &move);
    }
};

// -- following the group --

TEST_F(LinkGroupsShellTest, DocksOfOneGroupFollowTheSymbolOneOfThemPublishesUntilTheyLeave)
{
    shell->onAddWatchlistPanel();
    ChartCanvasV3* chart = openMainChart();
    shell->onAddOptionsChainPanel();
    ads::CDockWidget* watchlistDock = singleton("watchlist");
    ads::CDockWidget* chartDock = singleton("chartCanvas");
    ads::CDockWidget* chainDock = singleton("optionsChain");
    ASSERT_TRUE(watchlistDock && chartDock && chainDock && chart && shell->tradeDockState->watchlistWindow);
    // Set before the docks are linked, so ES is the active symbol the Blue publication must leave
    // alone.
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    for (const ads::CDockWidget* dock : {watchlistDock, chartDock, chainDock})
        pickFromLinkMenu(dock, "Blue");

    // Stands in for a row picked in the watchlist. The lower-case symbol shows that the group
    // carries the upper-case form.
    emit shell->tradeDockState->watchlistWindow->currentSymbolChanged(QStringLiteral("nq"));
    EXPECT_EQ(chart->symbol(), QStringLiteral("NQ"));
    EXPECT_EQ(shell->marketDockState->optionsChainWindow->symbol(), QStringLiteral("NQ"));
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("ES")) << "the Blue channel is not the active symbol";
    // The tab carries the number of its group. Blue is 4; further down Red is 3 and Amber 1.
    EXPECT_EQ(chartDock->tabWidget()->property("linkGroup").toInt(), 4);

    pickFromLinkMenu(chartDock, "None");
    emit shell->tradeDockState->watchlistWindow->currentSymbolChanged(QStringLiteral("CL"));
    EXPECT_EQ(shell->marketDockState->optionsChainWindow->symbol(), QStringLiteral("CL"));
    EXPECT_EQ(chart->symbol(), QStringLiteral("NQ")) << "out of the group, it stays where it was";
    // With no group the chart has neither source: CL went out on Blue and GC on the bus, and it
    // still shows NQ.
    shell->symbolBus->setSymbol(QStringLiteral("GC"));
    EXPECT_EQ(chart->symbol(), QStringLiteral("NQ")) << "nor does the active symbol reach it";
}

TEST_F(LinkGroupsShellTest, ChartsOfOneGroupTakeTheIntervalOneOfThemPicksOnceTheySyncIt)
{
    ChartCanvasV3* mainChart = openMainChart();
    auto [extraDock, extra] = openExtraChart("NQ");
    ads::CDockWidget* mainDock = singleton("chartCanvas");
    ASSERT_TRUE(mainChart && extra);
    for (const ads::CDockWidget* dock : {mainDock, extraDock})
        pickFromLinkMenu(dock, "Green");
    // Each dock has its own switch: on for the extra chart alone, it does not make the main chart
    // take that chart's interval.
    pickFromLinkMenu(extraDock, "Sync timeframe within group");
    const QString before = mainChart->parts().identity.timeframe;
    // If the main chart already stood at 5m, the next check would pass without proving anything.
    ASSERT_NE(before, QStringLiteral("5m"));

    extra->setTimeframe(QStringLiteral("5m"));
    EXPECT_EQ(mainChart->parts().identity.timeframe, before) << "the main chart does not sync yet";

    pickFromLinkMenu(mainDock, "Sync timeframe within group");
    EXPECT_TRUE(linkEntry(mainDock, QStringLiteral("Sync timeframe within group"))->isChecked());
    EXPECT_EQ(mainChart->parts().identity.timeframe, before) << "switching the sync on delivers nothing by itself";
    // A fresh change is needed, since the 5m picked earlier was not delivered when the sync came
    // on.
    extra->setTimeframe(QStringLiteral("15m"));
    EXPECT_EQ(mainChart->parts().identity.timeframe, QStringLiteral("15m"));

    pickFromLinkMenu(mainDock, "None");
    extra->setTimeframe(QStringLiteral("1h"));
    EXPECT_EQ(mainChart->parts().identity.timeframe, QStringLiteral("15m")) << "out of the group";
}

TEST_F(LinkGroupsShellTest, ChartsOfOneGroupShareTheCrosshairOneOfThemPublishesUntilTheyLeave)
{
    ChartCanvasV3* mainChart = openMainChart();
    auto [extraDock, extra] = openExtraChart("NQ");
    ads::CDockWidget* mainDock = singleton("chartCanvas");
    ASSERT_TRUE(mainChart && extra);
    for (const ads::CDockWidget* dock : {mainDock, extraDock})
        pickFromLinkMenu(dock, "Magenta");

    // Emitted by hand, so no bars or painting are needed: the test covers the way from one chart's
    // signal to the other's hover state.
    emit extra->crosshairTimeChanged(kCrosshairMs);
    EXPECT_EQ(mainChart->parts().hover.externalTime(), kCrosshairMs);

    // The pointer leaving the extra chart hides its crosshair: the group's is cleared too.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(extra, &leave);
    EXPECT_EQ(mainChart->parts().hover.externalTime(), ChartCanvasV3::kNoCrosshair);

    // One minute later than before, so a crosshair left over from the first publication would not
    // pass.
    emit extra->crosshairTimeChanged(kCrosshairMs + 60'000);
    EXPECT_EQ(mainChart->parts().hover.externalTime(), kCrosshairMs + 60'000);
    pickFromLinkMenu(mainDock, "None");
    EXPECT_EQ(mainChart->parts().hover.externalTime(), ChartCanvasV3::kNoCrosshair) << "group 0 has no crosshair";
    emit extra->crosshairTimeChanged(kCrosshairMs + 120'000);
    EXPECT_EQ(mainChart->parts().hover.externalTime(), ChartCanvasV3::kNoCrosshair);
}

TEST_F(LinkGroupsShellTest, PointerMovesOverAShownChartGiveItsGroupTheTimeOfTheBarUnderThePointer)
{
    ChartCanvasV3* mainChart = openMainChart();
    auto [extraDock, extra] = openExtraChart("NQ");
    ads::CDockWidget* mainDock = singleton("chartCanvas");
    ASSERT_TRUE(mainChart && extra);
    for (const ads::CDockWidget* dock : {mainDock, extraDock})
        pickFromLinkMenu(dock, "Blue");
    showWithNqBars(*extra);
    // The assertions inside the helper do not leave this test, and without bars the positions
    // below would mean nothing.
    if (HasFatalFailure())
        return;

    const ChartPlotGeometry plot = extra->parts().plotGeometry;
    const auto moveTo = [&](int x) { movePointer(*extra, x); };
    // The pointer over the middle of a visible bar; the bar's time in seconds goes out in ms.
    const auto moveOverBar = [&](int64_t bar) {
        // Pixels a bar takes at the current zoom, worked out from the chart's own view.
        const float spacing = barWidthOf(extra->parts().timeScale.view(),
                                         float(ChartFrameGeometry(extra->width(), extra->height()).plotWidth()));
        // The bar index at the plot's left edge, with its fraction. Say the first bar is 150 and
        // the fraction 0.25: the edge lies at 150.25, and with 10 pixels a bar the centre of bar
        // 153 is (153 - 150.25 + 0.5) * 10 = 32.5 pixels right of it. The half moves from the
        // bar's left side to its centre.
        const double position
            = double(extra->parts().timeScale.view().firstBar) + extra->parts().timeScale.view().fraction;
        moveTo(int(std::lround(plot.left + (double(bar) - position + 0.5) * spacing)));
        return qint64(extra->barAt(bar)[chart_slot::kTime]) * 1000;
    };
    // Three bars in from either end, so that neither target is cut off by the edge: with 100 bars
    // from 100 on, they are 103 and 196.
    const int64_t firstVisible = int64_t(extra->parts().frameLayout.firstVisibleBar);
    const qint64 early = moveOverBar(firstVisible + 3);
    EXPECT_EQ(mainChart->parts().hover.externalTime(), early);
    const qint64 later = moveOverBar(firstVisible + extra->visibleBarCount() - 4);
    // Makes sure that the second check needs a new publication.
    ASSERT_GT(later, early);
    EXPECT_EQ(mainChart->parts().hover.externalTime(), later);
    moveTo(int(plot.left + plot.width) + 20);
    EXPECT_EQ(mainChart->parts().hover.externalTime(), ChartCanvasV3::kNoCrosshair) << "over the price axis: none";
}

TEST_F(LinkGroupsShellTest, ThePointerOverAnyChartMovesTheQuadChartsSharedCrosshair)
{
    shell->onAddMultiChartPanel();
    auto [extraDock, extra] = openExtraChart("NQ");
    ASSERT_TRUE(extra && shell->panelState->multiChartWindow);
    showWithNqBars(*extra);
    if (HasFatalFailure())
        return;
    const ChartPlotGeometry plot = extra->parts().plotGeometry;
    const int width = ChartFrameGeometry(extra->width(), extra->height()).plotWidth();
    // Above 100 pixels one pixel is less than 0.01 of the width, so rounding to whole pixels stays
    // within the tolerance of the checks.
    ASSERT_GT(width, 100);

    // The bus carries a fraction of the plot's width, not a time: with a plot 1000 pixels wide,
    // 250 pixels in gives 0.25. No link group is picked for either dock here, so the crosshair
    // travels without one.
    movePointer(*extra, kChartPlotLeft + width / 4);
    EXPECT_NEAR(shell->panelState->multiChartWindow->crosshairFraction, 0.25, 0.01);
    movePointer(*extra, kChartPlotLeft + width / 2);
    EXPECT_NEAR(shell->panelState->multiChartWindow->crosshairFraction, 0.5, 0.01);
    movePointer(*extra, int(plot.left + plot.width) + 20);
    EXPECT_EQ(shell->panelState->multiChartWindow->crosshairFraction, CrosshairBus::kNoCrosshair) << "over the price axis: none";
}

TEST_F(LinkGroupsShellTest, TheMainChartPublishesItsCrosshairAndClearsItOnLeave)
{
    ChartCanvasV3* mainChart = openMainChart();
    shell->onAddMultiChartPanel();
    ASSERT_TRUE(mainChart && shell->panelState->multiChartWindow);
    // The bars are stored for NQ, so the main chart has to show NQ before they are ingested.
    mainChart->setSymbol(QStringLiteral("NQ"));
    showWithNqBars(*mainChart);
    if (HasFatalFailure())
        return;
    // Made after the chart is shown, so it holds what the pointer moves publish and nothing from
    // the first paint.
    QSignalSpy published(shell->crosshairBus, &CrosshairBus::positionChanged);
    const int width = ChartFrameGeometry(mainChart->width(), mainChart->height()).plotWidth();
    // A plot 800 pixels wide puts the pointer 600 pixels in, which is 0.75.
    movePointer(*mainChart, kChartPlotLeft + width * 3 / 4);
    ASSERT_FALSE(published.isEmpty());
    EXPECT_NEAR(published.last().at(0).toDouble(), 0.75, 0.01);
    EXPECT_NEAR(shell->panelState->multiChartWindow->crosshairFraction, 0.75, 0.01);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(mainChart, &leave);
    EXPECT_EQ(published.last().at(0).toDouble(), CrosshairBus::kNoCrosshair);
    EXPECT_EQ(shell->panelState->multiChartWindow->crosshairFraction, CrosshairBus::kNoCrosshair);
}

TEST_F(LinkGroupsShellTest, EverySymbolLinkedDockOffersTheLinkMenuInItsTitleBar)
{
    struct Case {
        const char* name;
        std::function<ads::CDockWidget*(MainShellWindow&)> open;
    };
    const std::vector<Case> cases = {
        {"quote", [](MainShellWindow& s) { s.onAddSymbolQuotePanel(); return s.panelState->singletonDocks.value("symbolQuote"); }},
        {"chart", [](MainShellWindow& s) { s.onAddChartCanvasV3Panel(); return s.panelState->singletonDocks.value("chartCanvas"); }},
        {"watchlist", [](MainShellWindow& s) { s.onAddWatchlistPanel(); return s.panelState->singletonDocks.value("watchlist"); }},
        {"options chain",
         [](MainShellWindow& s) { s.onAddOptionsChainPanel(); return s.panelState->singletonDocks.value("optionsChain"); }},
        {"footprint",
         [](MainShellWindow& s) { s.onAddFootprintV2Panel(); return s.panelState->singletonDocks.value("footprintV2"); }},
        {"TPO", [](MainShellWindow& s) { s.onAddTpoV2Panel(); return s.panelState->singletonDocks.value("tpoV2"); }},
        {"extra chart",
         [](MainShellWindow& s) {
             ads::CDockWidget* dock = s.openExtraChartDock(QStringLiteral("NQ"), QString());
             s.dockManager->addDockWidget(ads::RightDockWidgetArea, dock);
             return dock;
         }},
    };
    showShell(*shell);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ads::CDockWidget* dock = c.open(*shell);
        ASSERT_NE(dock, nullptr);
        // A lazy dock gets its menu with its panel, on a later turn of the event loop.
        EXPECT_TRUE(QTest::qWaitFor([dock] { return titleBarShowsLinkMenu(dock); }));
    }
}

// Every way the shell makes a dock: the add-panel slots, the catalog, the docks opened
// again beside a first one, the grid and the replay docks.
TEST_F(LinkGroupsShellTest, EveryDockTheShellMakesOffersTheLinkMenu)
{
    showShell(*shell);
    // The table of keys and the catalog drive the sweep, so a panel added to either is covered
    // without a change here; rows without an opener are skipped.
    for (const SingletonPanelKey& row : singletonPanelKeys()) {
        if (!row.opener.isEmpty())
            runPanelOpener(shell.get(), row.opener);
    }
    for (const QString& id : shell->catalogIds())
        shell->showCatalogPanel(id);
    shell->openExtraDomV2(false);
    shell->openExtraDomV2(true);
    shell->openAnotherChart();
    shell->onAddChartGridPanel();
    shell->dockManager->addDockWidget(ads::RightDockWidgetArea, shell->openExtraGexDock(QStringLiteral("NQ"), QString()));
    shell->openGameFilmSession(QStringLiteral("ES"), kCrosshairMs - 3'600'000, kCrosshairMs, false, QString());
    shell->openPatternMemoryDock(QStringLiteral("ES"), kCrosshairMs, QString());
    // Some docks get their menu in a queued call, together with their panel; looking earlier would
    // report them as missing.
    ASSERT_TRUE(queuedCallsRan());

    const QMap<QString, ads::CDockWidget*> docks = shell->dockManager->dockWidgetsMap();
    ASSERT_GT(docks.size(), 150) << "the sweep opened the shell's docks";
    // Collects the names instead of failing at the first, so one run lists the docks that lack a
    // menu.
    QStringList without;
    for (auto it = docks.cbegin(); it != docks.cend(); ++it) {
        if (!linkMenuOf(it.value()))
            without.append(it.key());
    }
    EXPECT_TRUE(without.isEmpty()) << without.join(QStringLiteral(", ")).toStdString();
    for (const char* key : {"domV2", "chartCanvas"}) {
        ads::CDockWidget* dock = singleton(key);
        ASSERT_NE(dock, nullptr) << key;
        // Holding a menu is not enough: the button shows while its dock is the current tab, so the
        // two docks checked here are brought to the front first.
        dock->setAsCurrentTab();
        EXPECT_TRUE(QTest::qWaitFor([dock] { return titleBarShowsLinkMenu(dock); })) << key;
    }
}

// The ladders, main or opened beside it, in a group with a chart: the group's symbol moves
// them, a symbol a ladder picks moves the group, and out of the group a ladder stays.
TEST_F(LinkGroupsShellTest, LaddersFollowTheirGroupAndTheirPicksMoveTheGroup)
{
    struct Case {
        const char* name;
        std::function<ads::CDockWidget*(MainShellWindow&)> open;
        // Entry that must be checked right after opening, before the test picks a group: the main
        // ladder begins in Amber, the extra ones in no group.
        const char* startsIn;
    };
    const std::vector<Case> cases = {
        {"main ladder",
         [](MainShellWindow& s) { s.onAddDomV2Panel(); return s.panelState->singletonDocks.value("domV2"); }, "Amber"},
        {"another ladder", [](MainShellWindow& s) { s.onAddDomV2Panel(); return s.openExtraDomV2(false); }, "None"},
        {"minimal ladder", [](MainShellWindow& s) { return s.openExtraDomV2(true); }, "None"},
    };
    QString picked;
    // Replaces the symbol prompt, which would wait for a user. It reads picked by reference, so
    // setting that variable decides the next pick.
    shell->promptState->symbolSearch = [&picked](const QString&) { return picked; };
    auto [chartDock, chart] = openExtraChart("ES");
    ASSERT_TRUE(chart);
    // The chart stays in Red through the three cases as the witness of what the group gets.
    pickFromLinkMenu(chartDock, "Red");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to ES for each case, since the one before it leaves YM on the bus.
        shell->symbolBus->setSymbol(QStringLiteral("ES"));
        ads::CDockWidget* dock = c.open(*shell);
        ASSERT_NE(dock, nullptr);
        auto* ladder = qobject_cast<DomV2Window*>(dock->widget());
        ASSERT_NE(ladder, nullptr);
        const QAction* startsIn = linkEntry(dock, QString::fromLatin1(c.startsIn));
        ASSERT_NE(startsIn, nullptr) << "the ladder's dock has no link menu";
        EXPECT_TRUE(startsIn->isChecked());

        pickFromLinkMenu(dock, "Red");
        shell->linkGroupManager->publish(3, QStringLiteral("NQ"));
        EXPECT_EQ(ladder->symbol(), QStringLiteral("NQ"));
        EXPECT_EQ(dock->windowTitle(), QStringLiteral("DOM · NQ"));
        EXPECT_EQ(chart->symbol(), QStringLiteral("NQ"));

        // Lower case going in, CL coming out on the group and in both windows.
        picked = QStringLiteral("cl");
        emit ladder->symbolChangeRequested();
        EXPECT_EQ(shell->linkGroupManager->groupSymbol(3), QStringLiteral("CL")) << "the pick goes to the group";
        EXPECT_EQ(chart->symbol(), QStringLiteral("CL")) << "and the group's chart follows it";
        EXPECT_EQ(ladder->symbol(), QStringLiteral("CL"));
        EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("ES")) << "the Red channel is not the active symbol";

        pickFromLinkMenu(dock, "None");
        // GC goes to Red and YM to the bus after the ladder has left. It must hold CL against
        // both, and the chart must still show GC at the end: ZB, picked in the ladder, did not get
        // to it.
        shell->linkGroupManager->publish(3, QStringLiteral("GC"));
        shell->symbolBus->setSymbol(QStringLiteral("YM"));
        EXPECT_EQ(ladder->symbol(), QStringLiteral("CL")) << "out of the group, it stays where it was";
        picked = QStringLiteral("ZB");
        emit ladder->symbolChangeRequested();
        EXPECT_EQ(ladder->symbol(), QStringLiteral("ZB")) << "and a pick moves it alone";
        EXPECT_EQ(chart->symbol(), QStringLiteral("GC"));
    }
}

// Ladders, the tapes, the contract specs, gamma by expiry and the order-flow gauge: put into
// a group, a dock shows that group's symbol, not the active one, and back in the bus's group
// it takes the active one again.
TEST_F(LinkGroupsShellTest, SymbolDocksShowTheSymbolOfTheGroupTheyArePutInNotTheActiveOne)
{
    struct Case {
        const char* name;
        std::function<ads::CDockWidget*(MainShellWindow&)> open;
        // Reads the symbol from the panel itself, so the test sees what the dock shows and not
        // what its group was told.
        std::function<QString(MainShellWindow&, ads::CDockWidget*)> shown;
        const char* title; // the dock's title before " · " and the symbol; null: it has none
    };
    // The dock passed in is read, not the shell's main ladder, so one reader serves both kinds of
    // ladder.
    const auto ladderSymbol = [](MainShellWindow&, ads::CDockWidget* dock) {
        return qobject_cast<DomV2Window*>(dock->widget())->symbol();
    };
    const std::vector<Case> cases = {
        {"main ladder",
         [](MainShellWindow& s) { s.onAddDomV2Panel(); return s.panelState->singletonDocks.value("domV2"); },
         ladderSymbol, "DOM"},
        {"another ladder", [](MainShellWindow& s) { return s.openExtraDomV2(false); }, ladderSymbol, "DOM"},
        {"time and sales",
         [](MainShellWindow& s) { s.onAddTimeSalesPanel(); return s.panelState->singletonDocks.value("timeSales"); },
         [](MainShellWindow& s, ads::CDockWidget*) { return s.marketDockState->timeSalesWindow->symbol(); },
         "Time & Sales"},
        {"recon tape",
         [](MainShellWindow& s) { s.onAddReconTapePanel(); return s.panelState->singletonDocks.value("reconTape"); },
         [](MainShellWindow& s, ads::CDockWidget*) { return s.tradeDockState->reconTapeWindow->symbol(); }, nullptr},
        {"contract specs",
         [](MainShellWindow& s) {
             s.onAddContractSpecsPanel();
             return s.panelState->singletonDocks.value("contractSpecs");
         },
         [](MainShellWindow&, ads::CDockWidget* dock) { return qobject_cast<ContractSpecsWindow*>(dock->widget())->symbol(); },
         nullptr},
        {"gamma by expiry", [](MainShellWindow& s) { return s.showCatalogPanel(QStringLiteral("gexExpiries")); },
         [](MainShellWindow&, ads::CDockWidget* dock) { return qobject_cast<GexExpiriesWindow*>(dock->widget())->symbol(); },
         nullptr},
        {"hedge tape", [](MainShellWindow& s) { return s.showCatalogPanel(QStringLiteral("hedgeTape")); },
         [](MainShellWindow&, ads::CDockWidget* dock) { return qobject_cast<HedgeTapeWindow*>(dock->widget())->symbol(); },
         nullptr},
        {"order-flow gauge",
         [](MainShellWindow& s) {
             s.onAddOrderflowGaugePanel();
             return s.panelState->singletonDocks.value("orderflowGauge");
         },
         [](MainShellWindow& s, ads::CDockWidget*) { return s.tradeDockState->orderflowGaugeWindow->symbol(); },
         nullptr},
        {"trail stop",
         [](MainShellWindow& s) {
             s.onAddTrailStopPanel();
             return s.panelState->singletonDocks.value("trailStop");
         },
         [](MainShellWindow& s, ads::CDockWidget*) { return s.tradeDockState->trailStopWindow->symbol(); }, nullptr},
        {"gamma profile",
         [](MainShellWindow& s) {
             s.onAddGexProfilePanel();
             return s.panelState->singletonDocks.value(QStringLiteral("gexProfile"));
         },
         [](MainShellWindow& s, ads::CDockWidget*) { return s.marketDockState->gexProfileWindow->symbol(); }, nullptr},
        // Panel kinds built on a bus follow their dock's group through it.
        {"notes", [](MainShellWindow& s) { return openPanelKind(&s, QStringLiteral("Notes")); },
         [](MainShellWindow&, ads::CDockWidget* dock) { return qobject_cast<NotesWindow*>(dock->widget())->symbol(); },
         nullptr},
        {"volume profile", [](MainShellWindow& s) { return openPanelKind(&s, QStringLiteral("VolumeProfile")); },
         [](MainShellWindow&, ads::CDockWidget* dock) {
             return qobject_cast<VolumeProfileWindow*>(dock->widget())->symbol();
         },
         nullptr},
        {"session stats", [](MainShellWindow& s) { return openPanelKind(&s, QStringLiteral("SessionStats")); },
         [](MainShellWindow&, ads::CDockWidget* dock) {
             return qobject_cast<SessionStatsWindow*>(dock->widget())->symbol();
         },
         nullptr},
        {"quad chart",
         [](MainShellWindow& s) {
             s.onAddMultiChartPanel();
             return s.panelState->singletonDocks.value(QStringLiteral("multiChart"));
         },
         [](MainShellWindow& s, ads::CDockWidget*) { return s.panelState->multiChartWindow->shownSymbol(); }, nullptr},
        {"strategy builder",
         [](MainShellWindow& s) {
             s.onAddStrategyBuilderPanel();
             return s.panelState->singletonDocks.value(QStringLiteral("strategyBuilder"));
         },
         [](MainShellWindow& s, ads::CDockWidget*) { return s.panelState->strategyBuilderWindow->symbol(); }, nullptr},
        // The headlines of the shown symbol, with "Active sym only" on.
        {"news",
         [](MainShellWindow& s) {
             // One headline per symbol, four in all. With the filter switched on, the table keeps
             // the headline of the symbol in force, which makes the row that is left tell which
             // symbol the panel follows.
             s.newsPanelDock->onAddHeadlinesPanel();
             NewsPanelWindow* news = s.contextState->newsPanelWindow;
             std::vector<NewsItem> items;
             for (const char* symbol : {"ES", "NQ", "GC", "YM"})
                 items.push_back({QDateTime::currentDateTimeUtc(), QStringLiteral("Wire"), 1,
                                  QStringLiteral("%1 moves").arg(QLatin1String(symbol)), QString(),
                                  {QLatin1String(symbol)}});
             news->newsModel()->setItems(std::move(items));
             for (QPushButton* button : news->findChildren<QPushButton*>()) {
                 if (button->text() == QLatin1String("Active sym only"))
                     button->click();
             }
             return s.panelState->singletonDocks.value(QStringLiteral("headlines"));
         },
         [](MainShellWindow& s, ads::CDockWidget*) {
             // Exactly one row counts. An unfiltered table has four rows and gives an empty
             // string, which then fails the comparison; column 3 holds the symbol.
             const QAbstractItemModel* shown = s.contextState->newsPanelWindow->tableView()->model();
             return shown->rowCount() == 1 ? shown->index(0, 3).data().toString() : QString();
         },
         nullptr},
        // The symbol a new alert starts on.
        {"alerts",
         [](MainShellWindow& s) {
             s.onAddAlertsPanel();
             return s.panelState->singletonDocks.value(QStringLiteral("alerts"));
         },
         [](MainShellWindow& s, ads::CDockWidget*) {
             // The editor is replaced by one that notes the symbol it is given. It has to be
             // called within onNewBookAlert(), since offered is read and leaves scope right after.
             // A new one is installed on each call because it refers to this local variable.
             QString offered;
             s.marketDockState->alertsWindow->setBookAlertEditor(
                 [&offered](QWidget*, const AlertEntry*, const QString& symbol, const AlertsWindow::AlertAccepted&) {
                     offered = symbol;
                 });
             s.marketDockState->alertsWindow->onNewBookAlert();
             return offered;
         },
         nullptr},
        {"another gamma board",
         [](MainShellWindow& s) {
             // Extra boards are not placed by the shell method, so the case docks this one itself.
             ads::CDockWidget* dock = s.openExtraGexDock(QStringLiteral("ES"), QString());
             s.dockManager->addDockWidget(ads::RightDockWidgetArea, dock);
             return dock;
         },
         [](MainShellWindow&, ads::CDockWidget* dock) { return qobject_cast<GexProfileWindow*>(dock->widget())->symbol(); },
         "Gamma Stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case runs like this: the active symbol is ES, the dock joins Red and shows NQ; GC on
        // the bus leaves it at NQ; back in Amber it takes GC at once; YM on Red no longer reaches
        // it.
        shell->symbolBus->setSymbol(QStringLiteral("ES"));
        ads::CDockWidget* dock = c.open(*shell);
        ASSERT_NE(dock, nullptr);
        pickFromLinkMenu(dock, "Red");
        shell->linkGroupManager->publish(3, QStringLiteral("NQ"));
        EXPECT_EQ(c.shown(*shell, dock), QStringLiteral("NQ"));
        if (c.title) {
            EXPECT_EQ(dock->windowTitle(), QStringLiteral("%1 · NQ").arg(QString::fromUtf8(c.title)));
        }

        // Markets with gamma, so the gamma panel takes them as the others do.
        shell->symbolBus->setSymbol(QStringLiteral("GC"));
        EXPECT_EQ(c.shown(*shell, dock), QStringLiteral("NQ")) << "the active symbol is another group's";
        // Amber is the group the bus speaks for. No publication follows the pick, so GC has to
        // come with the joining itself.
        pickFromLinkMenu(dock, "Amber");
        EXPECT_EQ(c.shown(*shell, dock), QStringLiteral("GC")) << "the bus's group hands over its symbol";
        if (c.title) {
            EXPECT_EQ(dock->windowTitle(), QStringLiteral("%1 · GC").arg(QString::fromUtf8(c.title)));
        }
        shell->linkGroupManager->publish(3, QStringLiteral("YM"));
        EXPECT_EQ(c.shown(*shell, dock), QStringLiteral("GC"));
    }
}

// A symbol the trader picks in a dock of group 3 moves group 3, and so the ladder of that
// group, never the active symbol; out of any group a pick moves nothing else. The charts
// lead as the grid's cells do, the list panels publish the row or tile picked.
TEST_F(LinkGroupsShellTest, ASymbolPickedInADockMovesItsGroupAndNotTheActiveSymbol)
{
    // Bars in the engine for the filter's scan.
    EngineHandle engine;
    // The fixture's own shell goes first; the new one is given the engine above, which the filter
    // and the heatmap read bars from.
    shell.reset();
    shell = std::make_unique<MainShellWindow>(&engine, nullptr, nullptr, true);
    // The shell is a fixture member and would outlive the engine it points to. The guard is
    // declared after the engine and so runs before the engine is destroyed, on an early return
    // from a failed assertion too.
    const auto closeFirst = qScopeGuard([this] { shell.reset(); });
    std::vector<EngineBar> bars;
    // Sixty daily bars, 86,400 seconds apart, closing at 100, 101 and so on up to 159.
    for (int i = 0; i < 60; ++i)
        bars.push_back({1'790'000'000 + i * 86'400, 100.0 + i, 101.0 + i, 99.0 + i, 100.0 + i, 1000, 0, 0});
    // The engine knows a market by the hash of its symbol, so the same function must be used here
    // as in the code that reads the bars.
    for (const char* symbol : {"AAPL", "MSFT"})
        engine.ingestBars(fnv1a64(QLatin1String(symbol)), bars);
    // And for the heatmap's tiles, which it draws only for markets with bars.
    for (const QString& proxy : sectorProxySymbols())
        engine.ingestBars(fnv1a64(proxy), bars);

    struct Case {
        const char* name;
        std::function<ads::CDockWidget*(MainShellWindow&)> open;
        // Picks the first or the second of two symbols the way the trader does; returns it.
        std::function<QString(MainShellWindow&, ads::CDockWidget*, int which)> pick;
    };
    // setSymbol() stands for the trader's pick in both chart cases. The chart then tells its
    // group; the test does not publish the pick itself.
    const auto setChartSymbol = [](MainShellWindow&, ads::CDockWidget* dock, int which) {
        const QString symbol = QLatin1String(which == 0 ? "CL" : "GC");
        qobject_cast<ChartCanvasV3*>(dock->widget())->setSymbol(symbol);
        return symbol;
    };
    const std::vector<Case> cases = {
        {"main chart",
         [](MainShellWindow& s) {
             s.onAddChartCanvasV3Panel();
             return s.panelState->singletonDocks.value(QStringLiteral("chartCanvas"));
         },
         setChartSymbol},
        {"another chart",
         [](MainShellWindow& s) {
             ads::CDockWidget* dock = s.openExtraChartDock(QStringLiteral("ES"), QString());
             s.dockManager->addDockWidget(ads::RightDockWidgetArea, dock);
             return dock;
         },
         setChartSymbol},
        {"grid cell",
         [](MainShellWindow& s) {
             s.onAddChartGridPanel();
             return s.panelState->singletonDocks.value(QStringLiteral("chartGrid"));
         },
         [](MainShellWindow& s, ads::CDockWidget*, int which) {
             ChartGridPanel* grid = s.chartState->chartGridPanel;
             grid->setActiveCell(grid->cellAt(0));
             const QString symbol = QLatin1String(which == 0 ? "CL" : "GC");
             grid->cellAt(0)->setSymbol(symbol);
             return symbol;
         }},
        {"another gamma board",
         [](MainShellWindow& s) {
             ads::CDockWidget* dock = s.openExtraGexDock(QStringLiteral("ES"), QString());
             s.dockManager->addDockWidget(ads::RightDockWidgetArea, dock);
             return dock;
         },
         // Its symbol menu under the title: NQ, then GC.
         [](MainShellWindow&, ads::CDockWidget* dock, int which) {
             auto* gamma = qobject_cast<GexProfileWindow*>(dock->widget());
             // The click aims at symbolMenuRect, which is read after this paint.
             gamma->grab();
             QTest::mouseClick(gamma, Qt::LeftButton, {}, gamma->symbolMenuRect.center().toPoint());
             QMenu* menu = nullptr;
             // The result of the wait is dropped because menu says the same: if none opened,
             // nothing is triggered and in the first round the group's symbol stays YM, which
             // fails the check in the loop.
             static_cast<void>(QTest::qWaitFor([gamma, &menu] {
                 for (QMenu* shown : gamma->findChildren<QMenu*>())
                     menu = shown->isVisible() ? shown : menu;
                 return menu != nullptr;
             }));
             const QString symbol = QLatin1String(which == 0 ? "NQ" : "GC");
             for (QAction* action : menu ? menu->actions() : QList<QAction*>()) {
                 if (action->text() == symbol)
                     action->trigger();
             }
             if (menu)
                 menu->close();
             return symbol;
         }},
        {"scanner",
         [](MainShellWindow& s) {
             s.onAddScannerPanel();
             return s.panelState->singletonDocks.value(QStringLiteral("scanner"));
         },
         [](MainShellWindow& s, ads::CDockWidget*, int which) {
             ScannerWindow* scanner = s.marketDockState->scannerWindow;
             std::vector<ScannerRow> rows;
             for (const char* symbol : {"AMD", "TSLA"})
                 rows.push_back({QLatin1String(symbol), QStringLiteral("Tech"), 100.0, 5.0, 5.0, 9e7, 3.0, 60.0, 0.0});
             scanner->scannerModel()->setRows(std::move(rows));
             auto* table = scanner->findChild<QTableView*>();
             const QModelIndex row = table->model()->index(which, 0);
             // The signal is sent as the table would on a click, and the symbol is read back from
             // the same index, so the order the table puts the rows in does not matter.
             emit table->clicked(row);
             return row.data().toString();
         }},
        {"economic calendar",
         [](MainShellWindow& s) {
             s.onAddEconCalendarPanel();
             return s.panelState->singletonDocks.value(QStringLiteral("econCalendar"));
         },
         // Each release names its market; a double click moves to it.
         [](MainShellWindow& s, ads::CDockWidget*, int which) {
             EconCalendarWindow* calendar = s.marketDockState->econCalendarWindow;
             // The event's name is its symbol, so the name column of the row clicked gives back
             // the symbol the group should get.
             std::vector<EconEvent> events;
             for (const char* symbol : {"ZN", "6E"})
                 events.push_back({QDateTime::currentDateTime().addSecs(3600), QStringLiteral("US"),
                                   QLatin1String(symbol), 3, {QLatin1String(symbol)}, QString()});
             calendar->model()->setEvents(std::move(events));
             auto* table = calendar->findChild<QTableView*>();
             const QModelIndex row = table->model()->index(which, kEventNameColumn);
             emit table->doubleClicked(row);
             return row.data().toString();
         }},
        {"sector heatmap",
         [](MainShellWindow& s) {
             s.onAddSectorHeatmapPanel();
             return s.panelState->singletonDocks.value(QStringLiteral("sectorHeatmap"));
         },
         [](MainShellWindow& s, ads::CDockWidget*, int which) {
             SectorHeatmapWindow* heatmap = s.panelState->sectorHeatmapWindow;
             heatmap->resize(600, 400);
             // Resized and painted before the tile rectangles are read, so that they fit the size
             // the click is aimed at.
             heatmap->grab();
             QTest::mouseClick(heatmap, Qt::LeftButton, {}, heatmap->tileRects().at(size_t(which)).center());
             return heatmap->tileList().at(size_t(which)).symbol;
         }},
        {"world map",
         [](MainShellWindow& s) {
             s.onAddWorldMapPanel();
             return s.panelState->singletonDocks.value(QStringLiteral("worldMap"));
         },
         // A market the map names, loaded from its list or a hot spot.
         [](MainShellWindow& s, ads::CDockWidget*, int which) {
             const QString symbol = QLatin1String(which == 0 ? "CL" : "GC");
             // A market the map cannot load gives an empty string, which stops the case at its
             // assertion.
             return s.panelState->worldMapWindow->loadSymbol(symbol) ? symbol : QString();
         }},
        {"market breadth",
         [](MainShellWindow& s) {
             s.onAddBreadthScannerPanel();
             return s.panelState->singletonDocks.value(QStringLiteral("breadth"));
         },
         // A click on one of the new highs it lists.
         [](MainShellWindow& s, ads::CDockWidget*, int which) {
             BreadthScannerWindow* breadth = s.panelState->breadthScannerWindow;
             QJsonArray stocks;
             for (const char* symbol : {"NVDA", "AMD"}) {
                 // A price equal to the 52-week high makes the stock a new high, and far above the
                 // low of 10 it is not a new low as well.
                 stocks.append(QJsonObject{{"symbol", symbol}, {"sector", "Technology"}, {"price", 100.0},
                                           {"fiftyTwoWeekHigh", 100.0}, {"fiftyTwoWeekLow", 10.0},
                                           {"changePercent", 1.0}});
             }
             // Handed over as if it had been fetched, so no network is used.
             breadth->onFetched(QJsonDocument(QJsonObject{{"stocks", stocks}}).toJson());
             breadth->resize(940, 620);
             breadth->grab();
             const std::vector<HitRegion>& regions = breadth->regions();
             // The rows for the two stocks are the last two hit regions: with 12 regions they are
             // 10 and 11. This holds as long as nothing clickable is added after them.
             const HitRegion& row = regions.at(regions.size() - 2 + size_t(which));
             QTest::mouseClick(breadth, Qt::LeftButton, {}, QPoint(row.left + 2, row.top + 2));
             return row.symbol;
         }},
        {"watchlist filter",
         [](MainShellWindow& s) {
             s.panelKindSlots->onAddWatchlistFilterPanel();
             return s.panelState->singletonDocks.value(QStringLiteral("watchlistFilter"));
         },
         [](MainShellWindow& s, ads::CDockWidget*, int which) {
             WatchlistFilterWindow* filter = s.panelState->watchlistFilterWindow;
             // Scans on the bars put into the engine above; a row that is not there gives an empty
             // string and stops the case.
             filter->onScan();
             emit filter->resultsTable()->cellDoubleClicked(which, 0);
             const QTableWidgetItem* item = filter->resultsTable()->item(which, 0);
             return item ? item->text() : QString();
         }},
    };
    showShell(*shell);
    // A ladder that stays in Red for the whole run shows that a pick reaches other docks, not just
    // the manager's record.
    ads::CDockWidget* ladderDock = shell->openExtraDomV2(false);
    auto* ladder = qobject_cast<DomV2Window*>(ladderDock->widget());
    ASSERT_NE(ladder, nullptr);
    pickFromLinkMenu(ladderDock, "Red");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell->symbolBus->setSymbol(QStringLiteral("ES"));
        // A known symbol in Red before the dock joins. If the pick did nothing, YM would still
        // stand there, and the assertion that the pick is not YM keeps the check meaningful.
        shell->linkGroupManager->publish(3, QStringLiteral("YM"));
        ads::CDockWidget* dock = c.open(*shell);
        ASSERT_NE(dock, nullptr);
        pickFromLinkMenu(dock, "Red");

        // Picks may come in another spelling, so they are brought to the canonical form the group
        // holds.
        const QString first = canonicalSymbol(c.pick(*shell, dock, 0));
        ASSERT_FALSE(first.isEmpty());
        ASSERT_NE(first, QStringLiteral("YM"));
        EXPECT_EQ(shell->linkGroupManager->groupSymbol(3), first);
        EXPECT_EQ(ladder->symbol(), first) << "the group's ladder follows the pick";
        EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("ES")) << "the Red channel is not the active symbol";

        pickFromLinkMenu(dock, "None");
        const QString second = canonicalSymbol(c.pick(*shell, dock, 1));
        ASSERT_FALSE(second.isEmpty());
        // If both picks were the same, a second pick that wrongly moved the group could not be
        // told from one that did not.
        ASSERT_NE(second, first);
        EXPECT_EQ(shell->linkGroupManager->groupSymbol(3), first) << "out of any group, the pick moves none";
        EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("ES"));
    }
}

// The toolbar's timeframe is the one of the active symbol's group: a chart of that group
// takes it whenever it changes, and at once when it joins the group; a chart of another
// group, or of none, keeps its own.
TEST_F(LinkGroupsShellTest, ChartsOfTheActiveSymbolsGroupTakeTheToolbarsTimeframe)
{
    struct Case {
        const char* name;
        std::function<std::pair<ads::CDockWidget*, ChartCanvasV3*>(MainShellWindow&)> open;
        const char* entry;
        // Whether the chart takes the toolbar's change while in that group. The main chart does so
        // even in Red; an extra chart in Blue or in none stays at 5m.
        bool follows;
    };
    const auto extraChart = [](MainShellWindow& s) {
        ads::CDockWidget* dock = s.openExtraChartDock(QStringLiteral("NQ"), QString());
        s.dockManager->addDockWidget(ads::RightDockWidgetArea, dock);
        return std::make_pair(dock, qobject_cast<ChartCanvasV3*>(dock->widget()));
    };
    const std::vector<Case> cases = {
        {"main chart",
         [](MainShellWindow& s) {
             s.onAddChartCanvasV3Panel();
             return std::make_pair(s.panelState->singletonDocks.value(QStringLiteral("chartCanvas")), s.chartCanvas.data());
         },
         "Amber", true},
        {"grid cell",
         [](MainShellWindow& s) {
             s.onAddChartGridPanel();
             return std::make_pair(s.panelState->singletonDocks.value(QStringLiteral("chartGrid")),
                                   s.chartState->chartGridPanel->cellAt(0));
         },
         "Amber", true},
        {"another chart in Amber", extraChart, "Amber", true},
        {"another chart in None", extraChart, "None", false},
        {"another chart in Blue", extraChart, "Blue", false},
        {"main chart in Red",
         [](MainShellWindow& s) {
             s.onAddChartCanvasV3Panel();
             return std::make_pair(s.panelState->singletonDocks.value(QStringLiteral("chartCanvas")), s.chartCanvas.data());
         },
         "Red", true},
        // The main chart leads its group: the charts beside it take the same timeframe.
        {"another chart in Red beside the main chart",
         [extraChart](MainShellWindow& s) {
             // The main chart has to be in Red before the extra one is opened and linked, as it is
             // what brings the toolbar's timeframe into that group.
             s.onAddChartCanvasV3Panel();
             pickFromLinkMenu(s.panelState->singletonDocks.value(QStringLiteral("chartCanvas")), "Red");
             return extraChart(s);
         },
         "Red", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the chart opens: the cases start from 5m, in a shell where the one before
        // left 15m or 1h.
        shell->timeframeBus->setTimeframe(QStringLiteral("5m"));
        auto [dock, chart] = c.open(*shell);
        ASSERT_TRUE(dock && chart);
        pickFromLinkMenu(dock, c.entry);
        ASSERT_EQ(chart->parts().identity.timeframe, QStringLiteral("5m"));

        shell->timeframeBus->setTimeframe(QStringLiteral("15m"));
        EXPECT_EQ(chart->parts().identity.timeframe, QLatin1String(c.follows ? "15m" : "5m"));
        // In the cases that open another chart, the main chart left from the first case must
        // follow as well. The fallback makes this hold when there is none.
        EXPECT_EQ(shell->chartCanvas ? shell->chartCanvas->parts().identity.timeframe : QStringLiteral("15m"),
                  QStringLiteral("15m"));
        if (c.follows)
            continue;
        // Joining must deliver 15m at once, without a new change on the bus; the 1h after it shows
        // that later changes arrive too.
        pickFromLinkMenu(dock, "Amber");
        EXPECT_EQ(chart->parts().identity.timeframe, QStringLiteral("15m")) << "joining the group takes its timeframe";
        shell->timeframeBus->setTimeframe(QStringLiteral("1h"));
        EXPECT_EQ(chart->parts().identity.timeframe, QStringLiteral("1h"));
    }
}

TEST_F(LinkGroupsShellTest, TheFilmSaysInItsMenuThatItPlaysItsOwnMarketAndNoGroupMovesIt)
{
    shell->openGameFilmSession(QStringLiteral("CL"), 1000, 2000, false, QString(), false, 0);
    // The film is the panel added last, so it is looked up at the end of extraPanels.
    auto* film = qobject_cast<GameFilmWindow*>(shell->extraPanels.last().window.data());
    ASSERT_NE(film, nullptr);
    ads::CDockWidget* dock = shell->extraPanels.last().dock;
    ASSERT_NE(dock, nullptr);
    QMenu* menu = linkMenuOf(dock);
    ASSERT_NE(menu, nullptr);
    // The first entry is a disabled note, not a group. The group entries stay usable below it:
    // Blue can be picked, but neither its NQ nor the active GC moves the film off CL.
    const QAction* head = menu->actions().value(0);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->text(), QStringLiteral("Plays its own session: no link group moves it"));
    EXPECT_FALSE(head->isEnabled());
    EXPECT_TRUE(linkEntry(dock, QStringLiteral("None"))->isChecked());

    pickFromLinkMenu(dock, "Blue");
    shell->linkGroupManager->publish(4, QStringLiteral("NQ"));
    shell->symbolBus->setSymbol(QStringLiteral("GC"));
    EXPECT_EQ(film->symbol(), QStringLiteral("CL"));
    EXPECT_EQ(film->chart()->parts().identity.displayLabel, QStringLiteral("CL"));
}

// -- lazy docks --

class LazyDockTest : public LinkGroupsShellTest {
protected:
    // The lazy tests need a shell on screen, since a panel is built when its dock is seen. The
    // anchor gives them an area to put another dock behind.
    void SetUp() override
    {
        LinkGroupsShellTest::SetUp();
        showShell(*shell);
        anchor = new ads::CDockWidget(QStringLiteral("Anchor"));
        anchor->setObjectName(QStringLiteral("anchor"));
        anchor->setWidget(new QWidget);
        shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, anchor);
    }

    // The factory counts its calls and returns either a plain widget or null. The count lives in
    // the fixture, because the factory runs after this method has returned.
    ads::CDockWidget* countingLazyDock(bool returnsWidget = true)
    {
        return MainShellWindow::makeLazyDock(shell->dockManager, QStringLiteral("heavy-panel"),
                                             QStringLiteral("Heavy"), [this, returnsWidget](ads::CDockWidget* owner) {
                                                 ++factoryCalls;
                                                 return returnsWidget ? new QWidget(owner) : nullptr;
                                             });
    }

    // Three passes, since a queued call may queue another that a single pass might leave waiting.
    static void settle()
    {
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
    }

    ads::CDockWidget* anchor = nullptr;
    int factoryCalls = 0;
};

TEST_F(LazyDockTest, BuildsItsPanelOnceWhenFirstShownAndNotAgainWhenReopened)
{
    ads::CDockWidget* lazy = countingLazyDock();
    ASSERT_NE(lazy, nullptr);
    EXPECT_EQ(lazy->objectName(), QStringLiteral("heavy-panel"));
    EXPECT_EQ(lazy->windowTitle(), QStringLiteral("Heavy"));
    EXPECT_FALSE(lazy->features().testFlag(ads::CDockWidget::DockWidgetDeleteOnClose));
    // A QPointer turns null when its widget is destroyed, which is how the test later sees that
    // the placeholder is gone and not just hidden.
    const QPointer<QWidget> placeholder = lazy->widget();
    ASSERT_FALSE(placeholder.isNull());

    shell->dockManager->addDockWidget(ads::RightDockWidgetArea, lazy);
    EXPECT_EQ(factoryCalls, 0) << "the check waits for the event loop";
    settle();
    EXPECT_EQ(factoryCalls, 1);
    EXPECT_NE(lazy->widget(), placeholder.data());
    EXPECT_TRUE(placeholder.isNull()) << "the placeholder is deleted";

    lazy->closeDockWidget();
    lazy->toggleView(true);
    settle();
    EXPECT_EQ(factoryCalls, 1) << "reopening reuses the panel";
    // Without a dock manager the result is null, even with an empty factory.
    EXPECT_EQ(MainShellWindow::makeLazyDock(nullptr, QStringLiteral("x"), QStringLiteral("X"), {}), nullptr);
}

TEST_F(LazyDockTest, ABackgroundTabOrADockClosedAtOnceBuildsNothingUntilItShowsInFront)
{
    struct Case {
        const char* name;
        // Puts the dock in the layout without letting it be seen once the event loop runs.
        std::function<void(ads::CDockWidget* lazy, ads::CDockWidget* anchor)> placeUnseen;
        std::function<void(ads::CDockWidget* lazy)> bringToFront;
    };
    const std::vector<Case> cases = {
        {"background tab",
         [this](ads::CDockWidget* lazy, ads::CDockWidget* front) {
             shell->dockManager->addDockWidgetTabToArea(lazy, front->dockAreaWidget());
             // The new tab may have come to the front when added, so the anchor is put back before
             // the event loop gets a turn.
             front->setAsCurrentTab();
         },
         [](ads::CDockWidget* lazy) { lazy->setAsCurrentTab(); }},
        {"closed before the event loop ran",
         [this](ads::CDockWidget* lazy, ads::CDockWidget*) {
             shell->dockManager->addDockWidget(ads::RightDockWidgetArea, lazy);
             lazy->closeDockWidget();
         },
         [](ads::CDockWidget* lazy) { lazy->toggleView(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        factoryCalls = 0;
        ads::CDockWidget* lazy = countingLazyDock();
        c.placeUnseen(lazy, anchor);
        settle();
        EXPECT_EQ(factoryCalls, 0);

        c.bringToFront(lazy);
        settle();
        EXPECT_EQ(factoryCalls, 1);
        // Both cases use the object name heavy-panel, by which the manager keeps its docks, so the
        // first has to be gone before the second is made.
        shell->dockManager->removeDockWidget(lazy);
        delete lazy;
    }
}

TEST_F(LazyDockTest, AFactoryWithoutAPanelIsCalledOnceAndLeavesThePlaceholder)
{
    ads::CDockWidget* lazy = countingLazyDock(false);
    QWidget* placeholder = lazy->widget();
    shell->dockManager->addDockWidget(ads::RightDockWidgetArea, lazy);
    settle();
    // Closed and shown again to see whether a factory that gave nothing is asked once more. It is
    // not: the count stays at 1.
    lazy->closeDockWidget();
    lazy->toggleView(true);
    settle();

    EXPECT_EQ(factoryCalls, 1);
    EXPECT_EQ(lazy->widget(), placeholder);
}

TEST_F(LazyDockTest, AProfileDockLinkedBeforeItIsBuiltShowsItsGroupsSymbolWhenFilled)
{
    ads::CDockWidget* footprint = shell->createFootprintV2Dock();
    // Registered by hand because createFootprintV2Dock() is called directly here and not through
    // the Add Panel slot.
    shell->panelState->singletonDocks.insert(QStringLiteral("footprintV2"), footprint);
    // Kept behind the anchor, so the dock is linked while it still holds its placeholder.
    shell->dockManager->addDockWidgetTabToArea(footprint, anchor->dockAreaWidget());
    anchor->setAsCurrentTab();
    settle();
    ASSERT_EQ(shell->marketDockState->footprintV2Window, nullptr);
    // Published while no footprint exists to hear it. When the panel is built, it has to take NQ
    // from what the group remembers, because nothing is published again.
    shell->linkGroupManager->publish(3, QStringLiteral("NQ"));
    setDockLinkGroup(shell->linkGroupManager, footprint, 3);

    footprint->setAsCurrentTab();
    ASSERT_TRUE(QTest::qWaitFor([this] { return shell->marketDockState->footprintV2Window != nullptr; }));
    EXPECT_EQ(shell->marketDockState->footprintV2Window->symbol(), QStringLiteral("NQ"));
    EXPECT_EQ(footprint->windowTitle(), QStringLiteral("Footprint · NQ"));
    EXPECT_TRUE(linkEntry(footprint, QStringLiteral("Red"))->isChecked());
    EXPECT_TRUE(titleBarShowsLinkMenu(footprint));
}

// -- extra docks across a restart --

// Extra ladders and charts come back from a restart in the group their link menu was set
// to, group 1 too, and follow it; a save from before link groups were kept leaves them
// pinned, as it always did.
TEST_F(LinkGroupsShellTest, ExtraDocksComeBackFromARestartInTheGroupTheirMenuWasSetTo)
{
    struct Case {
        const char* name;
        std::function<ads::CDockWidget*(MainShellWindow&)> open;
        const char* entry;
        int group;
    };
    // Returns an opener for the wanted kind of ladder. minimal is captured by value, so the opener
    // stays valid after this lambda has returned.
    const auto ladder = [](bool minimal) {
        return [minimal](MainShellWindow& s) {
            ads::CDockWidget* dock = s.createExtraDomV2Dock(QStringLiteral("ES"), QString(), minimal);
            s.dockManager->addDockWidget(ads::RightDockWidgetArea, dock);
            return dock;
        };
    };
    const auto chart = [](MainShellWindow& s) {
        ads::CDockWidget* dock = s.openExtraChartDock(QStringLiteral("ES"), QString());
        s.dockManager->addDockWidget(ads::RightDockWidgetArea, dock);
        return dock;
    };
    const std::vector<Case> cases = {
        {"ladder in None", ladder(false), "None", 0},
        {"ladder in Amber", ladder(false), "Amber", 1},
        {"minimal ladder in Amber", ladder(true), "Amber", 1},
        {"ladder in Blue", ladder(false), "Blue", 4},
        {"chart in None", chart, "None", 0},
        {"chart in Amber", chart, "Amber", 1},
        {"chart in Blue", chart, "Blue", 4},
    };
    shell->buildDefaultDocks();
    QStringList names;
    for (const Case& c : cases) {
        ads::CDockWidget* dock = c.open(*shell);
        pickFromLinkMenu(dock, c.entry);
        // Object names outlive the restart; the dock pointers do not. The order matches cases, so
        // index i leads to both.
        names << dock->objectName();
    }
    shell->workspaceReady = true;
    ASSERT_TRUE(shell->saveWorkspace(true));

    const auto restart = [this] {
        // The old shell is destroyed before the new one is made, as in a real restart. Default
        // docks come first, the saved workspace is laid over them, and the window is shown last.
        shell.reset();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->buildDefaultDocks();
        shell->restoreWorkspace();
        showShell(*shell);
    };
    const auto symbolOf = [](const ads::CDockWidget* dock) {
        if (const auto* ladder = qobject_cast<const DomV2Window*>(dock->widget()))
            return ladder->symbol();
        // Empty for a dock that still holds a placeholder or another panel, which fails the
        // comparison.
        const auto* chart = qobject_cast<const ChartCanvasV3*>(dock->widget());
        return chart ? chart->symbol() : QString();
    };
    restart();
    // Two different symbols after the restart: NQ for the bus's group and CL for Blue. A dock in
    // group 1 must then show NQ and one in group 4 CL, while a dock in none keeps the ES it was
    // saved with.
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    shell->linkGroupManager->publish(4, QStringLiteral("CL"));
    for (qsizetype i = 0; i < names.size(); ++i) {
        const Case& c = cases[size_t(i)];
        SCOPED_TRACE(c.name);
        const ads::CDockWidget* dock = shell->dockManager->findDockWidget(names[i]);
        ASSERT_NE(dock, nullptr) << names[i].toStdString();
        EXPECT_EQ(shell->linkGroupManager->groupOf(names[i]), c.group);
        EXPECT_EQ(dock->tabWidget()->property("linkGroup").toInt(), c.group);
        const QAction* checked = linkEntry(dock, QString::fromLatin1(c.entry));
        ASSERT_NE(checked, nullptr);
        EXPECT_TRUE(checked->isChecked());
        EXPECT_EQ(symbolOf(dock), QLatin1String(c.group == 1 ? "NQ" : c.group == 4 ? "CL" : "ES"));
    }

    // The same save as a build that kept no link groups left it.
    testing_support::TestSettings().remove(QStringLiteral("workspace/linkGroups"));
    restart();
    for (qsizetype i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(cases[size_t(i)].name);
        // Zero for the Amber and Blue docks too, whose groups came back in the restart before.
        EXPECT_EQ(shell->linkGroupManager->groupOf(names[i]), 0);
    }
}

// -- a saved workspace with lazy docks --

TEST_F(LinkGroupsShellTest, SavedWorkspaceBringsLazyDocksBackUnbuiltUntilShownAndInTheirGroups)
{
    // The default desk: chart, footprint and TPO as tabs of one area. The footprint is in
    // front when the workspace is saved, the TPO was never looked at.
    shell->buildDefaultDocks();
    showShell(*shell);
    ads::CDockWidget* footprint = singleton("footprintV2");
    ASSERT_NE(footprint, nullptr);
    footprint->setAsCurrentTab();
    ASSERT_TRUE(QTest::qWaitFor([this] { return shell->marketDockState->footprintV2Window != nullptr; }));
    pickFromLinkMenu(footprint, "Red");
    // The sync switch is set as well, so that the save has to carry it along with the group.
    pickFromLinkMenu(footprint, "Sync timeframe within group");
    EXPECT_EQ(shell->marketDockState->tpoV2Window, nullptr);
    shell->workspaceReady = true;
    ASSERT_TRUE(shell->saveWorkspace(true));
    shell.reset();

    // The next start: default docks, then the saved workspace over them.
    shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    shell->buildDefaultDocks();
    shell->restoreWorkspace();
    EXPECT_EQ(shell->marketDockState->footprintV2Window, nullptr) << "nothing is built before the window shows";
    showShell(*shell);
    ASSERT_TRUE(QTest::qWaitFor([this] { return shell->marketDockState->footprintV2Window != nullptr; }))
        << "the tab in front builds its panel";
    // Needed before saying that the TPO is not built: until the queue has run, its panel could
    // still be on the way.
    ASSERT_TRUE(queuedCallsRan());
    // The earlier pointer belonged to the destroyed shell, so the dock is looked up anew.
    footprint = singleton("footprintV2");
    ads::CDockWidget* tpo = singleton("tpoV2");
    ads::CDockWidget* chartDock = singleton("chartCanvas");
    ASSERT_TRUE(footprint && tpo && chartDock);
    EXPECT_EQ(tpo->dockAreaWidget(), chartDock->dockAreaWidget()) << "the layout came back";
    EXPECT_EQ(footprint->dockAreaWidget(), chartDock->dockAreaWidget());
    EXPECT_EQ(shell->marketDockState->tpoV2Window, nullptr) << "a background tab stays a placeholder";
    EXPECT_EQ(footprint->widget(), shell->marketDockState->footprintV2Window.data());

    EXPECT_EQ(shell->linkGroupManager->groupOf(footprint->objectName()), 3);
    EXPECT_TRUE(shell->linkGroupManager->syncTf(footprint->objectName()));
    EXPECT_EQ(footprint->tabWidget()->property("linkGroup").toInt(), 3);
    // The number and the switch could be right while the panel itself is not wired; a publication
    // shows that it follows.
    shell->linkGroupManager->publish(3, QStringLiteral("CL"));
    EXPECT_EQ(shell->marketDockState->footprintV2Window->symbol(), QStringLiteral("CL"));

    tpo->setAsCurrentTab();
    ASSERT_TRUE(QTest::qWaitFor([this] { return shell->marketDockState->tpoV2Window != nullptr; }));
    EXPECT_EQ(tpo->widget(), shell->marketDockState->tpoV2Window.data());
    EXPECT_TRUE(titleBarShowsLinkMenu(tpo));
    // Kept for comparison by address after the dock has been behind the TPO and in front again.
    const QWidget* built = footprint->widget();
    // Without proof that the tab changed, an unchanged panel would say nothing about building it
    // twice.
    QSignalSpy shown(footprint, &ads::CDockWidget::visibilityChanged);
    footprint->setAsCurrentTab();
    ASSERT_TRUE(shown.contains(QVariantList{true})) << "the tab came to the front";
    ASSERT_TRUE(queuedCallsRan());
    EXPECT_EQ(footprint->widget(), built) << "built once";
    // Also catches a second panel that was built inside the dock but not set as its widget.
    EXPECT_EQ(footprint->findChildren<FootprintV2Window*>().size(), 1);
}

} // namespace
} // namespace veltrane

#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/BarFeed.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TradeBus.h"
#include "panels/boards/CorrelatedMarketsWindow.h"
#include "panels/boards/MarketBoardWindow.h"
#include "panels/fundamentals/CapitalReturnsWindow.h"
#include "panels/ownership/InsiderActivityWindow.h"
#include "panels/ownership/InstitutionalOwnershipWindow.h"
#include "panels/economy/MacroSheetWindow.h"
#include "panels/gamma/GexExpiriesWindow.h"
#include "panels/options/HedgeTapeWindow.h"
#include "panels/quant/StatArbScannerWindow.h"
#include "voice/CalloutLog.h"
#include "voice/CalloutLogWindow.h"

#include "ShellTestSupport.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QDateTime>
#include <QLabel>
#include <QStatusBar>

#include <limits>
#include <memory>

namespace veltrane {
namespace {

using testing_support::deliverQueuedCalls;
using testing_support::print;

class DataPanelHandlersTest : public testing_support::StreamSourcesShellFixture {
protected:
    // The kind's dock as its slot opens it, and the window inside.
    template <class Window = QWidget>
    Window* openKind(const char* stem)
    {
        ads::CDockWidget* dock = shell->openPanelKind(QLatin1String(stem));
        if (!dock)
            return nullptr;
        return qobject_cast<Window*>(dock->widget());
    }

    ads::CDockWidget* kindDock(const char* stem) const
    {
        // The window sits in the dock's scroll area.
        for (QWidget* up = shell->panelKindWindows.value(QLatin1String(stem)); up; up = up->parentWidget()) {
            if (auto* dock = qobject_cast<ads::CDockWidget*>(up))
                return dock;
        }
        return nullptr;
    }

    ChartCanvasV3* mainChartOn(const QString& symbol)
    {
        ads::CDockWidget* chartDock = shell->createChartCanvasV3Dock();
        shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, chartDock);
        ChartCanvasV3* chart = shell->chartCanvas;
        if (chart)
            chart->setSymbol(symbol);
        return chart;
    }
};

struct PublishingPanelCase {
    const char* stem;
    const char* objectName;
};

TEST_F(DataPanelHandlersTest, PickedTickerGoesToTheDockGroupAndGroupNoneSendsNothing)
{
    const PublishingPanelCase cases[] = {
        {"PennyScanner", "penny-scanner-panel"}, {"Halts", "halts-panel"},
        {"CatalystFeed", "catalyst-feed-panel"}, {"IntelScreen", "intel-screen-panel"},
        {"ShortVolume", "short-volume-panel"},   {"RegSho", "regsho-panel"},
    };
    for (const PublishingPanelCase& row : cases) {
        SCOPED_TRACE(row.stem);
        shell->symbolBus->setSymbol(QStringLiteral("ES"));
        QWidget* window = openKind(row.stem);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(kindDock(row.stem), nullptr);
        ASSERT_EQ(kindDock(row.stem)->objectName(), QLatin1String(row.objectName));

        // No group entry: group 1, which is the bus.
        QMetaObject::invokeMethod(window, "symbolActivated", Q_ARG(QString, QStringLiteral("NQ")));
        EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ"));

        shell->linkGroupManager->assign(QLatin1String(row.objectName), 3);
        QMetaObject::invokeMethod(window, "symbolActivated", Q_ARG(QString, QStringLiteral("CL")));
        EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ")) << "group 3 is not the bus";
        EXPECT_EQ(shell->linkGroupManager->groupSymbol(3), QStringLiteral("CL"));

        shell->linkGroupManager->assign(QLatin1String(row.objectName), 0);
        QMetaObject::invokeMethod(window, "symbolActivated", Q_ARG(QString, QStringLiteral("GC")));
        EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ"));
        EXPECT_EQ(shell->linkGroupManager->groupSymbol(3), QStringLiteral("CL"));
    }
}

TEST_F(DataPanelHandlersTest, MarketBoardPickSetsTheBusWhateverGroupItsDockIsIn)
{
    auto* board = openKind<MarketBoardWindow>("MarketBoard");
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(shell->marketBoardWindow, board);
    shell->linkGroupManager->assign(QStringLiteral("market-board-panel"), 0);
    emit board->symbolActivated(QStringLiteral("NQ"));
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ"));
}

TEST_F(DataPanelHandlersTest, FindingsOfTheChartedSymbolBecomeBandsAndOthersChangeNothing)
{
    ChartCanvasV3* chart = mainChartOn(QStringLiteral("AAPL"));
    ASSERT_NE(chart, nullptr);
    auto* returns = openKind<CapitalReturnsWindow>("CapitalReturns");
    auto* insiders = openKind<InsiderActivityWindow>("InsiderActivity");
    auto* owners = openKind<InstitutionalOwnershipWindow>("InstitutionalOwnership");
    ASSERT_TRUE(returns && insiders && owners);

    emit returns->buybackMarksReady(QStringLiteral("aapl"), {{100, 200}, {300, 400}});
    emit insiders->insiderMarksReady(QStringLiteral("AAPL"), {{150, 1}, {250, 0}});
    emit owners->ownershipMarkReady(QStringLiteral("AAPL"), 1000, 2000, 5e5);

    EXPECT_EQ(chart->sourceTimeBands(QStringLiteral("buyback")),
              (QList<TimeBand>{{100, 200, 2}, {300, 400, 2}}));
    EXPECT_EQ(chart->sourceTimeBands(QStringLiteral("insider")), (QList<TimeBand>{{150, 0, 1}, {250, 0, 0}}));
    EXPECT_EQ(chart->sourceTimeBands(QStringLiteral("inst13f")), (QList<TimeBand>{{1000, 2000, 3}}));
    // Drawn in source-key order.
    EXPECT_EQ(chart->timeBands(),
              (QList<TimeBand>{{100, 200, 2}, {300, 400, 2}, {150, 0, 1}, {250, 0, 0}, {1000, 2000, 3}}));

    const int revision = chart->timeBandRevision();
    emit returns->buybackMarksReady(QStringLiteral("MSFT"), {});
    emit owners->ownershipMarkReady(QStringLiteral("MSFT"), 1, 2, -1.0);
    EXPECT_EQ(chart->timeBandRevision(), revision) << "another symbol's finding neither adds nor clears";
    EXPECT_EQ(chart->timeBands().size(), 5);

    emit returns->buybackMarksReady(QStringLiteral("AAPL"), {});
    EXPECT_TRUE(chart->sourceTimeBands(QStringLiteral("buyback")).isEmpty());
    EXPECT_EQ(chart->timeBands().size(), 3);
    const int afterClear = chart->timeBandRevision();
    EXPECT_GT(afterClear, revision);
    emit returns->buybackMarksReady(QStringLiteral("AAPL"), {});
    EXPECT_EQ(chart->timeBandRevision(), afterClear) << "clearing an absent source repaints nothing";
}

struct OwnershipCase {
    const char* name;
    qint64 startMs;
    qint64 endMs;
    double netShares;
    int expectedKind; // -1: no band
};

TEST_F(DataPanelHandlersTest, OwnershipChangeIsOneBandOnlyForAProperSpanAndARealChange)
{
    ChartCanvasV3* chart = mainChartOn(QStringLiteral("AAPL"));
    ASSERT_NE(chart, nullptr);
    const OwnershipCase cases[] = {
        {"added", 1000, 2000, 25.0, 3},
        {"cut", 1000, 2000, -25.0, 4},
        {"unknown direction", 1000, 2000, std::numeric_limits<double>::quiet_NaN(), 4},
        {"no change", 1000, 2000, 0.0, -1},
        {"no start", 0, 2000, 25.0, -1},
        {"negative start", -5, 2000, 25.0, -1},
        {"end before start", 2000, 1000, 25.0, -1},
        {"empty span", 2000, 2000, 25.0, -1},
    };
    for (const OwnershipCase& row : cases) {
        SCOPED_TRACE(row.name);
        // A band first, so that a refused change visibly clears it.
        shell->onOwnershipMarkReady(QStringLiteral("AAPL"), 10, 20, 1.0);
        shell->onOwnershipMarkReady(QStringLiteral("AAPL"), row.startMs, row.endMs, row.netShares);
        const QList<TimeBand>& bands = chart->sourceTimeBands(QStringLiteral("inst13f"));
        if (row.expectedKind < 0) {
            EXPECT_TRUE(bands.isEmpty());
        } else {
            ASSERT_EQ(bands.size(), 1);
            EXPECT_EQ(bands.first(), (TimeBand{row.startMs, row.endMs, uint32_t(row.expectedKind)}));
        }
    }
}

TEST_F(DataPanelHandlersTest, CorrelatedComplexIsPolledAndTakesEveryPrintOfTheBus)
{
    giveShellItsSources();
    shell->barFeed = new BarFeed(nullptr, shell.get());
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    auto* window = openKind<CorrelatedMarketsWindow>("CorrelatedMarkets");
    ASSERT_NE(window, nullptr);
    // Made with an empty complex: only its own symbol is polled.
    EXPECT_EQ(shell->barFeed->watchedSymbols(), QStringList{QStringLiteral("ES")});

    window->setComplex({QStringLiteral("NQ"), QStringLiteral("ZN"), QStringLiteral("DX")});
    EXPECT_EQ(shell->barFeed->watchedSymbols(),
              (QStringList{QStringLiteral("ES"), QStringLiteral("NQ"), QStringLiteral("ZN"), QStringLiteral("DX")}));

    emit tradeBus->tradesReceived({print("NQ", 18000.5), print("ZN", 110.25),
                                   print("NQ", std::numeric_limits<double>::quiet_NaN()), print("NQ", 18001.0)});
    EXPECT_EQ(window->lastPrice(QStringLiteral("NQ")), 0.0) << "queued";
    deliverQueuedCalls();
    EXPECT_EQ(window->lastPrice(QStringLiteral("NQ")), 18001.0);
    EXPECT_EQ(window->lastPrice(QStringLiteral("ZN")), 110.25);
}

TEST_F(DataPanelHandlersTest, BarFeedSeedingNeedsBothTheFeedAndTheCorrelatedWindow)
{
    shell->barFeed = new BarFeed(nullptr, shell.get());
    shell->seedBarFeedSymbols({QStringLiteral("NQ")});
    EXPECT_TRUE(shell->barFeed->watchedSymbols().isEmpty()) << "no correlated window yet";

    shell->barFeed = nullptr;
    auto* window = openKind<CorrelatedMarketsWindow>("CorrelatedMarkets");
    ASSERT_NE(window, nullptr);
    window->setComplex({QStringLiteral("NQ")});
    SUCCEED() << "no bar feed, no crash";
}

TEST_F(DataPanelHandlersTest, StatArbPairOpensTheSpreadChartOnceAndSaysWhichPair)
{
    auto* scanner = openKind<StatArbScannerWindow>("StatArbScanner");
    ASSERT_NE(scanner, nullptr);
    ASSERT_EQ(shell->singletonDocks.value(QStringLiteral("spreadChart")), nullptr);

    emit scanner->pairSelected(QStringLiteral("KO"), QStringLiteral("PEP"));
    ads::CDockWidget* spread = shell->singletonDocks.value(QStringLiteral("spreadChart"));
    ASSERT_NE(spread, nullptr);
    EXPECT_FALSE(spread->isClosed());
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Spread Chart: KO/PEP"));

    // Already there (even closed): only the message.
    spread->toggleView(false);
    emit scanner->pairSelected(QStringLiteral("XOM"), QStringLiteral("CVX"));
    EXPECT_EQ(shell->singletonDocks.value(QStringLiteral("spreadChart")), spread);
    EXPECT_TRUE(spread->isClosed());
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Spread Chart: XOM/CVX"));
}

TEST_F(DataPanelHandlersTest, CalloutJumpMovesEveryChartAndTheBusOnlyWithASymbol)
{
    ChartCanvasV3* main = mainChartOn(QStringLiteral("ES"));
    ASSERT_NE(main, nullptr);
    ads::CDockWidget* extraDock = shell->openExtraChartDock(QStringLiteral("NQ"), QString());
    ASSERT_NE(extraDock, nullptr);
    shell->dockManager->addDockWidget(ads::RightDockWidgetArea, extraDock);
    auto* extra = extraDock->findChild<ChartCanvasV3*>();
    ASSERT_NE(extra, nullptr);
    shell->symbolBus->setSymbol(QStringLiteral("ES"));

    shell->onCalloutJumpRequested(QString(), 1'790'000'000'000);
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("ES"));
    EXPECT_EQ(main->externalCrosshairTime(), 1'790'000'000'000);
    EXPECT_EQ(extra->externalCrosshairTime(), 1'790'000'000'000);
    EXPECT_TRUE(extra->isFrameDirty());

    shell->onCalloutJumpRequested(QStringLiteral("CL"), 1'790'000'060'000);
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("CL"));
    EXPECT_EQ(main->externalCrosshairTime(), 1'790'000'060'000);
}

TEST_F(DataPanelHandlersTest, CalloutRowJumpsToItsMomentAndOnlyANamedSymbolMovesTheBus)
{
    ChartCanvasV3* chart = mainChartOn(QStringLiteral("ES"));
    ASSERT_NE(chart, nullptr);
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    auto dock = std::make_unique<ads::CDockWidget>(QStringLiteral("Tavrin Call-outs"));
    auto* log = qobject_cast<CalloutLogWindow*>(shell->makeCalloutLogPanel(dock.get()));
    ASSERT_NE(log, nullptr);

    CalloutLog::instance().append(QStringLiteral("tape"), QStringLiteral("NQ"), 18000.25, QStringLiteral("big buyer"));
    log->refresh();
    ASSERT_GE(log->rowCount(), 1);
    EXPECT_TRUE(log->rowText(0).contains(QStringLiteral("big buyer"))) << "newest first";
    EXPECT_TRUE(log->rowText(0).contains(QStringLiteral("18000.25")));
    const qint64 spokenMs = CalloutLog::instance().entries().last().timeMs;
    ASSERT_GT(spokenMs, 0);
    log->activateRow(0);
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ"));
    EXPECT_EQ(chart->externalCrosshairTime(), spokenMs);

    CalloutLog::instance().append(QStringLiteral("duza"), QString(), 0.0, QStringLiteral("session open"));
    log->refresh();
    log->activateRow(0);
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ")) << "no symbol, no bus change";
    EXPECT_EQ(chart->externalCrosshairTime(), CalloutLog::instance().entries().last().timeMs);
}

TEST_F(DataPanelHandlersTest, GammaByExpiryFollowsTheBusMarketRoot)
{
    shell->symbolBus->setSymbol(QStringLiteral("ESZ5"));
    auto dock = std::make_unique<ads::CDockWidget>(QStringLiteral("Gamma by Expiry"));
    auto* window = qobject_cast<GexExpiriesWindow*>(shell->makeGexExpiriesPanel(dock.get()));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->symbol(), QStringLiteral("ES"));
    const int fetches = window->refetches();
    shell->symbolBus->setSymbol(QStringLiteral("ESH6"));
    EXPECT_EQ(window->refetches(), fetches) << "same market, no refetch";
    shell->symbolBus->setSymbol(QStringLiteral("SPY"));
    EXPECT_EQ(window->symbol(), QStringLiteral("SPY"));
}

TEST_F(DataPanelHandlersTest, HedgeTapeTakesItsMarketsPositivePrintsWithOneStampPerBatch)
{
    giveShellItsSources();
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    auto dock = std::make_unique<ads::CDockWidget>(QStringLiteral("Hedge Tape"));
    auto* tape = qobject_cast<HedgeTapeWindow*>(shell->makeHedgeTapePanel(dock.get()));
    ASSERT_NE(tape, nullptr);
    EXPECT_EQ(tape->symbol(), QStringLiteral("ES"));

    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    emit tradeBus->tradesReceived({print("ES", 6000.25), print("NQ", 21000.0), print("ES", 0.0), print("ES", -3.0),
                                   print("ES", std::numeric_limits<double>::quiet_NaN()), print("ES", 6000.5)});
    EXPECT_TRUE(tape->spotPrints().isEmpty()) << "queued";
    deliverQueuedCalls();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    ASSERT_EQ(tape->spotPrints().size(), 2);
    EXPECT_EQ(tape->spotPrints()[0].first, 6000.25);
    EXPECT_EQ(tape->spotPrints()[1].first, 6000.5);
    EXPECT_EQ(tape->spotPrints()[0].second, tape->spotPrints()[1].second);
    EXPECT_GE(tape->spotPrints()[0].second, before);
    EXPECT_LE(tape->spotPrints()[0].second, after);

    // A market without a tape takes nothing.
    shell->symbolBus->setSymbol(QStringLiteral("CL"));
    EXPECT_EQ(tape->symbol(), QStringLiteral("CL"));
    emit tradeBus->tradesReceived({print("CL", 70.5)});
    deliverQueuedCalls();
    EXPECT_TRUE(tape->spotPrints().isEmpty());
}

TEST_F(DataPanelHandlersTest, SeriesSheetRowOpensItsOwnCatalogPanel)
{
    auto dock = std::make_unique<ads::CDockWidget>(QStringLiteral("EUR Cross Rates"));
    const QList<MacroSheetSeries> rows{
        {QStringLiteral("Majors"), QStringLiteral("EUR/USD"), QStringLiteral("/api/fx/eurusd"), QStringLiteral("fxEurUsd")},
        {QStringLiteral("Majors"), QStringLiteral("EUR/XYZ"), QStringLiteral("/api/fx/eurxyz"), QString()},
        {QStringLiteral("Majors"), QStringLiteral("EUR/ABC"), QStringLiteral("/api/fx/eurabc"), QStringLiteral("fxEurAbc")},
    };
    auto* sheet = qobject_cast<MacroSheetWindow*>(
        shell->makeSeriesSheetPanel(nullptr, QStringLiteral("EUR CROSS RATES"), QStringLiteral("ECB"), rows, dock.get()));
    ASSERT_NE(sheet, nullptr);

    sheet->activateRow(1);
    sheet->activateRow(2);
    sheet->activateRow(7);
    EXPECT_TRUE(shell->catalogDocks.isEmpty()) << "a row without a key, or with a key the catalog lacks, opens nothing";
    sheet->activateRow(0);
    ads::CDockWidget* opened = shell->catalogDocks.value(QStringLiteral("fxEurUsd"));
    ASSERT_NE(opened, nullptr);
    EXPECT_FALSE(opened->isClosed());
    EXPECT_EQ(opened->windowTitle(), QStringLiteral("EUR/USD"));

    // A second click brings the same panel forward.
    opened->toggleView(false);
    sheet->activateRow(0);
    EXPECT_EQ(shell->catalogDocks.value(QStringLiteral("fxEurUsd")), opened);
    EXPECT_FALSE(opened->isClosed());
}

} // namespace
} // namespace veltrane

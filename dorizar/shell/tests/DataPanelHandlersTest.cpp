/*
 * Drives a MainShellWindow through its data panels and checks what reaches the rest of the shell:
 * link groups and the symbol bus, bands on charts, the bar feed's watch list, the docks and the
 * saved workspace. A test opens a panel by kind, slot, command or factory, then raises the panel's
 * signal or calls the shell's handler directly, and reads the outcome from shell state.
 * DataPanelHandlersTest supplies the helpers for this, and ResearchDocksTest builds on it with a
 * shell that holds an engine handle. Trade prints cross a queue, so tests that send them run
 * deliverQueuedCalls before they expect a panel to have changed.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellInvoke.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/BarFeed.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TradeBus.h"
#include "panels/boards/CorrelatedMarketsWindow.h"
#include "panels/boards/MarketBoardWindow.h"
#include "panels/framework/LinkGroupDock.h"
#include "panels/boards/PennyScannerWindow.h"
#include "panels/boards/ScannerPanelWindow.h"
#include "panels/economy/MetricsPanelWindow.h"
#include "panels/news/CatalystFeedWindow.h"
#include "panels/news/CorpActionsFeedWindow.h"
#include "panels/news/HaltsWindow.h"
#include "panels/news/IntelScreenWindow.h"
#include "panels/news/IpoPipelineWindow.h"
#include "panels/sectors/DarkPoolWindow.h"
#include "panels/sectors/FtdWindow.h"
#include "panels/sectors/RegShoWindow.h"
#include "panels/sectors/ShortVolumeWindow.h"
#include "panels/sectors/SectorRotationWindow.h"
#include "shell/CommandRegistry.h"
#include "ui/PendingPanel.h"
#include "panels/fundamentals/CapitalReturnsWindow.h"
#include "panels/fundamentals/CompanyPanelFrame.h"
#include "panels/ownership/InsiderActivityWindow.h"
#include "panels/ownership/InstitutionalOwnershipWindow.h"
#include "panels/economy/MacroSheetWindow.h"
#include "panels/gamma/GexExpiriesWindow.h"
#include "panels/options/HedgeTapeWindow.h"
#include "panels/quant/BetaTrackerWindow.h"
#include "panels/quant/PairSpreadWindow.h"
#include "panels/quant/SpreadChartWindow.h"
#include "panels/quant/StatArbScannerWindow.h"
#include "voice/CalloutLog.h"
#include "voice/CalloutLogWindow.h"

#include "engine/EngineHandle.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellWorkspaceState.h"
#include "shell/ShellPanelHelpers.h"

#include "ShellTestSupport.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>

#include <functional>
#include <limits>
#include <memory>

namespace veltrane {
namespace {

using testing_support::deliverQueuedCalls;
using testing_support::print;

// The helpers hand back null instead of asserting, because a gtest ASSERT can only be used in a
// function that returns void. Callers therefore check each result with ASSERT_NE before using it.
class DataPanelHandlersTest : public testing_support::StreamSourcesShellFixture {
protected:
    // The kind's dock as its slot opens it, and the window inside.
    template <class Window = QWidget>
    Window* openKind(const char* stem)
    {
        // The stem is the panel kind's key, the same one under which kindDock later looks up the
        // window.
        ads::CDockWidget* dock = openPanelKind(shell.get(), QLatin1String(stem));
        if (!dock)
            return nullptr;
        // qobject_cast gives null for a window of another class, so a caller's null check proves
        // the type as well as the opening. With the default QWidget it proves only that there is a
        // window.
        return qobject_cast<Window*>(dock->widget());
    }

    // Looks the kind up without opening it, then climbs from the window through its parents to the
    // first dock. A kind that was not opened has no entry, the loop does not start and the result
    // is null.
    ads::CDockWidget* kindDock(const char* stem) const
    {
        // The window sits in the dock's scroll area.
        for (QWidget* up = shell->panelState->panelKindWindows.value(QLatin1String(stem)); up; up = up->parentWidget()) {
            if (auto* dock = qobject_cast<ads::CDockWidget*>(up))
                return dock;
        }
        return nullptr;
    }

    // Makes the shell's main chart, places its dock in the centre and points it at the symbol. The
    // symbol is set on the chart alone, so a test that also needs it on the bus sets that itself.
    ChartCanvasV3* mainChartOn(const QString& symbol)
    {
        ads::CDockWidget* chartDock = shell->createChartCanvasV3Dock();
        shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, chartDock);
        // Read after the dock is made, since the canvas is taken from the shell's own pointer and
        // not from the dock.
        ChartCanvasV3* chart = shell->chartCanvas;
        if (chart)
            chart->setSymbol(symbol);
        return chart;
    }
};

// One panel whose picked ticker is published to a link group.
struct PublishingPanelCase {
    const char* stem;
    // The link group manager files a dock's group under this name, so the test needs the exact
    // name to move the dock between groups.
    const char* objectName;
};

// Takes each panel through three states: no group entry, group 3 and group 0. The tickers NQ, CL
// and GC differ, so a symbol that lands in the wrong place shows up by its name.
TEST_F(DataPanelHandlersTest, PickedTickerGoesToTheDockGroupAndGroupNoneSendsNothing)
{
    const PublishingPanelCase cases[] = {
        {"PennyScanner", "penny-scanner-panel"}, {"Halts", "halts-panel"},
        {"CatalystFeed", "catalyst-feed-panel"}, {"IntelScreen", "intel-screen-panel"},
        {"ShortVolume", "short-volume-panel"},   {"RegSho", "regsho-panel"},
        {"Ftd", "ftd-panel"},                    {"IpoPipeline", "ipo-pipeline-panel"},
        {"CorpActionsFeed", "corp-actions-feed-panel"}, {"MarketBoard", "market-board-panel"},
    };
    for (const PublishingPanelCase& row : cases) {
        SCOPED_TRACE(row.stem);
        // The row before leaves NQ on the bus. Without going back to ES, the first check of the
        // next row would hold even if its panel published nothing.
        shell->symbolBus->setSymbol(QStringLiteral("ES"));
        // Held as a plain QWidget because the rows have different classes. That is why
        // symbolActivated is raised by its name below and not with emit.
        QWidget* window = openKind(row.stem);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(kindDock(row.stem), nullptr);
        // An ASSERT, since the assign calls below address the dock by this name and would mean
        // nothing if it were different.
        ASSERT_EQ(kindDock(row.stem)->objectName(), QLatin1String(row.objectName));

        // No group entry: group 1, which is the bus.
        QMetaObject::invokeMethod(window, "symbolActivated", Q_ARG(QString, QStringLiteral("NQ")));
        EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ"));

        shell->linkGroupManager->assign(QLatin1String(row.objectName), 3);
        QMetaObject::invokeMethod(window, "symbolActivated", Q_ARG(QString, QStringLiteral("CL")));
        EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ")) << "group 3 is not the bus";
        EXPECT_EQ(shell->linkGroupManager->groupSymbol(3), QStringLiteral("CL"));

        // Group 0 is None. The pick of GC must show up neither on the bus, which keeps NQ, nor in
        // group 3, which the dock has just left and which keeps CL.
        shell->linkGroupManager->assign(QLatin1String(row.objectName), 0);
        QMetaObject::invokeMethod(window, "symbolActivated", Q_ARG(QString, QStringLiteral("GC")));
        EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ"));
        EXPECT_EQ(shell->linkGroupManager->groupSymbol(3), QStringLiteral("CL"));
    }
}

// The window is typed here, so the real signal is emitted directly. The dock goes into None before
// the first pick, and so the bus must still hold the ES it started with.
TEST_F(DataPanelHandlersTest, MarketBoardPickMovesOnlyItsDocksGroup)
{
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    auto* board = openKind<MarketBoardWindow>("MarketBoard");
    ASSERT_NE(board, nullptr);
    // Besides the dock entry, the shell keeps a typed pointer to the open board, and it must be
    // this very window.
    EXPECT_EQ(shell->workspaceState->marketBoardWindow, board);
    shell->linkGroupManager->assign(QStringLiteral("market-board-panel"), 0);
    emit board->symbolActivated(QStringLiteral("NQ"));
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("ES")) << "a board in None moves nothing";
}

// Follows one dock from group 1 to group 4 and back. The window shows ES, then CL, ignores NQ
// while it is in group 4, and shows NQ once it returns.
TEST_F(DataPanelHandlersTest, CorrelatedMarketsFollowTheSymbolOfTheirDocksGroup)
{
    // Set before the window exists, so the first symbol check shows that a new window takes up the
    // current symbol and does not wait for the next change.
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    auto* window = openKind<CorrelatedMarketsWindow>("CorrelatedMarkets");
    ASSERT_NE(window, nullptr);
    ads::CDockWidget* dock = kindDock("CorrelatedMarkets");
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(window->symbol(), QStringLiteral("ES"));
    setDockLinkGroup(shell->linkGroupManager, dock, 4);
    shell->linkGroupManager->publish(4, QStringLiteral("CL"));
    EXPECT_EQ(window->symbol(), QStringLiteral("CL"));
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    EXPECT_EQ(window->symbol(), QStringLiteral("CL")) << "the active symbol is another group's";
    // NQ was set while the dock was away. Rejoining group 1 must fetch it at once, with no further
    // setSymbol.
    setDockLinkGroup(shell->linkGroupManager, dock, 1);
    EXPECT_EQ(window->symbol(), QStringLiteral("NQ"));
}

TEST_F(DataPanelHandlersTest, OwnershipAndSectorRotationDocksHoldTheirLivePanels)
{
    auto* rotation = openKind<SectorRotationWindow>("SectorRotation");
    ASSERT_NE(rotation, nullptr);
    // 60000 ms is one refresh a minute, and the timer must already be running when the dock has
    // been opened.
    EXPECT_EQ(rotation->refreshTimer()->interval(), 60000);
    EXPECT_TRUE(rotation->refreshTimer()->isActive());

    auto* owners = openKind<InstitutionalOwnershipWindow>("InstitutionalOwnership");
    ASSERT_NE(owners, nullptr);
    // Changed after the window was opened, so this tests the live connection and not the symbol
    // taken at opening.
    shell->symbolBus->setSymbol(QStringLiteral("IBM"));
    EXPECT_EQ(owners->symbol(), QStringLiteral("IBM"));
    // Read straight after the symbol change with no event processing in between, so this is the
    // text shown while the answer is still awaited.
    EXPECT_EQ(owners->statusText(), QStringLiteral("Loading IBM…"));
}

// Sends each panel's finding by its own signal and follows it to the chart's band layer. Each kind
// of finding has its own source there, so one can be replaced or cleared without touching the
// others.
TEST_F(DataPanelHandlersTest, FindingsOfTheChartedSymbolBecomeBandsAndOthersChangeNothing)
{
    ChartCanvasV3* chart = mainChartOn(QStringLiteral("AAPL"));
    ASSERT_NE(chart, nullptr);
    auto* returns = openKind<CapitalReturnsWindow>("CapitalReturns");
    auto* insiders = openKind<InsiderActivityWindow>("InsiderActivity");
    auto* owners = openKind<InstitutionalOwnershipWindow>("InstitutionalOwnership");
    ASSERT_TRUE(returns && insiders && owners);

    // The lower-case spelling is deliberate input: the finding must still reach the chart on AAPL.
    emit returns->buybackMarksReady(QStringLiteral("aapl"), {{100, 200}, {300, 400}});
    emit insiders->insiderMarksReady(QStringLiteral("AAPL"), {{150, 1}, {250, 0}});
    emit owners->ownershipMarkReady(QStringLiteral("AAPL"), 1000, 2000, 5e5);

    // A TimeBand here is start, end and kind. Buyback spans keep both ends and get kind 2, so 100
    // to 200 becomes {100, 200, 2}.
    EXPECT_EQ(chart->parts().timeBandLayer.source(QStringLiteral("buyback")),
              (QList<TimeBand>{{100, 200, 2}, {300, 400, 2}}));
    // An insider mark is a moment with a kind. It becomes a band whose end is 0, so {150, 1} turns
    // into {150, 0, 1}.
    EXPECT_EQ(chart->parts().timeBandLayer.source(QStringLiteral("insider")),
              (QList<TimeBand>{{150, 0, 1}, {250, 0, 0}}));
    // A net change above zero, here 5e5, gives kind 3 over the whole span. This key sorts after
    // insider, since i comes before t in the fourth letter, which puts its band last in the list
    // below.
    EXPECT_EQ(chart->parts().timeBandLayer.source(QStringLiteral("inst13f")), (QList<TimeBand>{{1000, 2000, 3}}));
    // Drawn in source-key order.
    EXPECT_EQ(chart->parts().timeBandLayer.bands(),
              (QList<TimeBand>{{100, 200, 2}, {300, 400, 2}, {150, 0, 1}, {250, 0, 0}, {1000, 2000, 3}}));

    // The revision is compared instead of only the bands, because it also reveals a needless
    // rewrite that leaves the same bands behind.
    const int revision = chart->parts().timeBandLayer.revision();
    emit returns->buybackMarksReady(QStringLiteral("MSFT"), {});
    // If the symbol were not checked, the empty list above would clear the buybacks and this
    // negative change would replace the ownership band. The two calls cover clearing and adding.
    emit owners->ownershipMarkReady(QStringLiteral("MSFT"), 1, 2, -1.0);
    EXPECT_EQ(chart->parts().timeBandLayer.revision(), revision) << "another symbol's finding neither adds nor clears";
    // Two buyback bands, two insider bands and one ownership band.
    EXPECT_EQ(chart->parts().timeBandLayer.bands().size(), 5);

    // For the charted symbol an empty list is a result in its own right: it removes the source.
    // The two buybacks go and three of the five bands remain.
    emit returns->buybackMarksReady(QStringLiteral("AAPL"), {});
    EXPECT_TRUE(chart->parts().timeBandLayer.source(QStringLiteral("buyback")).isEmpty());
    EXPECT_EQ(chart->parts().timeBandLayer.bands().size(), 3);
    // Taken after the first clear, so the second one is measured against a state in which the
    // source is already gone.
    const int afterClear = chart->parts().timeBandLayer.revision();
    EXPECT_GT(afterClear, revision);
    emit returns->buybackMarksReady(QStringLiteral("AAPL"), {});
    EXPECT_EQ(chart->parts().timeBandLayer.revision(), afterClear) << "clearing an absent source repaints nothing";
}

// Runs charted and marked symbols through the signal to find which pairs count as the same market.
// Letter case and a contract month are accepted, while sharing the first letters is not enough in
// either direction.
TEST_F(DataPanelHandlersTest, BuybackMarksReachTheChartByTheSharedSymbolMatch)
{
    struct MatchCase {
        const char* charted;
        const char* marked;
        // True when marks sent for the marked symbol must appear on the chart of the charted one.
        bool lands;
    };
    // ESTC is longer than the charted ES and AAP is shorter than the charted AAPL, so a prefix
    // test written either way round would fail one of these rows.
    const MatchCase cases[] = {
        {"AAPL", "aapl", true},
        {"ES", "ESZ5", true},  // the charted root's own contract
        {"ES", "ESTC", false}, // a bare prefix is another company
        {"AAPL", "AAP", false},
    };
    ChartCanvasV3* chart = mainChartOn(QStringLiteral("AAPL"));
    auto* returns = openKind<CapitalReturnsWindow>("CapitalReturns");
    ASSERT_TRUE(chart && returns);
    for (const MatchCase& row : cases) {
        SCOPED_TRACE(std::string(row.charted) + " / " + row.marked);
        // One chart serves all rows, so it is moved to the row's symbol before anything is sent.
        chart->setSymbol(QLatin1String(row.charted));
        // Sent under the charted symbol itself, which matches, to empty the source. Otherwise the
        // band that landed for ESZ5 could still be counted in the ESTC row, where none is
        // expected.
        emit returns->buybackMarksReady(QLatin1String(row.charted), {});
        emit returns->buybackMarksReady(QLatin1String(row.marked), {{100, 200}});
        // Exactly one span was sent after the clearing, so the size is 1 if it was accepted and 0
        // if not.
        EXPECT_EQ(chart->parts().timeBandLayer.source(QStringLiteral("buyback")).size(), row.lands ? 1 : 0);
    }
}

// One ownership change as the panel reports it, with the outcome expected on the chart.
struct OwnershipCase {
    const char* name;
    qint64 startMs;
    qint64 endMs;
    // The sign chooses the kind of band: above zero gives 3, below zero gives 4, and exactly zero
    // gives no band.
    double netShares;
    int expectedKind; // -1: no band; -2: the band before it stays
};

// Separates two kinds of refusal. A change that is not a finite number is ignored and the earlier
// band stays, while a zero change or a span without a proper start and end removes it.
TEST_F(DataPanelHandlersTest, OwnershipChangeIsOneBandOnlyForAProperSpanAndARealChange)
{
    ChartCanvasV3* chart = mainChartOn(QStringLiteral("AAPL"));
    ASSERT_NE(chart, nullptr);
    // The smallest positive double still counts as an add, so the comparison with zero has no
    // tolerance. A start must be above 0 and the end must lie after it: 2000 to 2000 is already
    // refused.
    const OwnershipCase cases[] = {
        {"added", 1000, 2000, 25.0, 3},
        {"cut", 1000, 2000, -25.0, 4},
        {"unreadable change", 1000, 2000, std::numeric_limits<double>::quiet_NaN(), -2},
        {"infinite add", 1000, 2000, std::numeric_limits<double>::infinity(), -2},
        {"infinite cut", 1000, 2000, -std::numeric_limits<double>::infinity(), -2},
        {"smallest add", 1000, 2000, std::numeric_limits<double>::denorm_min(), 3},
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
        // Calls the handler directly with the row's values. The seed above used 10 to 20, so the
        // old band and the new one cannot be confused.
        shell->onOwnershipMarkReady(QStringLiteral("AAPL"), row.startMs, row.endMs, row.netShares);
        const QList<TimeBand>& bands = chart->parts().timeBandLayer.source(QStringLiteral("inst13f"));
        // Tested before the general check for a negative value, because -2 would also pass that
        // one and be taken for an expected empty source.
        if (row.expectedKind == -2) {
            // Stops the test on an empty list, since first() may only be called when there is an
            // element.
            ASSERT_EQ(bands.size(), 1);
            // The seed with its single added share, unchanged: 10 to 20, kind 3.
            EXPECT_EQ(bands.first(), (TimeBand{10, 20, 3u}));
        } else if (row.expectedKind < 0) {
            EXPECT_TRUE(bands.isEmpty());
        } else {
            ASSERT_EQ(bands.size(), 1);
            EXPECT_EQ(bands.first(), (TimeBand{row.startMs, row.endMs, uint32_t(row.expectedKind)}));
        }
    }
}

// Covers both supplies of the correlated window: the bar feed, which must watch the symbols of its
// complex, and the trade bus, whose prints set the last prices.
TEST_F(DataPanelHandlersTest, CorrelatedComplexIsPolledAndTakesEveryReadablePrintOfTheBus)
{
    // Connects the shell to the fixture's sources. Only then do prints emitted on tradeBus reach
    // its panels.
    giveShellItsSources();
    // Must be in place before the window is opened, because opening is what fills the watch list
    // that is checked next.
    shell->barFeed = new BarFeed(nullptr, shell.get());
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    auto* window = openKind<CorrelatedMarketsWindow>("CorrelatedMarkets");
    ASSERT_NE(window, nullptr);
    // The lists are compared as a whole, order included: first the complex as the window gives it,
    // then the active symbol.
    QStringList expected = window->complexSymbols();
    expected << QStringLiteral("ES");
    EXPECT_EQ(shell->barFeed->watchedSymbols(), expected) << "the ES complex, its sector funds and ES itself";

    shell->symbolBus->setSymbol(QStringLiteral("GC"));
    EXPECT_TRUE(shell->barFeed->watchedSymbols().contains(QStringLiteral("GLD"))) << "a new complex is polled";
    EXPECT_TRUE(shell->barFeed->watchedSymbols().contains(QStringLiteral("GC")));
    // Goes back to ES so that NQ and YM belong to the window's complex again before the prints are
    // sent.
    shell->symbolBus->setSymbol(QStringLiteral("ES"));

    // For NQ, 18001.0 is the last print whose price and size are both finite; 18002.0 comes later
    // but its size is NaN. For YM, 39000.25 stands, since the two later prints have an infinite
    // and a negative size.
    emit tradeBus->tradesReceived({print("NQM6", 18000.5), print("YM", 39000.25),
                                   print("NQ", std::numeric_limits<double>::quiet_NaN()), print("NQ", 18001.0),
                                   print("NQ", 18002.0, std::numeric_limits<double>::quiet_NaN()),
                                   print("YM", 39001.0, std::numeric_limits<double>::infinity()),
                                   print("YM", 39001.5, -1.0), print("ZN", 110.0)});
    // 0.0 is what lastPrice gives for a symbol without a price. It must still be that here,
    // because the batch has been emitted but not yet handed over.
    EXPECT_EQ(window->lastPrice(QStringLiteral("NQ")), 0.0) << "queued";
    deliverQueuedCalls();
    EXPECT_EQ(window->lastPrice(QStringLiteral("NQ")), 18001.0) << "a print of unreadable size is dropped";
    EXPECT_EQ(window->lastPrice(QStringLiteral("YM")), 39000.25);
    EXPECT_EQ(window->lastPrice(QStringLiteral("ZN")), 0.0) << "not in the complex";
}

// Each half leaves out one of the two partners. With a feed but no window nothing is watched, and
// with a window but no feed the symbol still changes.
TEST_F(DataPanelHandlersTest, BarFeedSeedingNeedsBothTheFeedAndTheCorrelatedWindow)
{
    shell->barFeed = new BarFeed(nullptr, shell.get());
    shell->seedBarFeedSymbols({QStringLiteral("NQ")});
    EXPECT_TRUE(shell->barFeed->watchedSymbols().isEmpty()) << "no correlated window yet";

    // From here on, opening the window and changing its symbol both run with a null feed, so a
    // handler that used the pointer unchecked would crash in this test.
    shell->barFeed = nullptr;
    auto* window = openKind<CorrelatedMarketsWindow>("CorrelatedMarkets");
    ASSERT_NE(window, nullptr);
    shell->symbolBus->setSymbol(QStringLiteral("CL"));
    EXPECT_EQ(window->symbol(), QStringLiteral("CL")) << "no bar feed: the complex changes, nothing is polled";
}

// The first pair must create the spread chart. A later pair must reuse it and leave a dock the
// user has closed as it is.
TEST_F(DataPanelHandlersTest, StatArbPairOpensTheSpreadChartOnceAndSaysWhichPair)
{
    auto* scanner = openKind<StatArbScannerWindow>("StatArbScanner");
    ASSERT_NE(scanner, nullptr);
    // A missing key gives null. This makes sure the dock found below was made by the signal and
    // had not been there before.
    ASSERT_EQ(shell->panelState->singletonDocks.value(QStringLiteral("spreadChart")), nullptr);

    emit scanner->pairSelected(QStringLiteral("KO"), QStringLiteral("PEP"));
    ads::CDockWidget* spread = shell->panelState->singletonDocks.value(QStringLiteral("spreadChart"));
    ASSERT_NE(spread, nullptr);
    EXPECT_FALSE(spread->isClosed());
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Spread Chart: KO/PEP"));
    ASSERT_NE(shell->panelState->spreadChartWindow, nullptr);
    EXPECT_EQ(shell->panelState->spreadChartWindow->barSymbols(), (QStringList{"KO", "PEP"})) << "the chart shows the pair named";

    // Already there (even closed): only the message.
    spread->toggleView(false);
    emit scanner->pairSelected(QStringLiteral("XOM"), QStringLiteral("CVX"));
    EXPECT_EQ(shell->panelState->singletonDocks.value(QStringLiteral("spreadChart")), spread);
    EXPECT_TRUE(spread->isClosed());
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Spread Chart: XOM/CVX"));
    // The chart takes the new pair even while its dock is closed; only its visibility is left
    // alone.
    EXPECT_EQ(shell->panelState->spreadChartWindow->barSymbols(), (QStringList{"XOM", "CVX"}));
}

// Opens four pair tools on one shell with one feed. The watch list grows from case to case, so
// each case asks only whether its own legs are in it.
TEST_F(DataPanelHandlersTest, PairToolsHaveTheBarFeedWatchTheirLegs)
{
    // The feed comes first, since the tools report their legs to whatever feed the shell has when
    // they open.
    shell->barFeed = new BarFeed(nullptr, shell.get());
    struct Case {
        const char* name;
        // A function, because the tools are opened with different window types and the spread
        // chart through a slot of the shell.
        std::function<void()> open;
        QStringList legs;
    };
    const std::vector<Case> cases{
        {"stat-arb", [this] { openKind<StatArbScannerWindow>("StatArbScanner"); }, {"RB", "BZ", "ETH", "SOL", "EUR", "GBP", "AUD", "NZD"}},
        {"beta", [this] { openKind<BetaTrackerWindow>("BetaTracker"); }, {"SPY", "AAPL", "GOOGL", "ES"}},
        {"pair spread", [this] { openKind<PairSpreadWindow>("PairSpread"); }, {"KO", "PEP"}},
        {"spread chart", [this] { shell->onAddSpreadChartPanel(); }, {"ES", "NQ"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        for (const QString& leg : c.legs)
            EXPECT_TRUE(shell->barFeed->watchedSymbols().contains(leg)) << leg.toStdString();
    }

    auto* pair = shell->findChild<PairSpreadWindow*>();
    ASSERT_NE(pair, nullptr);
    // Typed in lower case but expected as XOM in the watch list, so the leg is normalised on its
    // way there.
    pair->symbolAEdit->setText(QStringLiteral("xom"));
    // Called by hand, because setText does not raise the editingFinished signal that a user's
    // input would.
    pair->onParametersChanged();
    EXPECT_TRUE(shell->barFeed->watchedSymbols().contains(QStringLiteral("XOM"))) << "a typed leg is watched too";
}

// Uses a main chart and an extra one, made by different shell methods, to show that the time goes
// to both while the bus moves only if the call-out names a symbol.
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

    // The empty symbol leaves ES on the bus, yet both charts must still be given the moment.
    onCalloutJumpRequested(shell.get(), QString(), 1'790'000'000'000);
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("ES"));
    EXPECT_EQ(main->parts().hover.externalTime(), 1'790'000'000'000);
    EXPECT_EQ(extra->parts().hover.externalTime(), 1'790'000'000'000);
    // The chart must also be marked for redrawing, or the new time would be stored without being
    // shown.
    EXPECT_TRUE(extra->parts().framePump.dirty());

    // 60000 ms later than the first jump, so the check on the main chart cannot be met by the time
    // it already had.
    onCalloutJumpRequested(shell.get(), QStringLiteral("CL"), 1'790'000'060'000);
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("CL"));
    EXPECT_EQ(main->parts().hover.externalTime(), 1'790'000'060'000);
}

// Goes the whole way from a logged call-out through a click on its table row to the bus and the
// chart.
TEST_F(DataPanelHandlersTest, CalloutRowJumpsToItsMomentAndOnlyANamedSymbolMovesTheBus)
{
    ChartCanvasV3* chart = mainChartOn(QStringLiteral("ES"));
    ASSERT_NE(chart, nullptr);
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    // This dock stays out of the dock manager and is deleted by the unique_ptr. The panel factory
    // only needs a dock to refer to.
    auto dock = std::make_unique<ads::CDockWidget>(QStringLiteral("Tavrin Call-outs"));
    auto* log = qobject_cast<CalloutLogWindow*>(makeCalloutLogPanel(shell.get(), dock.get()));
    ASSERT_NE(log, nullptr);

    auto* view = log->findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    CalloutLog::instance().append(QStringLiteral("tape"), QStringLiteral("NQ"), 18000.25, QStringLiteral("big buyer"));
    // The log is a single instance for the whole process and may hold entries from other tests,
    // hence at least one row and not exactly one.
    ASSERT_GE(log->rowCount(), 1);
    EXPECT_EQ(log->textAt(0), QStringLiteral("big buyer")) << "newest first";
    EXPECT_EQ(view->model()->index(0, 2).data().toString(), QStringLiteral("18000.25"));
    // The entries run from oldest to newest, the opposite of the table, so back() is the call-out
    // shown in row 0.
    const qint64 spokenMs = CalloutLog::instance().entries().back().atMs;
    ASSERT_GT(spokenMs, 0);
    // The click signal is emitted directly, so no mouse event or visible window is needed. Column
    // 3 is used here although the price sits in column 2: the row decides, not the price cell.
    emit view->clicked(view->model()->index(0, 3));
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ"));
    EXPECT_EQ(chart->parts().hover.externalTime(), spokenMs);

    // The new call-out takes over row 0, so the next click on the same index refers to this entry,
    // which has no symbol.
    CalloutLog::instance().append(QStringLiteral("duza"), QString(), 0.0, QStringLiteral("session open"));
    emit view->clicked(view->model()->index(0, 3));
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ")) << "no symbol, no bus change";
    EXPECT_EQ(chart->parts().hover.externalTime(), CalloutLog::instance().entries().back().atMs);
}

// Opens the log through the catalog, so that its dock is one the shell knows, and checks that a
// jump goes to the group of that dock instead of straight to the bus.
TEST_F(DataPanelHandlersTest, ACalledSymbolMovesTheLogsOwnLinkGroup)
{
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    ads::CDockWidget* dock = shell->ensureCatalogDock(QStringLiteral("calloutLog"));
    ASSERT_NE(dock, nullptr);
    // Searched for among all descendants, so it does not matter how deep in the dock the window
    // sits.
    auto* log = dock->findChild<CalloutLogWindow*>();
    ASSERT_NE(log, nullptr);
    setDockLinkGroup(shell->linkGroupManager, dock, 3);
    emit log->jumpRequested(QStringLiteral("GC"), 1'790'000'000'000);
    EXPECT_EQ(shell->linkGroupManager->groupSymbol(3), QStringLiteral("GC"));
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("ES")) << "group 3 is not the bus";
    // Back in group 1 the same signal must move the bus, which shows that the ES kept above was
    // due to the group.
    setDockLinkGroup(shell->linkGroupManager, dock, 1);
    emit log->jumpRequested(QStringLiteral("NQ"), 1'790'000'000'000);
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ"));
}

// The panel works with market roots. ESZ5 and ESH6 both mean ES and keep the rows, while SPY is
// another market and empties them.
TEST_F(DataPanelHandlersTest, GammaByExpiryFollowsTheBusMarketRoot)
{
    shell->symbolBus->setSymbol(QStringLiteral("ESZ5"));
    auto dock = std::make_unique<ads::CDockWidget>(QStringLiteral("Gamma by Expiry"));
    auto* window = qobject_cast<GexExpiriesWindow*>(makeGexExpiriesPanel(shell.get(), dock.get()));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->symbol(), QStringLiteral("ES"));
    // Hands the window a reply body directly, so that there is one row to keep or lose without a
    // request being made.
    window->onFetched(R"({"expiries":[{"exp_ms":1767000000000,"share_pct":100}]})");
    ASSERT_EQ(window->rows().size(), 1);
    shell->symbolBus->setSymbol(QStringLiteral("ESH6"));
    EXPECT_EQ(window->rows().size(), 1) << "same market, its rows stay";
    shell->symbolBus->setSymbol(QStringLiteral("SPY"));
    EXPECT_EQ(window->symbol(), QStringLiteral("SPY"));
    EXPECT_TRUE(window->rows().isEmpty()) << "a new market starts over";
    // A pair asks for its market root, not for the pair.
    shell->symbolBus->setSymbol(QStringLiteral("BTCUSDT"));
    // The window was already open here. The second one below is opened with the pair on the bus,
    // so both the change and the opening must reduce BTCUSDT to BTC.
    EXPECT_EQ(window->symbol(), QStringLiteral("BTC"));
    auto opened = std::make_unique<ads::CDockWidget>(QStringLiteral("Gamma by Expiry"));
    auto* openedOnPair = qobject_cast<GexExpiriesWindow*>(makeGexExpiriesPanel(shell.get(), opened.get()));
    ASSERT_NE(openedOnPair, nullptr);
    EXPECT_EQ(openedOnPair->symbol(), QStringLiteral("BTC"));
}

// Sends one mixed batch and expects only the ES prints with a finite price above zero to be taken,
// in their order and in a single row.
TEST_F(DataPanelHandlersTest, HedgeTapeTakesItsMarketsPositivePrintsWithOneStampPerBatch)
{
    giveShellItsSources();
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    auto dock = std::make_unique<ads::CDockWidget>(QStringLiteral("Hedge Tape"));
    auto* tape = qobject_cast<HedgeTapeWindow*>(makeHedgeTapePanel(shell.get(), dock.get()));
    ASSERT_NE(tape, nullptr);
    EXPECT_EQ(tape->symbol(), QStringLiteral("ES"));

    // The clock is read before the batch is sent and again after delivery, which brackets the
    // stamp the shell gives it.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    emit tradeBus->tradesReceived({print("ES", 6000.25), print("NQ", 21000.0), print("ES", 0.0), print("ES", -3.0),
                                   print("ES", std::numeric_limits<double>::quiet_NaN()),
                                   print("ES", std::numeric_limits<double>::infinity()), print("ES", 6000.5)});
    // The batch waits in the queue, so the tape must be empty until deliverQueuedCalls runs.
    EXPECT_EQ(tape->rowCount(), 0) << "queued";
    deliverQueuedCalls();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    // One stamp for the batch: both prints fall in one minute's row, in their order.
    ASSERT_EQ(tape->rowCount(), 1);
    const HedgeTapeRow& row = tape->rows()[0];
    // Of the seven prints, NQ is another market and the zero, negative, NaN and infinite prices
    // are refused. That leaves 6000.25 as the open and 6000.5 as the last.
    EXPECT_EQ(row.open, 6000.25);
    EXPECT_EQ(row.last, 6000.5);
    // A row carries the start of its minute, which may lie before the clock reading, so the bound
    // is rounded down as well. With minutes of 60000 ms, a reading of 125000 gives 120000.
    EXPECT_GE(row.minuteMs, before - before % HedgeTapeWindow::kMinuteMs);
    EXPECT_LE(row.minuteMs, after);

    // A market without a tape takes nothing.
    shell->symbolBus->setSymbol(QStringLiteral("CL"));
    EXPECT_EQ(tape->symbol(), QStringLiteral("CL"));
    emit tradeBus->tradesReceived({print("CL", 70.5)});
    deliverQueuedCalls();
    // The tape held one ES row before the change to CL, so zero shows both that the old row went
    // and that the CL print was not taken.
    EXPECT_EQ(tape->rowCount(), 0);
}

// Sends one print before closing, one while closed and one after reopening. Only the first and the
// last may ever appear, and not together.
TEST_F(DataPanelHandlersTest, ClosedHedgeTapeTakesNoPrintsAndKeepsNone)
{
    giveShellItsSources();
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    // Made with plain new because the dock is added to the dock manager below, which then owns it.
    auto* dock = new ads::CDockWidget(QStringLiteral("Hedge Tape"));
    auto* tape = qobject_cast<HedgeTapeWindow*>(makeHedgeTapePanel(shell.get(), dock));
    ASSERT_NE(tape, nullptr);
    // The factory's window is placed in the dock by the caller here, so that closing the dock
    // really hides the tape.
    dock->setWidget(tape);
    shell->dockManager->addDockWidget(ads::RightDockWidgetArea, dock);
    emit tradeBus->tradesReceived({print("ES", 6000.25)});
    deliverQueuedCalls();
    ASSERT_EQ(tape->rowCount(), 1);

    dock->toggleView(false);
    EXPECT_EQ(tape->rowCount(), 0) << "closing forgets the tape";
    emit tradeBus->tradesReceived({print("ES", 6001.0)});
    deliverQueuedCalls();
    EXPECT_EQ(tape->rowCount(), 0) << "a closed tape takes nothing";

    dock->toggleView(true);
    emit tradeBus->tradesReceived({print("ES", 6002.0)});
    deliverQueuedCalls();
    ASSERT_EQ(tape->rowCount(), 1);
    // 6002.0 as the open shows that neither the row from before the closing nor the 6001.0 sent in
    // between came back.
    EXPECT_EQ(tape->rows()[0].open, 6002.0) << "opened again, it starts afresh";
}

// A row of the sheet leads to the catalog panel named by its key. The test covers a known key, an
// empty one, an unknown one and a row number outside the list.
TEST_F(DataPanelHandlersTest, SeriesSheetRowOpensItsOwnCatalogPanel)
{
    auto dock = std::make_unique<ads::CDockWidget>(QStringLiteral("EUR Cross Rates"));
    // The last field of each series is the catalog key. Only fxEurUsd is one the catalog has.
    const QList<MacroSheetSeries> rows{
        {QStringLiteral("Majors"), QStringLiteral("EUR/USD"), QStringLiteral("/api/fx/eurusd"), QStringLiteral("fxEurUsd")},
        {QStringLiteral("Majors"), QStringLiteral("EUR/XYZ"), QStringLiteral("/api/fx/eurxyz"), QString()},
        {QStringLiteral("Majors"), QStringLiteral("EUR/ABC"), QStringLiteral("/api/fx/eurabc"), QStringLiteral("fxEurAbc")},
    };
    auto* sheet = qobject_cast<MacroSheetWindow*>(
        makeSeriesSheetPanel(shell.get(), nullptr, QStringLiteral("EUR CROSS RATES"), QStringLiteral("ECB"), rows, dock.get()));
    ASSERT_NE(sheet, nullptr);

    sheet->activateRow(1);
    sheet->activateRow(2);
    // The sheet has rows 0 to 2, so 7 is out of range and must be ignored without reading past the
    // list.
    sheet->activateRow(7);
    EXPECT_TRUE(shell->panelState->catalogDocks.isEmpty()) << "a row without a key, or with a key the catalog lacks, opens nothing";
    sheet->activateRow(0);
    ads::CDockWidget* opened = shell->panelState->catalogDocks.value(QStringLiteral("fxEurUsd"));
    ASSERT_NE(opened, nullptr);
    EXPECT_FALSE(opened->isClosed());
    EXPECT_EQ(opened->windowTitle(), QStringLiteral("EUR/USD"));

    // A second click brings the same panel forward.
    opened->toggleView(false);
    // The dock is closed at this point, so the second click has to open it again and not make
    // another one under the same key.
    sheet->activateRow(0);
    EXPECT_EQ(shell->panelState->catalogDocks.value(QStringLiteral("fxEurUsd")), opened);
    EXPECT_FALSE(opened->isClosed());
}

// Checks the conversion of insider marks in the handler itself, and that clearing them leaves the
// ownership band alone.
TEST_F(DataPanelHandlersTest, InsiderMarksArePointBandsAndAnEmptyListClearsThem)
{
    ChartCanvasV3* chart = mainChartOn(QStringLiteral("TSLA"));
    ASSERT_NE(chart, nullptr);
    // The marks are out of time order and 5000 occurs twice. Nothing is sorted or merged, and the
    // 7 is passed on as it is.
    shell->onInsiderMarksReady(QStringLiteral("tsla"), {{5000, 1}, {3000, 0}, {5000, 7}});
    EXPECT_EQ(chart->parts().timeBandLayer.source(QStringLiteral("insider")),
              (QList<TimeBand>{{5000, 0, 1}, {3000, 0, 0}, {5000, 0, 7}}))
        << "in the panel's order, with its kinds";
    // A second source with a negative change, hence kind 4. It is there so that the next call has
    // something it must not clear.
    shell->onOwnershipMarkReady(QStringLiteral("TSLA"), 100, 200, -3.0);
    shell->onInsiderMarksReady(QStringLiteral("Tsla"), {});
    EXPECT_TRUE(chart->parts().timeBandLayer.source(QStringLiteral("insider")).isEmpty());
    EXPECT_EQ(chart->parts().timeBandLayer.bands(), (QList<TimeBand>{{100, 200, 4}})) << "other sources stay";
}

// BTC-USDT and BTCUSDT differ as text but are one pair, and BTC-USD is close as text but has
// another quote currency.
TEST_F(DataPanelHandlersTest, FindingsReachTheChartBySymbolsMatchNotByBareText)
{
    ChartCanvasV3* chart = mainChartOn(QStringLiteral("BTC-USDT"));
    ASSERT_NE(chart, nullptr);
    shell->onInsiderMarksReady(QStringLiteral("BTCUSDT"), {{5000, 1}});
    EXPECT_EQ(chart->parts().timeBandLayer.source(QStringLiteral("insider")), (QList<TimeBand>{{5000, 0, 1}}))
        << "one pair under another venue's spelling";
    // An empty list clears when the symbol matches. The mark that remains is therefore the proof
    // that BTC-USD was refused.
    shell->onInsiderMarksReady(QStringLiteral("BTC-USD"), {});
    EXPECT_EQ(chart->parts().timeBandLayer.source(QStringLiteral("insider")).size(), 1)
        << "another quote is another market";
}

// Every chart is a chart: an extra chart dock on the symbol takes the marks as the main one
// does, and one on another symbol takes none.
TEST_F(DataPanelHandlersTest, FindingsReachEveryChartOnTheSymbol)
{
    ChartCanvasV3* main = mainChartOn(QStringLiteral("AAPL"));
    ASSERT_NE(main, nullptr);
    shell->openAnotherChart();
    shell->openAnotherChart();
    ASSERT_GE(shell->extraPanels.size(), 2);
    QList<ChartCanvasV3*> extras;
    // A panel entry may have no dock or hold something other than a chart, so both are checked and
    // only real canvases are collected.
    for (const auto& panel : std::as_const(shell->extraPanels))
        if (auto* chart = panel.dock ? panel.dock->findChild<ChartCanvasV3*>() : nullptr)
            extras.append(chart);
    // Guards the two index accesses that follow.
    ASSERT_EQ(extras.size(), 2);
    extras[0]->setSymbol(QStringLiteral("AAPL"));
    extras[1]->setSymbol(QStringLiteral("MSFT"));

    shell->onInsiderMarksReady(QStringLiteral("AAPL"), {{5000, 1}});
    shell->onBuybackMarksReady(QStringLiteral("AAPL"), {{100, 200}});
    shell->onOwnershipMarkReady(QStringLiteral("AAPL"), 1000, 2000, 50.0);
    // Main and extra chart go through the same checks, so a handler that served only the shell's
    // main canvas would fail on the second pass.
    for (ChartCanvasV3* chart : {main, extras[0]}) {
        EXPECT_EQ(chart->parts().timeBandLayer.source(QStringLiteral("insider")), (QList<TimeBand>{{5000, 0, 1}}));
        EXPECT_EQ(chart->parts().timeBandLayer.source(QStringLiteral("buyback")).size(), 1);
        EXPECT_EQ(chart->parts().timeBandLayer.source(QStringLiteral("inst13f")).size(), 1);
    }
    EXPECT_TRUE(extras[1]->parts().timeBandLayer.source(QStringLiteral("insider")).isEmpty())
        << "another symbol's chart";
}

// The research docks as their slots build them, on a shell that holds an engine.
class ResearchDocksTest : public DataPanelHandlersTest {
protected:
    void SetUp() override
    {
        DataPanelHandlersTest::SetUp();
        // Destroys the base fixture's shell first. With the assignment alone, the new shell would
        // be built while the old one still existed.
        shell.reset();
        shell = std::make_unique<MainShellWindow>(&engine, nullptr, nullptr, true);
    }

    // Calls the slot by its name and then looks in the shell's registry. Null means either that no
    // host has such a slot or that the slot filed no dock under this key.
    ads::CDockWidget* openBySlot(const char* slot, const char* dockKey)
    {
        if (!callAddPanelSlot(shell->addPanelSlotHosts(), slot))
            return nullptr;
        return shell->panelState->singletonDocks.value(QLatin1String(dockKey));
    }

    // Counts in the dock manager's whole object tree. The registry holds one dock per key and
    // could not show a duplicate that had been left behind.
    int docksNamed(const QString& objectName) const
    {
        int count = 0;
        for (const ads::CDockWidget* dock : shell->dockManager->findChildren<ads::CDockWidget*>())
            count += dock->objectName() == objectName ? 1 : 0;
        return count;
    }

    // The tests hand this object's address to the shells they build and compare it with what the
    // panels return.
    EngineHandle engine;
};

// One research dock with all that its slot must give it.
struct ResearchDockCase {
    const char* slot;
    const char* dockKey;
    const char* objectName;
    // Compared with the dock's i18nEnglish property, the untranslated title, and not with the text
    // shown on the tab.
    const char* title;
    // Written with its namespace, because that is how the meta object spells a class name.
    const char* windowClass;
};

// The engine handle a research panel was given; built panels hold it themselves.
EngineHandle* researchDockEngine(QWidget* window)
{
    // The panels are asked one class at a time, each through its own accessor. A window of a class
    // not in this chain ends in null, which fails the comparison with the test's engine.
    if (auto* halts = qobject_cast<HaltsWindow*>(window))
        return halts->engine();
    if (auto* catalysts = qobject_cast<CatalystFeedWindow*>(window))
        return catalysts->engine();
    if (auto* intel = qobject_cast<IntelScreenWindow*>(window))
        return intel->engine();
    if (auto* ipo = qobject_cast<IpoPipelineWindow*>(window))
        return ipo->engine();
    if (auto* actions = qobject_cast<CorpActionsFeedWindow*>(window))
        return actions->engine();
    if (auto* board = qobject_cast<MarketBoardWindow*>(window))
        return board->engine();
    if (auto* penny = qobject_cast<PennyScannerWindow*>(window))
        return penny->engine();
    if (auto* correlated = qobject_cast<CorrelatedMarketsWindow*>(window))
        return correlated->engine();
    if (auto* owners = qobject_cast<InstitutionalOwnershipWindow*>(window))
        return owners->engine();
    if (auto* insiders = qobject_cast<InsiderActivityWindow*>(window))
        return insiders->engine();
    // The same handle, but this class calls it context().
    if (auto* metrics = qobject_cast<MetricsPanelWindow*>(window))
        return metrics->context();
    // CapitalReturnsWindow has no branch of its own. It is caught here as a CompanyPanelFrame,
    // since qobject_cast also accepts derived classes.
    if (auto* company = qobject_cast<CompanyPanelFrame*>(window))
        return company->engine();
    if (auto* venues = qobject_cast<DarkPoolWindow*>(window))
        return venues->engine();
    if (auto* shorts = qobject_cast<ShortVolumeWindow*>(window))
        return shorts->engine();
    if (auto* regsho = qobject_cast<RegShoWindow*>(window))
        return regsho->engine();
    if (auto* fails = qobject_cast<FtdWindow*>(window))
        return fails->engine();
    return nullptr;
}

// Each slot is called twice. The first call must build and present the dock, and the second, after
// a closing, must bring back the same object and not a new one.
TEST_F(ResearchDocksTest, EverySlotOpensOneDockWithItsNameTitleAndWindowAndShowsItAgainWhenClosed)
{
    const ResearchDockCase cases[] = {
        {"onAddCorrelatedMarketsPanel", "correlatedMarkets", "correlated-markets-panel", "Correlated Markets",
         "veltrane::CorrelatedMarketsWindow"},
        {"onAddDarkPoolPanel", "darkPool", "dark-pool-panel", "Dark Pool Venues", "veltrane::DarkPoolWindow"},
        {"onAddInstitutionalOwnershipPanel", "ownership", "institutional-ownership-panel", "Ownership",
         "veltrane::InstitutionalOwnershipWindow"},
        {"onAddMarketBoardPanel", "marketBoard", "market-board-panel", "Market Board", "veltrane::MarketBoardWindow"},
        {"onAddInsiderActivityPanel", "insider", "insider-activity-panel", "Insider Activity",
         "veltrane::InsiderActivityWindow"},
        {"onAddPennyScannerPanel", "pennyScanner", "penny-scanner-panel", "Penny Scanner",
         "veltrane::PennyScannerWindow"},
        {"onAddHaltsPanel", "halts", "halts-panel", "Halts", "veltrane::HaltsWindow"},
        {"onAddCatalystFeedPanel", "catalysts", "catalyst-feed-panel", "Catalysts", "veltrane::CatalystFeedWindow"},
        {"onAddIntelScreenPanel", "intelScreen", "intel-screen-panel", "Intel Screen", "veltrane::IntelScreenWindow"},
        {"onAddShortVolumePanel", "shortVolume", "short-volume-panel", "Short Heat", "veltrane::ShortVolumeWindow"},
        {"onAddRegShoPanel", "regsho", "regsho-panel", "Reg SHO", "veltrane::RegShoWindow"},
        {"onAddFtdPanel", "ftd", "ftd-panel", "FTD", "veltrane::FtdWindow"},
        {"onAddEnergyPanel", "energy", "energy-panel", "Energy", "veltrane::MetricsPanelWindow"},
        {"onAddRecessionPanel", "recession", "recession-panel", "Recession", "veltrane::MetricsPanelWindow"},
        {"onAddMmfMonitorPanel", "mmfMonitor", "mmf-monitor-panel", "MMF Monitor", "veltrane::MetricsPanelWindow"},
        {"onAddFederalDebtCostPanel", "federalDebtCost", "federal-debt-cost-panel", "Debt Cost",
         "veltrane::MetricsPanelWindow"},
        {"onAddCapitalReturnsPanel", "capitalReturns", "capital-returns-panel", "Cap Returns",
         "veltrane::CapitalReturnsWindow"},
        {"onAddIpoPipelinePanel", "ipoPipeline", "ipo-pipeline-panel", "IPO Pipeline", "veltrane::IpoPipelineWindow"},
        {"onAddCorpActionsFeedPanel", "corpActions", "corp-actions-feed-panel", "Corp Actions",
         "veltrane::CorpActionsFeedWindow"},
    };
    for (const ResearchDockCase& row : cases) {
        SCOPED_TRACE(row.slot);
        ads::CDockWidget* dock = openBySlot(row.slot, row.dockKey);
        ASSERT_NE(dock, nullptr);
        EXPECT_EQ(dock->objectName(), QLatin1String(row.objectName));
        EXPECT_EQ(dock->property("i18nEnglish").toString(), QString::fromUtf8(row.title));
        ASSERT_NE(dock->widget(), nullptr);
        // The exact class name is compared, where a cast would also let a derived class through.
        EXPECT_STREQ(dock->widget()->metaObject()->className(), row.windowClass);
        EXPECT_EQ(researchDockEngine(dock->widget()), &engine);
        // With that flag, closing would destroy the dock, and the pointer used again below would
        // no longer be valid.
        EXPECT_FALSE(dock->features().testFlag(ads::CDockWidget::DockWidgetDeleteOnClose));
        EXPECT_NE(dock->dockAreaWidget(), nullptr) << "presented";
        EXPECT_FALSE(dock->isClosed());
        // Docks can share an area as tabs, so being open is not enough: the new one must also be
        // the tab in front.
        EXPECT_TRUE(dock->isCurrentTab());

        dock->toggleView(false);
        ASSERT_EQ(openBySlot(row.slot, row.dockKey), dock);
        EXPECT_FALSE(dock->isClosed());
        EXPECT_EQ(docksNamed(QLatin1String(row.objectName)), 1);
    }
}

// Opens the docks in one shell, collects the keys to be saved, and restores those keys in a second
// shell. Three of the docks have no workspace key and must be missing from the list.
TEST_F(ResearchDocksTest, WorkspaceListsTheResearchDocksUnderTheirKeysAndReopensThem)
{
    struct KeyCase {
        const char* slot;
        const char* dockKey;
        const char* workspaceKey; // null: the saved workspace does not list the dock
        const char* objectName;
    };
    const KeyCase cases[] = {
        {"onAddCorrelatedMarketsPanel", "correlatedMarkets", "correlatedMarkets", "correlated-markets-panel"},
        {"onAddDarkPoolPanel", "darkPool", nullptr, "dark-pool-panel"},
        {"onAddInstitutionalOwnershipPanel", "ownership", "ownership", "institutional-ownership-panel"},
        {"onAddMarketBoardPanel", "marketBoard", nullptr, "market-board-panel"},
        {"onAddInsiderActivityPanel", "insider", "insider", "insider-activity-panel"},
        {"onAddPennyScannerPanel", "pennyScanner", "pennyScanner", "penny-scanner-panel"},
        {"onAddHaltsPanel", "halts", "halts", "halts-panel"},
        {"onAddCatalystFeedPanel", "catalysts", "catalysts", "catalyst-feed-panel"},
        {"onAddIntelScreenPanel", "intelScreen", nullptr, "intel-screen-panel"},
        {"onAddShortVolumePanel", "shortVolume", "shortVolume", "short-volume-panel"},
        {"onAddRegShoPanel", "regsho", "regsho", "regsho-panel"},
        {"onAddFtdPanel", "ftd", "ftd", "ftd-panel"},
        {"onAddEnergyPanel", "energy", "energy", "energy-panel"},
        {"onAddRecessionPanel", "recession", "recession", "recession-panel"},
        {"onAddMmfMonitorPanel", "mmfMonitor", "mmfMonitor", "mmf-monitor-panel"},
        {"onAddFederalDebtCostPanel", "federalDebtCost", "federalDebtCost", "federal-debt-cost-panel"},
        {"onAddCapitalReturnsPanel", "capitalReturns", "capitalReturns", "capital-returns-panel"},
        {"onAddIpoPipelinePanel", "ipoPipeline", "ipoPipeline", "ipo-pipeline-panel"},
        {"onAddCorpActionsFeedPanel", "corpActions", "corpActions", "corp-actions-feed-panel"},
    };
    QStringList expected;
    for (const KeyCase& row : cases) {
        ASSERT_NE(openBySlot(row.slot, row.dockKey), nullptr) << row.slot;
        if (row.workspaceKey)
            expected << QLatin1String(row.workspaceKey);
    }
    // Preset scanners are not in the table. This one is added to show that they are saved too,
    // under scanner- followed by the preset's id.
    shell->openScannerPreset(QStringLiteral("losers"), QStringLiteral("Top Losers"));
    expected << QStringLiteral("scanner-losers");
    QStringList saved;
    shell->collectOpenPanels(&saved, nullptr);
    // Both lists are sorted, so the order in which the shell collects its panels does not matter,
    // while an extra, missing or doubled key still does.
    saved.sort();
    expected.sort();
    EXPECT_EQ(saved, expected) << "no dark pool, market board or intel screen; preset docks are kept";

    // A fresh shell with no panels of its own stands for the next start of the program.
    auto restored = std::make_unique<MainShellWindow>(&engine, nullptr, nullptr, true);
    for (const KeyCase& row : cases) {
        if (!row.workspaceKey)
            continue;
        SCOPED_TRACE(row.workspaceKey);
        restored->restorePanel(QLatin1String(row.workspaceKey));
        const ads::CDockWidget* dock = restored->panelState->singletonDocks.value(QLatin1String(row.dockKey));
        ASSERT_NE(dock, nullptr);
        EXPECT_EQ(dock->objectName(), QLatin1String(row.objectName));
    }
}

// Four docks share the class MetricsPanelWindow, so only their path, heading and interval tell
// them apart. A mix-up between two of them would pass the test of class and title above.
TEST_F(ResearchDocksTest, MetricsDocksReadTheirOwnPathUnderTheirHeadingAtTheirInterval)
{
    struct MetricsCase {
        const char* slot;
        const char* dockKey;
        const char* endpoint;
        const char* bigTitle;
        // In milliseconds: 3'600'000 is one hour, 10'800'000 three hours and 21'600'000 six hours.
        int intervalMs;
    };
    const MetricsCase cases[] = {
        {"onAddEnergyPanel", "energy", "/api/panels/energy", "ENERGY INVENTORIES", 3'600'000},
        {"onAddRecessionPanel", "recession", "/api/panels/recession", "RECESSION WATCH", 10'800'000},
        {"onAddMmfMonitorPanel", "mmfMonitor", "/api/panels/mmf-monitor", "MONEY MARKET FUNDS", 21'600'000},
        {"onAddFederalDebtCostPanel", "federalDebtCost", "/api/panels/federal-debt-cost", "FEDERAL DEBT COST",
         3'600'000},
    };
    for (const MetricsCase& row : cases) {
        SCOPED_TRACE(row.slot);
        ads::CDockWidget* dock = openBySlot(row.slot, row.dockKey);
        ASSERT_NE(dock, nullptr);
        auto* metrics = qobject_cast<MetricsPanelWindow*>(dock->widget());
        ASSERT_NE(metrics, nullptr);
        EXPECT_EQ(metrics->context(), &engine);
        EXPECT_EQ(metrics->path(), QLatin1String(row.endpoint));
        // The heading inside the panel, which differs from the dock's title: ENERGY INVENTORIES
        // against Energy.
        EXPECT_EQ(metrics->title(), QLatin1String(row.bigTitle));
        ASSERT_NE(metrics->refreshTimer(), nullptr);
        EXPECT_TRUE(metrics->refreshTimer()->isActive());
        EXPECT_EQ(metrics->refreshTimer()->interval(), row.intervalMs);
    }
}

// Takes each dock through groups 1, 4, None and back to 1. It must always show the latest symbol
// of the group it is in, and in None the last one it was given.
TEST_F(ResearchDocksTest, LinkedDocksTakeTheSymbolOfTheirOwnGroupOnly)
{
    struct LinkedCase {
        const char* slot;
        const char* dockKey;
        const char* objectName;
        // Reads the symbol from the window. The classes have no shared accessor, so each row
        // brings its own lambda; they capture nothing and so convert to a plain function pointer.
        QString (*lastSymbol)(QWidget* window);
    };
    const LinkedCase cases[] = {
        {"onAddInstitutionalOwnershipPanel", "ownership", "institutional-ownership-panel",
         [](QWidget* window) {
             // For a window of the wrong class the result is an empty string, which then fails
             // against the expected ticker and does not crash.
             auto* owners = qobject_cast<InstitutionalOwnershipWindow*>(window);
             return owners ? owners->symbol() : QString();
         }},
        {"onAddInsiderActivityPanel", "insider", "insider-activity-panel",
         [](QWidget* window) {
             auto* insiders = qobject_cast<InsiderActivityWindow*>(window);
             return insiders ? insiders->symbol() : QString();
         }},
        {"onAddCapitalReturnsPanel", "capitalReturns", "capital-returns-panel",
         [](QWidget* window) {
             auto* returns = qobject_cast<CapitalReturnsWindow*>(window);
             return returns ? returns->symbol : QString();
         }},
        {"onAddDarkPoolPanel", "darkPool", "dark-pool-panel",
         [](QWidget* window) {
             auto* venues = qobject_cast<DarkPoolWindow*>(window);
             return venues ? venues->symbol() : QString();
         }},
    };
    for (const LinkedCase& row : cases) {
        SCOPED_TRACE(row.slot);
        ads::CDockWidget* dock = openBySlot(row.slot, row.dockKey);
        ASSERT_NE(dock, nullptr);
        QWidget* window = dock->widget();

        // No group entry: the dock follows group 1, the bus.
        shell->symbolBus->setSymbol(QStringLiteral("MSFT"));
        EXPECT_EQ(row.lastSymbol(window), QStringLiteral("MSFT"));

        // Published before the dock joins, so that group 4 already has a symbol to take up at the
        // moment of joining.
        shell->linkGroupManager->publish(4, QStringLiteral("NVDA"));
        EXPECT_EQ(row.lastSymbol(window), QStringLiteral("MSFT")) << "not the dock's group yet";
        shell->linkGroupManager->assign(QLatin1String(row.objectName), 4);
        EXPECT_EQ(row.lastSymbol(window), QStringLiteral("NVDA")) << "joining a group takes up its symbol";
        shell->linkGroupManager->publish(4, QStringLiteral("AMZN"));
        EXPECT_EQ(row.lastSymbol(window), QStringLiteral("AMZN"));
        shell->symbolBus->setSymbol(QStringLiteral("AMD"));
        EXPECT_EQ(row.lastSymbol(window), QStringLiteral("AMZN")) << "group 1 is not the dock's group";

        shell->linkGroupManager->assign(QLatin1String(row.objectName), 0);
        EXPECT_EQ(row.lastSymbol(window), QStringLiteral("AMZN")) << "group None hands nothing";
        // The dock has left group 4, so META must pass it by and AMZN stays.
        shell->linkGroupManager->publish(4, QStringLiteral("META"));
        EXPECT_EQ(row.lastSymbol(window), QStringLiteral("AMZN"));
        shell->linkGroupManager->assign(QLatin1String(row.objectName), 1);
        // AMD was set while the dock was in group 4. It arrives on the return to group 1 without
        // another setSymbol.
        EXPECT_EQ(row.lastSymbol(window), QStringLiteral("AMD"));
    }
}

// A panel can be opened by a command or by a slot. Both must lead to the same entry in
// singletonDocks, or the user would end up with two docks of one kind.
TEST_F(ResearchDocksTest, PanelCommandsOpenTheDockTheSlotKeeps)
{
    struct CommandCase {
        const char* command;
        const char* slot;
        const char* dockKey;
        const char* objectName;
    };
    const CommandCase cases[] = {
        {"view.panel.institutionalOwnership", "onAddInstitutionalOwnershipPanel", "ownership",
         "institutional-ownership-panel"},
        {"view.panel.insiderActivity", "onAddInsiderActivityPanel", "insider", "insider-activity-panel"},
        {"view.panel.marketBoard", "onAddMarketBoardPanel", "marketBoard", "market-board-panel"},
        {"view.panel.intelScreen", "onAddIntelScreenPanel", "intelScreen", "intel-screen-panel"},
        {"view.panel.capitalReturns", "onAddCapitalReturnsPanel", "capitalReturns", "capital-returns-panel"},
    };
    // The registry is one instance for the whole process, so the commands are registered for this
    // test's shell before any is executed.
    registerPanelToggleCommands(shell.get());
    for (const CommandCase& row : cases) {
        SCOPED_TRACE(row.command);
        ASSERT_TRUE(CommandRegistry::instance()->execute(QLatin1String(row.command)));
        ads::CDockWidget* dock = shell->panelState->singletonDocks.value(QLatin1String(row.dockKey));
        ASSERT_NE(dock, nullptr);
        EXPECT_EQ(dock->objectName(), QLatin1String(row.objectName));
        EXPECT_FALSE(dock->isClosed());

        dock->toggleView(false);
        EXPECT_EQ(openBySlot(row.slot, row.dockKey), dock);
        EXPECT_FALSE(dock->isClosed());
        // Closed once more, so that the command has something to reopen; on a dock already open
        // the next check would show nothing.
        dock->toggleView(false);
        ASSERT_TRUE(CommandRegistry::instance()->execute(QLatin1String(row.command)));
        EXPECT_FALSE(dock->isClosed());
        EXPECT_EQ(docksNamed(QLatin1String(row.objectName)), 1);
    }
}

// Runs over the shell's own list of presets, so a preset added there is tested without a change
// here.
TEST_F(ResearchDocksTest, ScannerPresetGetsOneUntranslatedDockOfItsOwnAndComesForwardAgain)
{
    for (const MainShellWindow::ScannerPreset& preset : MainShellWindow::scannerPresets()) {
        SCOPED_TRACE(preset.id.toStdString());
        ads::CDockWidget* dock = shell->openScannerPreset(preset.id, preset.title);
        ASSERT_NE(dock, nullptr);
        EXPECT_EQ(dock->objectName(), QStringLiteral("scanner-") + preset.id);
        EXPECT_EQ(dock->windowTitle(), preset.title);
        // An invalid value means the property was not set at all, unlike the slot-built docks,
        // which carry their English title in it.
        EXPECT_FALSE(dock->property("i18nEnglish").isValid()) << "the language switch leaves it alone";
        auto* scanner = qobject_cast<ScannerPanelWindow*>(dock->widget());
        ASSERT_NE(scanner, nullptr);
        EXPECT_EQ(scanner->engine(), &engine);
        EXPECT_EQ(scanner->presetId(), preset.id);
        EXPECT_EQ(scanner->title(), preset.title);
        EXPECT_FALSE(dock->features().testFlag(ads::CDockWidget::DockWidgetDeleteOnClose));
        EXPECT_NE(dock->dockAreaWidget(), nullptr) << "presented";
        EXPECT_TRUE(dock->isCurrentTab());
        EXPECT_EQ(shell->panelState->scannerPresetDocks.value(preset.id), dock);

        dock->toggleView(false);
        EXPECT_EQ(shell->openScannerPreset(preset.id, preset.title), dock);
        EXPECT_FALSE(dock->isClosed());
        EXPECT_TRUE(dock->isCurrentTab());
        EXPECT_EQ(docksNamed(QStringLiteral("scanner-") + preset.id), 1);
    }
    // As many docks as presets, so no two presets share an id and overwrite each other's entry.
    EXPECT_EQ(shell->panelState->scannerPresetDocks.size(), MainShellWindow::scannerPresets().size());
}

// Preset docks are built by another path than the panels opened by kind, so their picks are
// checked separately for group 1, group 5 and None.
TEST_F(ResearchDocksTest, ScannerPresetPicksGoToTheDockGroupAndGroupNoneSendsNothing)
{
    ads::CDockWidget* dock = shell->openScannerPreset(QStringLiteral("gainers"), QStringLiteral("Top Gainers"));
    ASSERT_NE(dock, nullptr);
    auto* scanner = qobject_cast<ScannerPanelWindow*>(dock->widget());
    ASSERT_NE(scanner, nullptr);
    shell->symbolBus->setSymbol(QStringLiteral("ES"));

    emit scanner->symbolActivated(QStringLiteral("SOUN"));
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("SOUN")) << "no group: group 1, the bus";

    // The group is assigned to the dock's object name, which for a preset is scanner- followed by
    // its id.
    shell->linkGroupManager->assign(QStringLiteral("scanner-gainers"), 5);
    emit scanner->symbolActivated(QStringLiteral("MARA"));
    EXPECT_EQ(shell->linkGroupManager->groupSymbol(5), QStringLiteral("MARA"));
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("SOUN"));

    shell->linkGroupManager->assign(QStringLiteral("scanner-gainers"), 0);
    emit scanner->symbolActivated(QStringLiteral("RIOT"));
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("SOUN"));
    EXPECT_EQ(shell->linkGroupManager->groupSymbol(5), QStringLiteral("MARA"));
}

// Only keys are saved, not titles, so the restored shell has to find each title again from the
// preset's id.
TEST_F(ResearchDocksTest, ScannerPresetDocksAreSavedAndReopenedByTheirId)
{
    shell->openScannerPreset(QStringLiteral("runners"), QStringLiteral("Vol Spike (RVOL)"));
    shell->openScannerPreset(QStringLiteral("gainers"), QStringLiteral("Top Gainers"));
    QStringList saved;
    shell->collectOpenPanels(&saved, nullptr);
    EXPECT_TRUE(saved.contains(QStringLiteral("scanner-gainers")));
    EXPECT_TRUE(saved.contains(QStringLiteral("scanner-runners")));

    auto restored = std::make_unique<MainShellWindow>(&engine, nullptr, nullptr, true);
    for (const QString& key : saved)
        restored->restorePanel(key);
    // The loop has already restored this key. Asking again must not add a second dock, and the
    // unknown id after it must add none.
    restored->restorePanel(QStringLiteral("scanner-gainers"));
    restored->restorePanel(QStringLiteral("scanner-unknown"));
    ASSERT_EQ(restored->panelState->scannerPresetDocks.size(), 2) << "known ids only, each once";
    for (const auto& [id, title] : {std::pair{"gainers", "Top Gainers"}, std::pair{"runners", "Vol Spike (RVOL)"}}) {
        SCOPED_TRACE(id);
        ads::CDockWidget* dock = restored->panelState->scannerPresetDocks.value(QLatin1String(id));
        ASSERT_NE(dock, nullptr);
        EXPECT_EQ(dock->objectName(), QStringLiteral("scanner-") + QLatin1String(id));
        auto* scanner = qobject_cast<ScannerPanelWindow*>(dock->widget());
        ASSERT_NE(scanner, nullptr);
        EXPECT_EQ(scanner->presetId(), QLatin1String(id));
        EXPECT_EQ(scanner->title(), QLatin1String(title));
    }
}

// The workspace preset opens all scanner presets in one step, and applying it again must find them
// and not build them anew.
TEST_F(ResearchDocksTest, PennyStocksPresetOpensEveryScannerPresetOnce)
{
    shell->applyPreset(QStringLiteral("pennystocks"));
    ASSERT_EQ(shell->panelState->scannerPresetDocks.size(), MainShellWindow::scannerPresets().size());
    for (const MainShellWindow::ScannerPreset& preset : MainShellWindow::scannerPresets()) {
        SCOPED_TRACE(preset.id.toStdString());
        ads::CDockWidget* dock = shell->panelState->scannerPresetDocks.value(preset.id);
        ASSERT_NE(dock, nullptr);
        EXPECT_TRUE(qobject_cast<ScannerPanelWindow*>(dock->widget()));
        EXPECT_EQ(docksNamed(QStringLiteral("scanner-") + preset.id), 1);
    }
    // Applied while all the docks are still there, the case in which duplicates would arise.
    shell->applyPreset(QStringLiteral("pennystocks"));
    for (const MainShellWindow::ScannerPreset& preset : MainShellWindow::scannerPresets())
        EXPECT_EQ(docksNamed(QStringLiteral("scanner-") + preset.id), 1);
}

} // namespace
} // namespace veltrane

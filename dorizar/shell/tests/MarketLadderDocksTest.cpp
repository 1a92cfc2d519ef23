/*
 * Opens the shell's market, trading, gamma, options and chart panels through their builders and
 * add-panel slots, then checks where each dock lands and which sources reach its window. A slot
 * leaves its dock in the shell's map of single docks, which the fixture's lookup reads back by
 * key. Data then goes in from the far end, as a bus symbol, a stream signal, a filed option chain
 * or stored bars, and comes out as window state, titles or requests at a local server. Sources
 * have to be in place before a panel opens, and queued signals have to be delivered before their
 * effect is checked. Many table tests build a fresh shell for each case so that docks and symbols
 * of the case before can't leak in.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellInvoke.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellPanelHelpers.h"

#include "dom/DomV2Window.h"
#include "marketdata/BarFeed.h"
#include "marketdata/CrosshairBus.h"
#include "marketdata/DepthBook.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TradeBus.h"
#include "marketdata/TradeTick.h"
#include "marketdata/WsStreamClient.h"
#include "panels/duzatools/PositionCalcWindow.h"
#include "panels/duzatools/ReconTapeWindow.h"
#include "panels/duzatools/TapeModel.h"
#include "panels/framework/EconCalendarWindow.h"
#include "panels/framework/ScannerWindow.h"
#include "panels/framework/SectorHeatmapWindow.h"
#include "panels/framework/SymbolQuoteWindow.h"
#include "panels/gamma/GexProfileWindow.h"
#include "panels/options/StrategyBuilderWindow.h"
#include "marketdata/SnapshotStore.h"
#include "panels/gamma/OptionsChainSnapshot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include "panels/quant/MultiChartWindow.h"
#include "panels/quant/SpreadChartWindow.h"
#include "paper/PaperZorevavEngine.h"
#include "services/BackendAddress.h"
#include "services/SettingsBehind.h"
#include "engine/EngineHandle.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellTradeDockState.h"
#include "ui/Fnv1a64.h"
#include "ui/Translate.h"
#include "ui/TurretStrip.h"
#include "zorevav/OrderEntryWindow.h"

#include "ShellTestSupport.h"
#include "services/tests/LogTestSupport.h"
#include "StreamServerFixture.h"
#include "TestHttpServer.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <functional>
#include <algorithm>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

using testing_support::deliverQueuedCalls;
using testing_support::bookWithBest;
using testing_support::waitFor;

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // Set back to 0 by the test before each step, so it holds the paints of one step and not a
    // running total.
    int paints = 0;

protected:
    // Only listens: the base class's answer is handed back, which lets the event go on to the
    // widget, so counting doesn't change how it paints.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

class MarketLadderDocksTest : public testing_support::StreamSourcesShellFixture {
protected:
    // Gives null for a key without a dock, so tests assert on the result where a missing dock is a
    // possible outcome.
    ads::CDockWidget* dock(const char* key) const { return shell->panelState->singletonDocks.value(QLatin1String(key)); }

    // A plain dock standing in for a panel of another kind, placed on the left.
    ads::CDockWidget* anchorDock(const char* key)
    {
        auto* anchor = new ads::CDockWidget(QString::fromLatin1(key));
        anchor->setObjectName(QString::fromLatin1(key) + QStringLiteral("-anchor"));
        anchor->setWidget(new QWidget(anchor));
        // No target area is passed, so each anchor gets an area of its own. Two anchors in one
        // test can therefore be told apart by their areas.
        shell->dockManager->addDockWidget(ads::LeftDockWidgetArea, anchor);
        shell->panelState->singletonDocks.insert(QLatin1String(key), anchor);
        return anchor;
    }
};

// -- the builders and their slots --

TEST_F(MarketLadderDocksTest, BuildersMakeNamedTitledKeptDocksAndLeaveThemUnplaced)
{
    struct Case {
        const char* objectName;
        const char* title;
        // A pointer to the member function that makes the dock. It is called directly, without the
        // slot around it, so nothing here places the dock or files it under a key.
        DockBuilder build;
        std::function<QWidget*(MainShellWindow&)> window;
    };
    const std::vector<Case> cases = {
        {"symbol-quote-panel", "Quote", &MainShellWindow::createSymbolQuoteDock,
         [](MainShellWindow& s) { return s.marketDockState->symbolQuoteWindow.data(); }},
        {"econ-calendar-panel", "Calendar", &MainShellWindow::createEconCalendarDock,
         [](MainShellWindow& s) { return s.marketDockState->econCalendarWindow.data(); }},
        {"scanner-panel", "Scanner", &MainShellWindow::createScannerDock,
         [](MainShellWindow& s) { return s.marketDockState->scannerWindow.data(); }},
        {"sector-heatmap-panel", "Heatmap", &MainShellWindow::createSectorHeatmapDock,
         [](MainShellWindow& s) { return s.panelState->sectorHeatmapWindow.data(); }},
        {"dom-v2-panel", "DOM", &MainShellWindow::createDomV2Dock,
         [](MainShellWindow& s) { return s.tradeDockState->domV2Window.data(); }},
        {"recon-tape-panel", "Tape", &MainShellWindow::createReconTapeDock,
         [](MainShellWindow& s) { return s.tradeDockState->reconTapeWindow.data(); }},
        {"position-calc-panel", "Position Calc", &MainShellWindow::createPositionCalcDock,
         [](MainShellWindow& s) { return s.tradeDockState->positionCalcWindow.data(); }},
        {"gex-profile-panel", "Gamma Stream", &MainShellWindow::createGexProfileDock,
         [](MainShellWindow& s) { return s.marketDockState->gexProfileWindow.data(); }},
        {"strategy-builder-panel", "Strategy Builder", &MainShellWindow::createStrategyBuilderDock,
         [](MainShellWindow& s) { return s.panelState->strategyBuilderWindow.data(); }},
        {"spread-chart-panel", "Spread Chart", &MainShellWindow::createSpreadChartDock,
         [](MainShellWindow& s) { return s.panelState->spreadChartWindow.data(); }},
        {"multi-chart-panel", "Quad Chart", &MainShellWindow::createMultiChartDock,
         [](MainShellWindow& s) { return s.panelState->multiChartWindow.data(); }},
    };
    for (const Case& c : cases) {
        ads::CDockWidget* made = ((*shell).*c.build)();
        ASSERT_NE(made, nullptr) << c.objectName;
        EXPECT_EQ(made->objectName(), QLatin1String(c.objectName));
        EXPECT_EQ(made->property("i18nEnglish").toString(), QLatin1String(c.title)) << c.objectName;
        // Only the start is compared because a title may go on with a symbol, as in "DOM · ES".
        // The untranslated title is checked separately through the property above.
        EXPECT_TRUE(made->windowTitle().startsWith(translate(QString::fromLatin1(c.title)))) << c.objectName;
        QWidget* window = c.window(*shell);
        ASSERT_NE(window, nullptr) << c.objectName;
        EXPECT_EQ(made->widget(), window) << c.objectName;
        EXPECT_TRUE(made->isAncestorOf(window)) << c.objectName << ": the dock owns its window";
        // With this flag a closed dock would be destroyed, and the add slot could not bring the
        // same dock and window back.
        EXPECT_FALSE(made->features().testFlag(ads::CDockWidget::DockWidgetDeleteOnClose)) << c.objectName;
        EXPECT_EQ(shell->dockManager->findDockWidget(made->objectName()), nullptr) << c.objectName << ": unplaced";
        // The shell is shared by all cases, so this also shows that none of the builders run
        // earlier in the loop filed its dock.
        EXPECT_TRUE(shell->panelState->singletonDocks.isEmpty()) << c.objectName << ": the caller keeps the dock";
    }
}

// Runs each slot twice with a close in between. The second call has to find the dock under its key
// and reopen it; a rebuilt dock would lose the panel's state and show up here as a different
// pointer.
TEST_F(MarketLadderDocksTest, AddSlotsBuildOnceByNameAndShowTheSameDockAgain)
{
    struct Case {
        const char* slot;
        const char* key;
        const char* objectName;
    };
    const std::vector<Case> cases = {
        {"onAddSymbolQuotePanel", "symbolQuote", "symbol-quote-panel"},
        {"onAddEconCalendarPanel", "econCalendar", "econ-calendar-panel"},
        {"onAddScannerPanel", "scanner", "scanner-panel"},
        {"onAddSectorHeatmapPanel", "sectorHeatmap", "sector-heatmap-panel"},
        {"onAddDomV2Panel", "domV2", "dom-v2-panel"},
        {"onAddReconTapePanel", "reconTape", "recon-tape-panel"},
        {"onAddPositionCalcPanel", "positionCalc", "position-calc-panel"},
        {"onAddGexProfilePanel", "gexProfile", "gex-profile-panel"},
        {"onAddStrategyBuilderPanel", "strategyBuilder", "strategy-builder-panel"},
        {"onAddSpreadChartPanel", "spreadChart", "spread-chart-panel"},
        {"onAddMultiChartPanel", "multiChart", "multi-chart-panel"},
    };
    for (const Case& c : cases) {
        // The slot is looked up by its name among the shell's slot hosts, so a renamed or
        // unregistered slot fails here at run time, where the compiler could not notice it.
        ASSERT_TRUE(callAddPanelSlot(shell->addPanelSlotHosts(), c.slot)) << c.slot;
        ads::CDockWidget* first = dock(c.key);
        ASSERT_NE(first, nullptr) << c.slot;
        EXPECT_EQ(first->objectName(), QLatin1String(c.objectName));
        EXPECT_EQ(shell->dockManager->findDockWidget(QLatin1String(c.objectName)), first) << c.slot;
        EXPECT_FALSE(first->isClosed()) << c.slot;
        // Kept to prove after reopening that the dock still holds the same window and not a new
        // one inside the old dock.
        QWidget* window = first->widget();

        first->closeDockWidget();
        ASSERT_TRUE(first->isClosed()) << c.slot;
        ASSERT_TRUE(callAddPanelSlot(shell->addPanelSlotHosts(), c.slot)) << c.slot;
        EXPECT_EQ(dock(c.key), first) << c.slot << ": built once";
        EXPECT_EQ(first->widget(), window) << c.slot;
        EXPECT_FALSE(first->isClosed()) << c.slot << ": shown again";
    }
}

TEST_F(MarketLadderDocksTest, FirstPlacementTabsBesideTheFirstAnchorThatSitsInAnArea)
{
    struct Case {
        const char* name;
        void (MainShellWindow::*slot)();
        const char* key;
        // The order matters for the heatmap case with two anchors: the watchlist is made first and
        // the scanner second, yet the scanner is expected, so the choice follows the panel's
        // preference and not the order of creation.
        std::vector<const char*> anchors;  // made in this order
        const char* expectedAnchor;         // whose area the dock joins
    };
    const std::vector<Case> cases = {
        {"quote beside the market clock", &MainShellWindow::onAddSymbolQuotePanel, "symbolQuote", {"marketClock"},
         "marketClock"},
        {"calendar beside positions", &MainShellWindow::onAddEconCalendarPanel, "econCalendar", {"positions"},
         "positions"},
        {"scanner beside the watchlist", &MainShellWindow::onAddScannerPanel, "scanner", {"watchlist"}, "watchlist"},
        {"heatmap prefers the scanner", &MainShellWindow::onAddSectorHeatmapPanel, "sectorHeatmap",
         {"watchlist", "scanner"}, "scanner"},
        {"heatmap falls back to the watchlist", &MainShellWindow::onAddSectorHeatmapPanel, "sectorHeatmap",
         {"watchlist"}, "watchlist"},
        {"tape beside the ladder", &MainShellWindow::onAddReconTapePanel, "reconTape", {"domV2"}, "domV2"},
        {"calculator beside the ticket", &MainShellWindow::onAddPositionCalcPanel, "positionCalc", {"orderEntry"},
         "orderEntry"},
        {"strategy builder beside the chain", &MainShellWindow::onAddStrategyBuilderPanel, "strategyBuilder",
         {"optionsChain"}, "optionsChain"},
    };
    for (const Case& c : cases) {
        // Without a new shell the scanner anchor of one heatmap case would still be there in the
        // next, which needs the watchlist to be the only candidate.
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        for (const char* anchor : c.anchors)
            anchorDock(anchor);
        ((*shell).*c.slot)();
        ads::CDockWidget* placed = dock(c.key);
        ASSERT_NE(placed, nullptr) << c.name;
        // Docks tabbed together share one area widget, so equal pointers mean "a tab beside the
        // anchor" and not merely "near it".
        EXPECT_EQ(placed->dockAreaWidget(), dock(c.expectedAnchor)->dockAreaWidget()) << c.name;
        EXPECT_FALSE(placed->isFloating()) << c.name;
    }
}

TEST_F(MarketLadderDocksTest, GammaDockSitsBesideTheChartAreaAndChartsOpenInTheCentre)
{
    ads::CDockWidget* chart = anchorDock("chartCanvas");
    shell->onAddGexProfilePanel();
    ads::CDockWidget* gamma = dock("gexProfile");
    ASSERT_NE(gamma, nullptr);
    EXPECT_NE(gamma->dockAreaWidget(), chart->dockAreaWidget()) << "its own area, not a tab";
    EXPECT_FALSE(gamma->isFloating());

    shell->onAddSpreadChartPanel();
    shell->onAddMultiChartPanel();
    // Checked after both charts are open. An area has just one current tab, so both passing means
    // that neither chart hides the other.
    for (const char* key : {"spreadChart", "multiChart"}) {
        ASSERT_NE(dock(key), nullptr) << key;
        EXPECT_TRUE(dock(key)->isCurrentTab()) << key;
        EXPECT_FALSE(dock(key)->isFloating()) << key;
    }
}

TEST_F(MarketLadderDocksTest, EveryDockIsBuiltWithoutItsOptionalServices)
{
    // No stream, no buses, no bar feed, no link groups, no turret strip.
    shell->symbolBus = nullptr;
    // The sources are taken away before the first slot runs, so every builder meets the nulls
    // while it wires its window, not later.
    shell->crosshairBus = nullptr;
    shell->barFeed = nullptr;
    shell->linkGroupManager = nullptr;
    delete shell->turretStrip.data();
    for (const char* slot :
         {"onAddSymbolQuotePanel", "onAddEconCalendarPanel", "onAddScannerPanel", "onAddSectorHeatmapPanel",
          "onAddDomV2Panel", "onAddReconTapePanel", "onAddPositionCalcPanel", "onAddGexProfilePanel",
          "onAddStrategyBuilderPanel", "onAddSpreadChartPanel", "onAddMultiChartPanel"}) {
        ASSERT_TRUE(callAddPanelSlot(shell->addPanelSlotHosts(), slot)) << slot;
    }
    // One entry for each of the eleven slots above: no two share a key, and no slot gave up
    // quietly because a service was absent.
    EXPECT_EQ(shell->panelState->singletonDocks.size(), 11);
    EXPECT_EQ(dock("domV2")->windowTitle(), QStringLiteral("DOM · ES")) << "a new ladder starts on ES";
    EXPECT_TRUE(shell->domWindows.isEmpty()) << "no stream: no ladder feed";
    // With a bus the same signal would move ES to FDAX. Here there is no bus to move, so the
    // ladder has to stay on ES and the handler has to cope with the null.
    emit shell->tradeDockState->domV2Window->sessionFlipRequested();
    EXPECT_EQ(shell->tradeDockState->domV2Window->symbol(), QStringLiteral("ES")) << "no bus: the flip does nothing";
}

// -- the depth ladder --

// The market stream on a thread of its own, as the shell runs it, talking to a stand-in.
class StreamThread {
public:
    // The address is put into the environment before the client is built or started, so the client
    // finds the local server and not a configured backend. The timing is also set while the client
    // still belongs to the calling thread, which makes the plain call sound.
    explicit StreamThread(test::StreamServer& server)
    {
        qputenv("VELTRANE_WS_URL", server.baseUrl().toUtf8());
        // Made without a parent because Qt refuses to move an object that has one to another
        // thread. The link to the thread's finished signal below takes over its deletion.
        client = new WsStreamClient(nullptr);
        client->setTiming(testing_support::quietStreamTiming());
        thread.setObjectName(QStringLiteral("ws-stream"));
        client->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, client, &QObject::deleteLater);
        thread.start();
        // Queued, so the start runs on the stream's thread and whatever the client opens belongs
        // to that thread. The constructor returns before the connection exists; callers have to
        // wait for it.
        QMetaObject::invokeMethod(client, "start", Qt::QueuedConnection);
    }
    // The order is needed: the blocking call returns only when the client has stopped on its own
    // thread, then the event loop is told to quit, and the wait ensures the thread has ended
    // before its QThread object is destroyed. Calling this from the stream's own thread would
    // deadlock.
    ~StreamThread()
    {
        QMetaObject::invokeMethod(client, "stop", Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
        qunsetenv("VELTRANE_WS_URL");
    }

    QThread thread;
    // Deleted on its own thread once that thread finishes, so holders must neither delete it nor
    // use it after this object is gone.
    WsStreamClient* client = nullptr;
};

TEST_F(MarketLadderDocksTest, MainLadderIsPaperLabelledFollowsTheBusAndAsksTheStreamThreadForDepth)
{
    test::StreamServer server;
    StreamThread stream(server);
    ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 1; }));
    // Bus, client and symbol are set before the ladder opens, because opening it is what joins the
    // ladder to the feed and asks for depth of the current symbol.
    shell->tradeBus = new TradeBus(60, 1024, shell.get());
    shell->streamClient = stream.client;
    shell->symbolBus->setSymbol(QStringLiteral("ES"));

    shell->onAddDomV2Panel();
    DomV2Window* ladder = shell->tradeDockState->domV2Window;
    ASSERT_NE(ladder, nullptr);
    ads::CDockWidget* ladderDock = dock("domV2");
    EXPECT_EQ(ladder->parts().trading.modeLabel(), QStringLiteral("PAPER"));
    EXPECT_EQ(ladder->symbol(), QStringLiteral("ES"));
    EXPECT_EQ(ladderDock->windowTitle(), QStringLiteral("DOM · ES"));
    EXPECT_TRUE(shell->domWindows.contains(ladder));
    EXPECT_TRUE(shell->domFeedsConnected);

    // Keeps only the depth frames, in order of arrival. Other subscriptions may use the same
    // connection and would upset the counts below.
    const auto depthFrames = [&server] {
        QStringList frames;
        for (const QString& frame : std::as_const(server.frames)) {
            if (frame.contains(QLatin1String("depth:")))
                frames.append(frame);
        }
        return frames;
    };
    const auto frame = [](const char* type, const char* channel) {
        return QStringLiteral(R"({"type":"%1","channel":"%2"})").arg(QLatin1String(type), QLatin1String(channel));
    };
    // The request crosses to the stream's thread and then a socket, so it can't be checked
    // straight after the slot returns.
    ASSERT_TRUE(waitFor([&] { return depthFrames().size() == 1; }));
    EXPECT_EQ(depthFrames().first(), frame("subscribe", "depth:ES"));

    // The paper book of the new symbol comes with it.
    shell->ensurePaperEngine()->placeTicketOrder(QStringLiteral("NQ"), true, 2, 18000.0, false, false, 0, 0, 0.25);
    // The order on NQ was placed while the ladder still showed ES. Once the symbol changes, that
    // one order must be in the ladder without any further event.
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    EXPECT_EQ(ladder->symbol(), QStringLiteral("NQ"));
    EXPECT_EQ(ladderDock->windowTitle(), QStringLiteral("DOM · NQ"));
    EXPECT_EQ(ladder->parts().orders.workingOrders().size(), 1);
    // The frames add up over the test: subscribe ES, unsubscribe ES, subscribe NQ. Dropping the
    // first leaves the pair caused by the switch, and the comparison also fixes that the old
    // symbol is released before the new one is requested.
    ASSERT_TRUE(waitFor([&] { return depthFrames().size() == 3; }));
    EXPECT_EQ(depthFrames().mid(1), QStringList({frame("unsubscribe", "depth:ES"), frame("subscribe", "depth:NQ")}));
}

TEST_F(MarketLadderDocksTest, LadderTakesItsPaperStateAndTitleFromTheBusOrKeepsItsOwn)
{
    struct Case {
        const char* name;
        const char* busSymbol;  // empty: the bus holds none
        bool withStream;
        const char* title;
        bool inFeedList;
    };
    const std::vector<Case> cases = {
        {"bus symbol", "CL", true, "DOM · CL", true},
        {"empty bus keeps the ladder's own symbol", "", true, "DOM · ES", true},
        {"no stream: no feed list", "CL", false, "DOM · CL", false},
    };
    for (const Case& c : cases) {
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        // The stream decides only whether the ladder joins the feed list. The last case shows that
        // the title still follows the bus without one.
        if (c.withStream)
            giveShellItsSources();
        if (*c.busSymbol)
            shell->symbolBus->setSymbol(QLatin1String(c.busSymbol));
        // Locked before the ladder exists, so the lockout has to be handed over while the ladder
        // is being set up; no later change of the flag would deliver it.
        shell->riskLocked = true;
        shell->onAddDomV2Panel();
        DomV2Window* ladder = shell->tradeDockState->domV2Window;
        ASSERT_NE(ladder, nullptr) << c.name;
        EXPECT_EQ(dock("domV2")->windowTitle(), QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(shell->domWindows.contains(ladder), c.inFeedList) << c.name;
        EXPECT_TRUE(ladder->parts().trading.riskLockout()) << c.name << ": the lockout reaches the ladder";
    }
}

TEST_F(MarketLadderDocksTest, SessionFlipMovesTheBusToTheOtherSessionsIndexFuture)
{
    struct Case {
        const char* from;  // empty: the bus holds none
        const char* to;
    };
    // The three contracts starting with F go to ES and everything else goes to FDAX. An empty bus
    // counts with the latter, in line with a ladder that starts on ES when the bus has no symbol.
    const std::vector<Case> cases = {
        {"FDAX", "ES"}, {"FGBL", "ES"}, {"FESX", "ES"}, {"NQ", "FDAX"}, {"ES", "FDAX"}, {"", "FDAX"},
    };
    for (const Case& c : cases) {
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        if (*c.from)
            shell->symbolBus->setSymbol(QLatin1String(c.from));
        shell->onAddDomV2Panel();
        emit shell->tradeDockState->domV2Window->sessionFlipRequested();
        EXPECT_EQ(shell->symbolBus->symbol(), QLatin1String(c.to)) << "from '" << c.from << "'";
        EXPECT_EQ(shell->tradeDockState->domV2Window->symbol(), QLatin1String(c.to)) << "the main ladder follows the bus";
    }
}

// The first request finds no main ladder and makes that one, so the list of extras stays empty.
// Only the second request adds an extra, and the minimal ladder goes to the extras directly.
TEST_F(MarketLadderDocksTest, AnotherLadderOpensTheMainOneFirstAndMinimalOnesAlwaysExtra)
{
    shell->onAddAnotherDomV2();
    ads::CDockWidget* main = dock("domV2");
    ASSERT_NE(main, nullptr) << "no main ladder yet: the main one";
    EXPECT_TRUE(shell->extraPanels.isEmpty());

    shell->onAddAnotherDomV2();
    // Changed between the two extras: the first entry must still say ES afterwards, while the
    // second takes NQ, so an extra's symbol is fixed from the bus at the time it opens.
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    shell->onAddMinimalDomV2();
    ASSERT_EQ(shell->extraPanels.size(), 2);
    // The references are taken only after both panels were added, since a growing list may move
    // its elements.
    const MainShellWindow::ExtraPanel& full = shell->extraPanels[0];
    const MainShellWindow::ExtraPanel& minimal = shell->extraPanels[1];
    EXPECT_EQ(full.symbol, QStringLiteral("ES")) << "an empty bus gives ES";
    EXPECT_EQ(minimal.symbol, QStringLiteral("NQ"));
    EXPECT_EQ(minimal.title, QStringLiteral("DOM · NQ"));
    EXPECT_TRUE(qobject_cast<DomV2Window*>(full.window.data())->parts().trading.zorevavEnabled());
    EXPECT_FALSE(qobject_cast<DomV2Window*>(minimal.window.data())->parts().trading.zorevavEnabled());
    for (const MainShellWindow::ExtraPanel& entry : shell->extraPanels) {
        EXPECT_EQ(shell->dockManager->findDockWidget(entry.dock->objectName()), entry.dock.data());
        EXPECT_FALSE(entry.dock->isClosed());
    }
    EXPECT_EQ(dock("domV2"), main);
}

// -- the quote tile --

TEST_F(MarketLadderDocksTest, QuoteTileTakesBooksOfItsContractsOnly)
{
    struct Case {
        const char* name;
        const char* bookSymbol;
        double bid;
        double ask;
        double tileBid;
        double tileAsk;
        // Whether the quote gets the clock's time (true) or 0 (false). It has no effect on the NQ
        // case, where the old stamp of 1 has to survive.
        bool stamped;
    };
    constexpr int64_t kNowMs = 1'790'000'000'000;
    // A fixed clock makes the stamp an exact value to compare with, instead of some time close to
    // now.
    setDepthClockMs(kNowMs);
    const std::vector<Case> cases = {
        {"a contract of the tile's symbol", "ESM6", 5000, 5000.25, 5000, 5000.25, true},
        {"another instrument leaves the tile", "NQ", 18000, 18000.25, 7, 8, true},
        {"both sides at or below 0", "ES", 0, -1, 0, 0, false},
    };
    giveShellItsSources();
    shell->onAddSymbolQuotePanel();
    SymbolQuoteWindow* tile = shell->marketDockState->symbolQuoteWindow;
    ASSERT_NE(tile, nullptr);
    ASSERT_EQ(tile->symbol, QStringLiteral("ES"));
    for (const Case& c : cases) {
        // The three start values differ from 0 and from every book in the table, so "left alone",
        // "cleared" and "updated" can't be confused. A book of 0 and -1 must turn 7 and 8 into 0
        // and 0, while a book of NQ must leave them.
        tile->bid = 7;
        tile->ask = 8;
        tile->quoteMs = 1;
        emit client->depthBookReceived(QString::fromLatin1(c.bookSymbol), bookWithBest(c.bid, c.ask));
        EXPECT_EQ(tile->bid, 7) << c.name << ": books arrive queued";
        deliverQueuedCalls();
        EXPECT_EQ(tile->bid, c.tileBid) << c.name;
        EXPECT_EQ(tile->ask, c.tileAsk) << c.name;
        const bool untouched = QLatin1String(c.bookSymbol) == QLatin1String("NQ");
        EXPECT_EQ(tile->quoteMs, untouched ? 1 : (c.stamped ? kNowMs : 0)) << c.name;
    }

    // The tile's own symbol again from its link group keeps its quote.
    shell->linkGroupManager->assign(dock("symbolQuote")->objectName(), 4);
    // Set after the tile has joined the group, so the check covers the publish alone. Publishing
    // ES to a tile already on ES must not count as a change of symbol.
    tile->bid = 5000;
    shell->linkGroupManager->publish(4, QStringLiteral("ES"));
    EXPECT_EQ(tile->bid, 5000);
    setDepthClockMs(0);
}

// -- gamma --

TEST_F(MarketLadderDocksTest, PinnedGammaSymbolRetitlesWatchesPreloadsAndShowsItsArming)
{
    test::TestHttpServer backend;
    ASSERT_TRUE(backend.listen());
    const testing_support::ScopedEnv address("VELTRANE_BACKEND_URL", backend.baseUrl().toStdString());
    // Stored before the panel opens. The list names the root NQ only, which is why the contract
    // NQZ5 counts as armed further down while the window's first symbol does not.
    writeSettingBehind(QStringLiteral("gamma/armedSymbols"), QStringList{QStringLiteral("NQ")});

    shell->onAddGexProfilePanel();
    GexProfileWindow* gamma = shell->marketDockState->gexProfileWindow;
    ASSERT_NE(gamma, nullptr);
    EXPECT_FALSE(gamma->alertsArmed) << "its own symbol is not armed";
    // An exact count, so one refresh more or less while the dock is being made fails here.
    EXPECT_EQ(shell->marketDockState->gexFanOuts, 2) << "once as the dock is made, once by the context refresh it starts";

    emit gamma->pinnedSymbolChanged(QStringLiteral("NQZ5"));
    EXPECT_EQ(dock("gexProfile")->windowTitle(), translate(QStringLiteral("Gamma Stream · %1")).arg("NQZ5"));
    EXPECT_TRUE(shell->barFeed->watchedSymbols().contains(QStringLiteral("NQZ5")));
    EXPECT_TRUE(gamma->alertsArmed) << "armed under its market root";
    // Every root of the cycle is preloaded; the pinned one's is among them.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Searches all requests and not just the last, because several roots are preloaded and
        // their order is not part of the rule. The contract NQZ5 has to show up as its root, NQ.
        const QList<test::HttpRequestRecord> preloads = backend.requestsTo("/api/chart");
        return std::any_of(preloads.cbegin(), preloads.cend(), [](const test::HttpRequestRecord& r) {
            return r.target == QByteArray("/api/chart?symbol=NQ&resolution=1m&days=1");
        });
    }, 5000));

    // A bus change titles the dock with the window's own symbol.
    shell->symbolBus->setSymbol(QStringLiteral("CL"));
    EXPECT_EQ(dock("gexProfile")->windowTitle(), QStringLiteral("Gamma Stream · ") + gamma->symbol());
}

TEST_F(MarketLadderDocksTest, ChartPreloadKeepsEverySymbolInsideItsOwnParameter)
{
    struct Case {
        const char* symbol;
        const char* encoded;
    };
    // Each symbol after the first holds a character with a meaning in a URL. Left raw,
    // "ES&days=30" would add a second "days" and give four parameters instead of three, and "#"
    // would cut off the rest as a fragment.
    const std::vector<Case> cases = {
        {"ES", "ES"},
        {"ES&days=30", "ES%26days%3D30"},
        {"BTC#frag", "BTC%23frag"},
        {"A B", "A%20B"},
    };
    test::TestHttpServer backend;
    ASSERT_TRUE(backend.listen());
    const testing_support::ScopedEnv address("VELTRANE_BACKEND_URL", backend.baseUrl().toStdString());
    // Other panels of the shell poll the same backend: only the chart requests count.
    const auto chartRequests = [&backend] { return backend.requestsTo("/api/chart"); };
    for (qsizetype i = 0; i < qsizetype(cases.size()); ++i) {
        const Case& c = cases[std::size_t(i)];
        shell->preloadChartBars(QString::fromUtf8(c.symbol));
        // Requests pile up on one server, so case i waits for i + 1 of them; the last one is then
        // its own.
        ASSERT_TRUE(QTest::qWaitFor([&] { return chartRequests().size() >= i + 1; }, 5000)) << c.symbol;
        const test::HttpRequestRecord request = chartRequests().last();
        EXPECT_EQ(request.path, QByteArray("/api/chart")) << c.symbol;
        const QUrlQuery query(QString::fromLatin1(request.query));
        EXPECT_EQ(query.queryItems().size(), 3) << c.symbol;
        EXPECT_EQ(query.queryItemValue(QStringLiteral("symbol"), QUrl::FullyDecoded), QString::fromUtf8(c.symbol));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("days")), QStringLiteral("1")) << c.symbol;
        // The raw bytes are compared too, since the decoded value alone would not show how the
        // symbol was written on the wire.
        EXPECT_TRUE(request.query.startsWith(QByteArray("symbol=") + c.encoded)) << request.query.constData();
    }
    shell->preloadChartBars(QString());
    // Something that must not happen can't be waited for, so a stray request gets a short while to
    // arrive before the count is compared.
    QTest::qWait(50);
    EXPECT_EQ(chartRequests().size(), qsizetype(cases.size())) << "no root, no request";
}

// -- heatmap, tape and calculator --

TEST_F(MarketLadderDocksTest, HeatmapSeedsTheBarFeedInOrder)
{
    // A feed watching nothing yet, so the order of the seeds shows: the symbols the tiles read,
    // the dollar index as "DXY".
    shell->barFeed = new BarFeed(nullptr, shell.get());
    shell->onAddSectorHeatmapPanel();
    // A list comparison: a missing, additional, repeated or reordered symbol fails.
    EXPECT_EQ(shell->barFeed->watchedSymbols(),
              QStringList({"ES", "NQ", "VIX", "TSLA", "NFLX", "BTC", "CL", "GC", "ZN", "DXY", "ZC"}));

    auto bare = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    bare->barFeed = nullptr;
    bare->onAddSectorHeatmapPanel();
    EXPECT_NE(bare->panelState->sectorHeatmapWindow, nullptr) << "built without a bar feed";
}

TEST_F(MarketLadderDocksTest, TapeTakesEveryPrintQueuedOnlyWithAStream)
{
    const QList<TradeTick> batch = {TradeTick{QStringLiteral("ES"), 5000.25, 2, true, 0},
                                    TradeTick{QStringLiteral("NQ"), 18000.5, 1, false, 0}};
    giveShellItsSources();
    shell->onAddReconTapePanel();
    ReconTapeWindow* tape = shell->tradeDockState->reconTapeWindow;
    ASSERT_NE(tape, nullptr);
    // Sent as one batch holding both instruments, so the tape itself has to pick out its own
    // prints; nothing upstream has sorted them.
    emit tradeBus->tradesReceived(batch);
    EXPECT_EQ(tape->model()->rowCount(), 0) << "queued";
    deliverQueuedCalls();
    // The ES tape keeps the ES print; the NQ one is another instrument.
    const TapeModel* rows = tape->model();
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->data(rows->index(0, 1)).toString(), QStringLiteral("5000.25"));
    EXPECT_EQ(rows->data(rows->index(0, 3)).toString(), QStringLiteral("BUY"));

    auto streamless = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    // This shell does have a trade bus and lacks only the stream client, so the empty tape shows
    // that the client decides whether prints are wired.
    streamless->tradeBus = new TradeBus(60, 1024, streamless.get());
    streamless->onAddReconTapePanel();
    emit streamless->tradeBus->tradesReceived(batch);
    // Needed although no row is expected: without it a print still waiting in the queue would look
    // the same as one that never came.
    deliverQueuedCalls();
    EXPECT_EQ(streamless->tradeDockState->reconTapeWindow->model()->rowCount(), 0) << "no stream client: no prints";
}

// A count above 0 opens the ticket and fills it; 0 or less leaves the ticket as it was,
// closed or open, and says so on the status line.
TEST_F(MarketLadderDocksTest, PositionCalcSendsOnlyACountAboveZero)
{
    struct Case {
        const char* name;
        int contracts;
        // True means the ticket was opened, filled with 5 and closed again, so its window exists
        // but is hidden. False means that no ticket window was ever made.
        bool ticketOpenBefore;
        bool ticketOpenAfter;
        int boxValue;
        const char* ticketLog;  // the ticket's last log line; empty for none
        const char* status;     // empty for none
    };
    const std::vector<Case> cases = {
        {"zero, no ticket", 0, false, false, 0, "", "Position Calc: 0 contract(s) — nothing sent to the order ticket"},
        {"negative, no ticket", -2, false, false, 0, "",
         "Position Calc: -2 contract(s) — nothing sent to the order ticket"},
        {"negative, closed ticket", -2, true, false, 5, "",
         "Position Calc: -2 contract(s) — nothing sent to the order ticket"},
        {"positive", 3, false, true, 3, "[SIZED] qty -> 3 (Position Calc)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        if (c.ticketOpenBefore) {
            shell->onAddOrderEntryPanel();
            ASSERT_NE(shell->tradeDockState->orderEntryWindow, nullptr);
            shell->tradeDockState->orderEntryWindow->quantityBox()->setValue(5);
            dock("orderEntry")->toggleView(false);
        }
        // The log may already hold lines from opening the ticket, so the refused cases compare the
        // whole log with this copy instead of expecting it to be empty.
        const QStringList ticketLogBefore =
            shell->tradeDockState->orderEntryWindow ? shell->tradeDockState->orderEntryWindow->logLines() : QStringList();
        shell->onAddPositionCalcPanel();
        emit shell->tradeDockState->positionCalcWindow->sendToOrderEntry(c.contracts, 5000.0, 4990.0);

        EXPECT_EQ(shell->statusBar()->currentMessage(), QString::fromUtf8(c.status));
        // A refused count must not even build the ticket. The loop moves on here because the
        // checks below use the window, which is null in this case.
        if (!c.ticketOpenBefore && !c.ticketOpenAfter) {
            EXPECT_EQ(shell->tradeDockState->orderEntryWindow, nullptr);
            continue;
        }
        ASSERT_NE(shell->tradeDockState->orderEntryWindow, nullptr);
        EXPECT_EQ(!dock("orderEntry")->isClosed(), c.ticketOpenAfter);
        EXPECT_EQ(shell->tradeDockState->orderEntryWindow->quantityBox()->value(), c.boxValue);
        if (*c.ticketLog == '\0') {
            EXPECT_EQ(shell->tradeDockState->orderEntryWindow->logLines(), ticketLogBefore);
        } else {
            EXPECT_EQ(shell->tradeDockState->orderEntryWindow->logLines().last(), QString::fromUtf8(c.ticketLog));
        }
    }
}

// -- options and quant --

TEST_F(MarketLadderDocksTest, StrategyLegsReachTheOptionsBookBareAndMarkAtChainMids)
{
    struct Case {
        const char* name;
        const char* side;
        double tp;
        double sl;
        // A running total, as all cases share one paper book: the two bare legs bring it to 1 and
        // 2, and the three refused ones have to leave it at 2.
        int ordersAfter;
        const char* status;  // prefix of the status line; empty for none
    };
    const std::vector<Case> cases = {
        {"bare buy leg", "BUY", 0, 0, 1, ""},
        {"sell leg", "sell", 0, 0, 2, ""},
        // A bracketed leg is refused by a toast, not the status line.
        {"take-profit leg", "BUY", 12.5, 0, 2, ""},
        {"stop-loss leg", "SELL", 0, 3.0, 2, ""},
        {"unknown side", "HOLD", 0, 0, 2, "PAPER  leg rejected: SPY_CALL_500.0"},
    };
    shell->symbolBus->setSymbol(QStringLiteral("SPY"));
    shell->onAddStrategyBuilderPanel();
    StrategyBuilderWindow* builder = shell->panelState->strategyBuilderWindow;
    ASSERT_NE(builder, nullptr);
    ASSERT_EQ(builder->symbol(), QStringLiteral("SPY"));
    // The builder remembers the leg as its own; each filed chain then hands its mid over.
    builder->chainMidTable().rememberLeg(
        QStringLiteral("SPY_CALL_500.0"),
        SubmittedLeg{QStringLiteral("SPY"), true, 500, optionsExpirySecs(QStringLiteral("2026-12-18")) + 72000});
    // Files a chain with the single strike 500. A call bid of 4.3 and ask of 4.4 give a mid of
    // 4.35, and a bid of 0 gives none. The assertion inside leaves only this lambda when it fails,
    // not the test.
    const auto fileMid = [](double bid, double ask) {
        const QJsonObject entry{{"strike", 500}, {"call_bid", bid}, {"call_ask", ask}, {"put_bid", 1}, {"put_ask", 1.1}};
        const QJsonObject chain{{"underlying", "SPY"},
                                {"underlying_price", 500},
                                {"expiries", QJsonArray{"2026-12-18"}},
                                {"selected_expiry", 0},
                                {"last_updated_ms", qint64(depthClockMs())},
                                {"entries", QJsonArray{entry}}};
        ASSERT_TRUE(SnapshotStore::instance().ingestOptionsChain(
            QStringLiteral("SPY"), QJsonDocument(chain).toJson(QJsonDocument::Compact)));
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a message left by the case before can't satisfy or spoil the
        // check.
        shell->statusBar()->clearMessage();
        emit builder->legSubmitted(QStringLiteral("SPY_CALL_500.0"), QLatin1String(c.side), 1, 4.3, QStringLiteral("LIMIT"),
                                   QStringLiteral("DAY"), c.tp, c.sl);
        ASSERT_NE(shell->orderState->optionsPaperEngine, nullptr) << c.name;
        EXPECT_EQ(shell->orderState->optionsPaperEngine->ordersFor(QStringLiteral("SPY_CALL_500.0")).size(), c.ordersAfter) << c.name;
        const QString message = shell->statusBar()->currentMessage();
        EXPECT_TRUE(*c.status ? message.startsWith(QString::fromUtf8(c.status)) : message.isEmpty())
            << c.name << ": " << message.toStdString();
    }
    EXPECT_EQ(shell->paperEngine, nullptr) << "legs never touch the futures book";

    // The mid arrives after the legs rest: the paper book fills a leg its mid touches (the
    // sell at 4.30), not the buy it is above.
    const auto leg = [this] { return shell->orderState->optionsPaperEngine->positionFor(QStringLiteral("SPY_CALL_500.0")); };
    // The mid of 4.35 is at or above the sell limit of 4.30, so the sell fills and the position
    // becomes -1. The buy at 4.30 would need a mid no higher than its limit, so it stays as the
    // one order left.
    fileMid(4.3, 4.4);
    // Asked for in lower case on purpose: the leg was remembered in upper case, so the lookup must
    // ignore case.
    EXPECT_DOUBLE_EQ(builder->liveChainMid(QStringLiteral("spy_call_500.0")), 4.35);
    EXPECT_EQ(shell->orderState->optionsPaperEngine->ordersFor(QStringLiteral("SPY_CALL_500.0")).size(), 1);
    EXPECT_EQ(leg().qty, -1);
    EXPECT_DOUBLE_EQ(leg().last, 4.3) << "the fill at the leg's limit is the last price";
    fileMid(0, 4.4);
    EXPECT_DOUBLE_EQ(leg().last, 4.3) << "no fresh mid, no print";
    // The same quotes as the first chain, but no order can fill now, so the mid itself becomes the
    // last price: 4.35 where the fill had left 4.30.
    fileMid(4.3, 4.4);
    EXPECT_DOUBLE_EQ(leg().last, 4.35) << "a fresh mid marks the leg";
}

TEST_F(MarketLadderDocksTest, SpreadChartRecomputesOnItsOwnTimerOnlyWhileVisible)
{
    // Ten daily bars whose last close is `lastClose`; no bar feed watches these symbols. The
    // engine outlives the shell, which this test makes with it.
    static EngineHandle engine;
    // Closes run from 100 to 108 and end on the given one, a day apart. The times are the same on
    // every call, so seeding a symbol again replaces its bars instead of adding newer ones.
    const auto seed = [](const char* symbol, double lastClose) {
        std::vector<EngineBar> bars;
        for (int i = 0; i < 10; ++i) {
            const double close = i == 9 ? lastClose : 100.0 + i;
            bars.push_back(EngineBar{(20'000 + i) * 86'400LL + 72'000, close, close, close, close, 1, 0, 0});
        }
        engine.ingestBars(fnv1a64(QString::fromLatin1(symbol)), bars);
    };
    seed("SPRDA", 120);
    seed("SPRDB", 50);

    shell = std::make_unique<MainShellWindow>(&engine, nullptr, nullptr, true);
    shell->onAddSpreadChartPanel();
    SpreadChartWindow* spread = shell->panelState->spreadChartWindow;
    ASSERT_NE(spread, nullptr);
    ASSERT_NE(spread->refreshTimer, nullptr);
    EXPECT_EQ(spread->refreshTimer->parent(), spread);
    EXPECT_EQ(spread->refreshTimer->interval(), 750);
    EXPECT_TRUE(spread->refreshTimer->isActive());
    spread->symbolAEdit->setText(QStringLiteral("SPRDA"));
    spread->symbolBEdit->setText(QStringLiteral("SPRDB"));
    // The last closes are 120 and 50, which gives +70.00. Nothing waits for the timer here, so the
    // text edit itself has to cause the recompute.
    EXPECT_EQ(spread->spreadValue->text(), QStringLiteral("+70.00")) << "typing recomputes";

    seed("SPRDA", 140);
    ASSERT_FALSE(spread->isVisible());
    // The timer's signal is raised by name to avoid waiting out the interval. The engine already
    // holds 140 by now, so the old +70.00 can only remain because a hidden window skips the work.
    ASSERT_TRUE(QMetaObject::invokeMethod(spread->refreshTimer, "timeout"));
    EXPECT_EQ(spread->spreadValue->text(), QStringLiteral("+70.00")) << "hidden";

    shell->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    ASSERT_TRUE(spread->isVisible());
    ASSERT_TRUE(QMetaObject::invokeMethod(spread->refreshTimer, "timeout"));
    // 140 less 50: the same tick that did nothing while hidden now picks up the new close.
    EXPECT_EQ(spread->spreadValue->text(), QStringLiteral("+90.00"));
}

TEST_F(MarketLadderDocksTest, QuadChartRepaintsOnlyWhenTheCrosshairFractionChanges)
{
    shell->onAddMultiChartPanel();
    MultiChartWindow* quad = shell->panelState->multiChartWindow;
    ASSERT_NE(quad, nullptr);
    shell->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    // Lets the paints caused by showing the window happen before the counter is attached, so they
    // aren't charged to the first step.
    QCoreApplication::processEvents();
    PaintCounter counter;
    quad->installEventFilter(&counter);

    struct Step {
        double fraction;
        bool paints;
    };
    for (const Step& step : {Step{0.5, true}, Step{0.5, false}, Step{0.75, true}}) {
        counter.paints = 0;
        // Raised straight on the bus, so the repeated 0.5 does reach the window and the window
        // itself has to notice that nothing changed.
        emit shell->crosshairBus->positionChanged(step.fraction);
        // Qt defers and merges requested repaints, so the count would still be 0 without this. For
        // the same reason the check below asks for more than none and not for an exact number.
        QCoreApplication::processEvents();
        EXPECT_EQ(quad->crosshairFraction, step.fraction);
        EXPECT_EQ(counter.paints > 0, step.paints) << step.fraction;
    }
}

} // namespace
} // namespace veltrane

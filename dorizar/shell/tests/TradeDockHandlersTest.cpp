#include "shell/MainShellWindow.h"

#include "dom/DomV2Window.h"
#include "marketdata/BarFeed.h"
#include "marketdata/DepthBook.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TickCoalescer.h"
#include "marketdata/TradeBus.h"
#include "marketdata/TradeTick.h"
#include "marketdata/WsStreamClient.h"
#include "panels/duzatools/PositionCalcWindow.h"
#include "panels/duzatools/PositionSizingWindow.h"
#include "panels/duzatools/ReconTapeWindow.h"
#include "panels/planning/BracketTemplateWindow.h"
#include "panels/planning/LatencyMonitorWindow.h"
#include "panels/planning/TrailStopWindow.h"
#include "panels/technicals/OrderflowGaugeWindow.h"
#include "paper/PaperZorevavEngine.h"
#include "shell/ShellHelpers.h"
#include "zorevav/OrderEntryWindow.h"
#include "zorevav/OrdersWindow.h"
#include "zorevav/PositionsWindow.h"
#include "zorevav/WatchlistWindow.h"

#include "ShellTestSupport.h"
#include "TestNumbers.h"

#include <DockWidget.h>

#include <QCoreApplication>
#include <QPointer>
#include <QStatusBar>
#include <QTest>

#include <functional>
#include <limits>
#include <memory>

namespace veltrane {
namespace {

using testing_support::kPaperClockMs;

OrderRow workingOrder(const char* orderId)
{
    OrderRow row;
    row.orderId = QString::fromLatin1(orderId);
    row.symbol = QStringLiteral("ES");
    row.quantity = 1;
    return row;
}

using testing_support::print;

class TradeDocksTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        freshShell();
    }

    void TearDown() override
    {
        shell.reset();
        setDepthClockMs(0);
        ShellFixture::TearDown();
    }

    // A shell with buses and a dock manager, a trade bus of its own and no stream.
    void freshShell()
    {
        shell.reset();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        tradeBus = new TradeBus(60, 1024, shell.get());
        shell->tradeBus = tradeBus;
    }

    // The batch as the bus hands it over; queued receivers run before this returns.
    void deliver(const QList<TradeTick>& batch)
    {
        emit tradeBus->tradesReceived(batch);
        QCoreApplication::processEvents();
    }

    QString statusLine() const { return shell->statusBar()->currentMessage(); }
    ads::CDockWidget* dock(const char* key) const { return shell->singletonDocks.value(QLatin1String(key)); }

    std::unique_ptr<MainShellWindow> shell;
    TradeBus* tradeBus = nullptr;
};

// -- docks --

TEST_F(TradeDocksTest, AddPanelSlotsOpenOneNamedDockPerPanelAndReuseIt)
{
    struct Case {
        const char* slot;
        const char* key;
        const char* objectName;
        const char* title;
        const char* windowClass;
    };
    const Case cases[] = {
        {"onAddOrdersPanel", "orders", "orders-panel", "Orders", "veltrane::OrdersWindow"},
        {"onAddPositionsPanel", "positions", "positions-panel", "Positions", "veltrane::PositionsWindow"},
        {"onAddOrderEntryPanel", "orderEntry", "order-entry-panel", "Order Entry", "veltrane::OrderEntryWindow"},
        {"onAddWatchlistPanel", "watchlist", "watchlist-panel", "Watchlist", "veltrane::WatchlistWindow"},
        {"onAddTrailStopPanel", "trailStop", "trail-stop-panel", "Trail Stop", "veltrane::TrailStopWindow"},
        {"onAddPositionSizingPanel", "positionSizing", "position-sizing-panel", "Sizing",
         "veltrane::PositionSizingWindow"},
        {"onAddPositionCalcPanel", "positionCalc", "position-calc-panel", "Position Calc",
         "veltrane::PositionCalcWindow"},
        {"onAddBracketTemplatePanel", "bracketTemplate", "bracket-template-panel", "Brackets",
         "veltrane::BracketTemplateWindow"},
        {"onAddOrderflowGaugePanel", "orderflowGauge", "orderflow-gauge-panel", "OF Gauge",
         "veltrane::OrderflowGaugeWindow"},
        {"onAddLatencyMonitorPanel", "latencyMonitor", "latency-monitor-panel", "Latency",
         "veltrane::LatencyMonitorWindow"},
        {"onAddReconTapePanel", "reconTape", "recon-tape-panel", "Tape", "veltrane::ReconTapeWindow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        ASSERT_TRUE(shell->runPanelOpener(QByteArray(c.slot)));
        QPointer<ads::CDockWidget> first = dock(c.key);
        ASSERT_FALSE(first.isNull());
        EXPECT_EQ(first->objectName(), QLatin1String(c.objectName));
        EXPECT_EQ(first->property("i18nEnglish").toString(), QLatin1String(c.title));
        ASSERT_NE(first->widget(), nullptr);
        EXPECT_STREQ(first->widget()->metaObject()->className(), c.windowClass);

        ASSERT_TRUE(shell->runPanelOpener(QByteArray(c.slot)));
        EXPECT_EQ(dock(c.key), first.data()) << "a second call surfaces the same dock";
    }
}

TEST_F(TradeDocksTest, DockCreatorsReturnAnUnplacedDockThatSurvivesClosing)
{
    using Creator = ads::CDockWidget* (MainShellWindow::*)();
    struct Case {
        const char* name;
        Creator create;
        const char* objectName;
    };
    const Case cases[] = {
        {"orders", &MainShellWindow::createOrdersDock, "orders-panel"},
        {"positions", &MainShellWindow::createPositionsDock, "positions-panel"},
        {"order entry", &MainShellWindow::createOrderEntryDock, "order-entry-panel"},
        {"watchlist", &MainShellWindow::createWatchlistDock, "watchlist-panel"},
        {"trail stop", &MainShellWindow::createTrailStopDock, "trail-stop-panel"},
        {"sizing", &MainShellWindow::createPositionSizingDock, "position-sizing-panel"},
        {"position calc", &MainShellWindow::createPositionCalcDock, "position-calc-panel"},
        {"brackets", &MainShellWindow::createBracketTemplateDock, "bracket-template-panel"},
        {"gauge", &MainShellWindow::createOrderflowGaugeDock, "orderflow-gauge-panel"},
        {"latency", &MainShellWindow::createLatencyMonitorDock, "latency-monitor-panel"},
        {"tape", &MainShellWindow::createReconTapeDock, "recon-tape-panel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ads::CDockWidget> made((shell.get()->*c.create)());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->objectName(), QLatin1String(c.objectName));
        EXPECT_NE(made->widget(), nullptr);
        EXPECT_EQ(made->dockAreaWidget(), nullptr);
        EXPECT_FALSE(made->features().testFlag(ads::CDockWidget::DockWidgetDeleteOnClose));
    }
    EXPECT_TRUE(shell->singletonDocks.isEmpty()) << "the creators leave keeping the dock to their caller";
}

// -- order ticket and sizing tools --

TEST_F(TradeDocksTest, TicketGoesToThePaperBookWhileNoBrokerIsOnline)
{
    shell->onAddOrderEntryPanel();
    ASSERT_TRUE(shell->orderEntryWindow);

    emit shell->orderEntryWindow->orderSubmitted(QStringLiteral("ES"), QStringLiteral("BUY"), 2, 5000.25, 0,
                                                 QStringLiteral("LIMIT"), QStringLiteral("GTC"), 0, 0);

    ASSERT_TRUE(shell->paperEngine);
    const QList<PaperOrder> orders = shell->paperEngine->ordersFor(QStringLiteral("ES"));
    ASSERT_EQ(orders.size(), 1) << "taken by the paper receiver only, never twice";
    EXPECT_TRUE(orders[0].buy);
    EXPECT_EQ(orders[0].qty, 2);
    EXPECT_DOUBLE_EQ(orders[0].price, 5000.25);
}

TEST_F(TradeDocksTest, SizingToolsHandTheirCountToTheTicket)
{
    enum class Tool { Sizing, Calc };
    struct Case {
        const char* name;
        Tool tool;
        int count;
        bool ticketOpened;
        int boxValue;
        const char* logLine;
    };
    const Case cases[] = {
        {"sizing, positive", Tool::Sizing, 12, true, 12, "[SIZED] qty -> 12 (Sizing)"},
        {"sizing, capped by the box", Tool::Sizing, 12000, true, 9999,
         "[SIZED] qty -> 9999 (Sizing sized 12000; box caps at 9999)"},
        {"sizing, zero", Tool::Sizing, 0, false, 0, ""},
        {"sizing, negative", Tool::Sizing, -4, false, 0, ""},
        {"calc, positive", Tool::Calc, 7, true, 7, "[SIZED] qty -> 7 (Position Calc)"},
        {"calc, zero", Tool::Calc, 0, false, 0, ""},
        {"calc, negative", Tool::Calc, -1, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshShell();
        if (c.tool == Tool::Sizing) {
            shell->onAddPositionSizingPanel();
            emit shell->positionSizingWindow->sendToOrderEntry(QString(), c.count, 100.0, 99.0);
        } else {
            shell->onAddPositionCalcPanel();
            emit shell->positionCalcWindow->sendToOrderEntry(c.count, 100.0, 99.0);
        }
        ASSERT_EQ(dock("orderEntry") != nullptr, c.ticketOpened);
        if (!c.ticketOpened)
            continue;
        ASSERT_TRUE(shell->orderEntryWindow);
        EXPECT_EQ(shell->orderEntryWindow->quantityBox()->value(), c.boxValue);
        EXPECT_EQ(shell->orderEntryWindow->logLines(), QStringList{QString::fromUtf8(c.logLine)});
    }
}

TEST_F(TradeDocksTest, TicketNotesAQuantityOfZeroOrLessWithoutApplyingIt)
{
    struct Case {
        int qty;
        const char* logLine;
    };
    const Case cases[] = {
        {0, "[SIZED] Position Calc sent 0 — not applied"},
        {-3, "[SIZED] Position Calc sent -3 — not applied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qty);
        OrderEntryWindow ticket;
        ticket.quantityBox()->setValue(3);
        ticket.applySizedQuantity(c.qty, QStringLiteral("Position Calc"));
        EXPECT_EQ(ticket.quantityBox()->value(), 3);
        EXPECT_EQ(ticket.logLines(), QStringList{QString::fromUtf8(c.logLine)});
    }
}

TEST_F(TradeDocksTest, TicketEdgeRefreshWaitsOnePendingTimer)
{
    OrderEntryWindow ticket;
    ticket.scheduleEdgeRefresh();
    ASSERT_TRUE(ticket.edgeRefreshTimer()->isActive());
    EXPECT_EQ(ticket.edgeRefreshTimer()->interval(), 400);
    const int leftBefore = ticket.edgeRefreshTimer()->remainingTime();
    QTest::qWait(30);
    ticket.scheduleEdgeRefresh();
    EXPECT_LT(ticket.edgeRefreshTimer()->remainingTime(), leftBefore) << "a running timer is not restarted";
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticket.edgeRefreshes() == 1; }, 2000));
}

TEST_F(TradeDocksTest, BracketTemplateIsAnnouncedAndHandedToAnOpenTicket)
{
    shell->onAddBracketTemplatePanel();
    emit shell->bracketTemplateWindow->templateApplied(QStringLiteral("Scalp"), 2, 0.5, 2, 1);
    EXPECT_EQ(statusLine(), QStringLiteral("Scalp: qty 2 · entry off 0.50% · TP 2.0R · SL 1.0R"));
    EXPECT_EQ(dock("orderEntry"), nullptr) << "a template opens no ticket";

    shell->onAddOrderEntryPanel();
    emit shell->bracketTemplateWindow->templateApplied(QStringLiteral("Swing"), 3, 1.25, 3, 1.5);
    const auto& applied = shell->orderEntryWindow->bracketTemplate();
    ASSERT_TRUE(applied.has_value());
    EXPECT_EQ(applied->name, QStringLiteral("Swing"));
    EXPECT_EQ(applied->qty, 3);
    EXPECT_DOUBLE_EQ(applied->entryOffsetPct, 1.25);
    EXPECT_DOUBLE_EQ(applied->tpR, 3);
    EXPECT_DOUBLE_EQ(applied->slR, 1.5);
}

// -- orders and positions --

TEST_F(TradeDocksTest, CancelFromTheOrdersPanelReachesThePaperBookOnlyForItsOrders)
{
    struct Case {
        const char* name;
        const char* orderId;
        bool cancelled;
        const char* status;
    };
    const Case cases[] = {
        // Rows of the orders panel are broker orders: with no broker session nothing is sent.
        {"panel row without a broker session", "1", false, "Broker session offline — cancel not sent"},
        {"unknown id", "77", false, "Cancel requested for 77 — order not found"},
        {"not a paper id", "FIX-9", false, "Cancel requested for FIX-9 — order not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshShell();
        shell->onAddOrdersPanel();
        PaperZorevavEngine* paper = shell->ensurePaperEngine();
        const uint64_t paperId =
            paper->placeTicketOrder(QStringLiteral("ES"), true, 1, 5000, false, false, 0, 0, 0.25);
        ASSERT_NE(paperId, 0u);
        shell->ordersWindow->model()->appendOrder(workingOrder("1"));

        emit shell->ordersWindow->cancelRequested(QString::fromUtf8(c.orderId));

        EXPECT_EQ(paper->ordersFor(QStringLiteral("ES")).isEmpty(), c.cancelled);
        // A cancelled order leaves the table; any other stays working. The paper order shows
        // as a row of its own beside the broker row.
        OrdersModel* model = shell->ordersWindow->model();
        ASSERT_EQ(model->rowCount(), c.cancelled ? 0 : 2);
        EXPECT_GE(model->rowForOrderId(paperOrderRowId(paperId)), 0);
        const int brokerRow = model->rowForOrderId(QStringLiteral("1"));
        ASSERT_GE(brokerRow, 0);
        EXPECT_EQ(model->row(brokerRow).status, OrdersModel::Working);
        EXPECT_EQ(statusLine(), QString::fromUtf8(c.status));
    }
}

TEST_F(TradeDocksTest, ModifyWithoutSessionIsNotSentAndScaleClosesOnPaper)
{
    shell->onAddOrdersPanel();
    shell->onAddPositionsPanel();

    emit shell->ordersWindow->modifyRequested(QStringLiteral("42"));
    EXPECT_EQ(statusLine(), QStringLiteral("Modify requested for 42 — order not found"));

    shell->ordersWindow->model()->appendOrder(workingOrder("42"));
    shell->askModifyPrice = [](const QString&, double) -> std::optional<double> { return 5001.0; };
    emit shell->ordersWindow->modifyRequested(QStringLiteral("42"));
    EXPECT_EQ(statusLine(), QStringLiteral("Broker session offline — modify not sent"));

    emit shell->positionsWindow->scaleRequested(QStringLiteral("ES"), 50, false);
    EXPECT_EQ(statusLine(), QStringLiteral("No paper position backs ES — nothing sent"));

    setDepthClockMs(kPaperClockMs);
    testing_support::holdPaperPosition(*shell->ensurePaperEngine(), QStringLiteral("ES"), 2, 5000.0);
    // No fresh print: the closing market order rests until the tape prints.
    setDepthClockMs(kPaperClockMs + 60'000);
    emit shell->positionsWindow->scaleRequested(QStringLiteral("es"), 50, false);
    EXPECT_EQ(statusLine(), QStringLiteral("Scale CLOSE: 50 % of 1 es submitted — fills confirm on tape"));
    EXPECT_EQ(shell->paperEngine->ordersFor(QStringLiteral("ES")).size(), 1);
}

// -- trailing stop --

TEST_F(TradeDocksTest, TrailStopFollowsThePaperBookOfItsOwnSymbol)
{
    struct Case {
        const char* name;
        const char* bookSymbol;
        bool fed;
    };
    const Case cases[] = {
        {"same symbol", "ES", true},
        {"dated contract of the symbol", "ESZ5", true},
        {"longer root is another instrument", "ESTC", false},
        {"other symbol", "NQ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshShell();
        shell->symbolBus->setSymbol(QStringLiteral("ES"));
        shell->onAddTrailStopPanel();
        TrailStopWindow* trail = shell->trailStopWindow;
        ASSERT_NE(trail, nullptr);
        const QString symbol = QString::fromUtf8(c.bookSymbol);

        testing_support::holdPaperPosition(*shell->paperEngine, symbol, -1, 5000.0);
        const int reevaluationsBefore = trail->reevaluations();
        ASSERT_NE(shell->paperEngine->placeTicketOrder(symbol, false, 1, 4990, false, true, 0, 0, 0.25), 0u);

        EXPECT_EQ(trail->workingOrders.size(), c.fed ? 1 : 0);
        EXPECT_EQ(trail->reevaluations(), reevaluationsBefore + (c.fed ? 1 : 0));
        EXPECT_EQ(trail->position().qty, c.fed ? -1 : 0);
        // Building the dock fed the window its own symbol's flat position.
        EXPECT_EQ(trail->positionSymbol(), c.fed ? symbol : QStringLiteral("ES"));
    }
}

TEST_F(TradeDocksTest, TrailStopRefreshReportsArmedLaddersIgnoringCase)
{
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->onAddTrailStopPanel();
    TrailStopWindow* trail = shell->trailStopWindow;
    auto* ladder = new DomV2Window(nullptr, shell.get());
    ladder->setSymbol(QStringLiteral("es"));
    shell->domWindows.append(ladder);

    emit trail->bookRefreshRequested(QStringLiteral("ES"));
    EXPECT_FALSE(trail->zorevavArmed()) << "a disarmed ladder does not arm the trail";

    testing_support::setLadderArmed(*ladder, true);
    emit trail->bookRefreshRequested(QStringLiteral("ES"));
    EXPECT_TRUE(trail->zorevavArmed());

    emit trail->bookRefreshRequested(QStringLiteral("NQ"));
    EXPECT_FALSE(trail->zorevavArmed());
}

TEST_F(TradeDocksTest, TrailStopMoveIsAnsweredAsRefusedWhileTheBookCannotMoveOrders)
{
    shell->onAddTrailStopPanel();
    TrailStopWindow* trail = shell->trailStopWindow;
    emit trail->modifyOrderRequested(7, 4995.5);
    EXPECT_EQ(trail->modifyResults(), 1);
    EXPECT_EQ(trail->lastModifyResult().orderId, 7);
    EXPECT_FALSE(trail->lastModifyResult().ok);
    EXPECT_EQ(trail->lastModifyResult().reason, QStringLiteral("the working book refused the move"));
}

// -- prints --

TEST_F(TradeDocksTest, GaugeAddsReadablePrintsOfItsSymbolOnly)
{
    struct Case {
        const char* name;
        TradeTick tick;
        double buy;
        double sell;
        double last;
        bool dirty;
    };
    const Case cases[] = {
        {"buyer-initiated", print("ES", 5000.25, 3, true), 3, 0, 5000.25, true},
        {"seller-initiated, other case", print("es", 5000, 2, false), 0, 2, 5000, true},
        {"dated contract", print("ESZ5", 5001, 1, true), 1, 0, 5001, true},
        {"longer root", print("ESTC", 12, 5, true), 0, 0, 0, false},
        {"other symbol", print("NQ", 18000, 5, true), 0, 0, 0, false},
        {"zero size", print("ES", 5000, 0, true), 0, 0, 0, false},
        {"negative size", print("ES", 5000, -2, false), 0, 0, 0, false},
        {"no price", print("ES", 0, 4, false), 0, 4, 0, true},
        {"unreadable price", print("ES", kNaN, 4, true), 0, 0, 0, false},
        {"unreadable size", print("ES", 5000, kInf, true), 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshShell();
        shell->symbolBus->setSymbol(QStringLiteral("ES"));
        shell->onAddOrderflowGaugePanel();
        OrderflowGaugeWindow* gauge = shell->orderflowGaugeWindow;
        ASSERT_EQ(gauge->symbol(), QStringLiteral("ES"));
        gauge->dirty = false;

        deliver({c.tick});

        EXPECT_DOUBLE_EQ(gauge->buyTotal, c.buy);
        EXPECT_DOUBLE_EQ(gauge->sellTotal, c.sell);
        EXPECT_DOUBLE_EQ(gauge->lastPrice, c.last);
        EXPECT_EQ(gauge->dirty, c.dirty);
    }
}

TEST_F(TradeDocksTest, GaugeFollowsTheBusAndKeepsItsSymbolWhileTheBusIsEmpty)
{
    shell->onAddOrderflowGaugePanel();
    OrderflowGaugeWindow* gauge = shell->orderflowGaugeWindow;
    EXPECT_TRUE(gauge->symbol().isEmpty());

    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    EXPECT_EQ(gauge->symbol(), QStringLiteral("NQ"));
    deliver({print("NQ", 18000, 2, true), print("NQ", 18001, 1, false), print("ES", 5000, 9, true)});
    EXPECT_DOUBLE_EQ(gauge->buyTotal, 2);
    EXPECT_DOUBLE_EQ(gauge->sellTotal, 1);
    EXPECT_DOUBLE_EQ(gauge->lastPrice, 18001);
}

TEST_F(TradeDocksTest, TapeAndLatencyMonitorSeeEveryPrintOfABatch)
{
    // The tape takes prints only while the market stream exists.
    shell->streamClient = new WsStreamClient(shell->tickCoalescer, shell.get());
    shell->onAddReconTapePanel();
    shell->onAddLatencyMonitorPanel();
    ReconTapeWindow* tape = shell->reconTapeWindow;
    LatencyMonitorWindow* latency = shell->latencyMonitorWindow;

    deliver({});
    EXPECT_EQ(latency->feedTicks(), 0);
    EXPECT_EQ(latency->lastFeedTickMs(), 0) << "an empty batch is no feed tick";

    deliver({print("ES", 5000, 1, true), print("NQ", 18000, 2, false), print("ES", 0, 0, true)});

    ASSERT_EQ(tape->prints().size(), 3u);
    EXPECT_EQ(tape->prints()[1].symbol, QStringLiteral("NQ"));
    EXPECT_DOUBLE_EQ(tape->prints()[1].price, 18000);
    EXPECT_DOUBLE_EQ(tape->prints()[1].size, 2);
    EXPECT_FALSE(tape->prints()[1].isBuy);
    EXPECT_EQ(latency->feedTicks(), 3);
    EXPECT_GT(latency->lastFeedTickMs(), 0);
}

TEST_F(TradeDocksTest, LatencyMonitorTakesTheStreamMeasurementsQueued)
{
    auto* client = new WsStreamClient(shell->tickCoalescer, shell.get());
    shell->streamClient = client;
    shell->onAddLatencyMonitorPanel();
    LatencyMonitorWindow* latency = shell->latencyMonitorWindow;

    emit client->rttMeasured(12.5);
    emit client->connectionStateChanged(true);
    EXPECT_TRUE(latency->rtts().isEmpty()) << "queued: nothing arrives before the loop turns";
    QCoreApplication::processEvents();

    EXPECT_EQ(latency->rtts(), QList<double>{12.5});
    EXPECT_TRUE(latency->connected());
}

// -- watchlist --

TEST_F(TradeDocksTest, WatchlistRefreshesFromTheEngineOnlyWhileVisible)
{
    shell->onAddWatchlistPanel();
    WatchlistWindow* watchlist = shell->watchlistWindow;
    ASSERT_NE(watchlist, nullptr);

    emit shell->barFeed->barsIngested(QStringLiteral("ES"), 10);
    EXPECT_TRUE(watchlist->engineRefreshes.isEmpty()) << "a hidden watchlist is not refreshed";

    shell->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    ASSERT_TRUE(watchlist->isVisible());
    emit shell->barFeed->barsIngested(QStringLiteral("ES"), 10);
    EXPECT_EQ(watchlist->engineRefreshes, QStringList{QStringLiteral("ES")});
}

TEST_F(TradeDocksTest, WatchlistPicksArePublishedToTheDocksLinkGroup)
{
    shell->onAddWatchlistPanel();
    WatchlistWindow* watchlist = shell->watchlistWindow;

    emit watchlist->currentSymbolChanged(QStringLiteral("NQ"));
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ")) << "no group assigned: the bus's group 1";

    shell->linkGroupManager->assign(QStringLiteral("watchlist-panel"), 3);
    emit watchlist->currentSymbolChanged(QStringLiteral("CL"));
    EXPECT_EQ(shell->linkGroupManager->groupSymbol(3), QStringLiteral("CL"));
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ"));
}

// -- missing targets --

TEST_F(TradeDocksTest, HandlersWithoutTheirTargetChangeNothing)
{
    struct Case {
        const char* name;
        std::function<void(MainShellWindow&)> act;
    };
    const Case cases[] = {
        {"trail refresh, no window", [](MainShellWindow& s) { s.syncTrailStopWindow(QStringLiteral("ES")); }},
        {"trail move, no window", [](MainShellWindow& s) { s.onTrailStopModifyRequested(1, 10.0); }},
        {"sign-in, no watchlist", [](MainShellWindow& s) { s.onWatchlistSignedIn(true); }},
        {"watchlist symbol, no stream", [](MainShellWindow& s) { s.subscribeWatchlistSymbol(QStringLiteral("ES")); }},
        {"sized zero, no ticket", [](MainShellWindow& s) { s.sendSizedQuantityToTicket(0, QStringLiteral("Sizing")); }},
        {"sign-in hookup, no auth manager", [](MainShellWindow& s) { s.connectWatchlistSignIn(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshShell();
        c.act(*shell);
        EXPECT_TRUE(shell->singletonDocks.isEmpty());
        EXPECT_TRUE(shell->paperEngine.isNull());
        EXPECT_TRUE(statusLine().isEmpty());
        EXPECT_FALSE(shell->watchlistSignInConnected);
    }
}

TEST_F(TradeDocksTest, ClosedPanelsStopTheirFeedsQuietly)
{
    shell->onAddOrderflowGaugePanel();
    shell->onAddReconTapePanel();
    shell->onAddLatencyMonitorPanel();
    shell->onAddTrailStopPanel();
    delete shell->orderflowGaugeWindow.data();
    delete shell->reconTapeWindow.data();
    delete shell->latencyMonitorWindow.data();
    delete shell->trailStopWindow.data();

    deliver({print("ES", 5000, 1, true)});
    ASSERT_NE(shell->paperEngine->placeTicketOrder(QStringLiteral("ES"), true, 1, 4990, false, false, 0, 0, 0.25),
              0u);
    shell->syncTrailStopWindow(QStringLiteral("ES"));
    shell->onTrailStopModifyRequested(1, 4991);
    EXPECT_TRUE(shell->orderflowGaugeWindow.isNull());
    EXPECT_TRUE(shell->trailStopWindow.isNull());
}

} // namespace
} // namespace veltrane

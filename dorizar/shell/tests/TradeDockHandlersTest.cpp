/*
 * Drives the shell's trade docks end to end: a test opens panels through the shell's slots, emits
 * the signals a panel, the trade bus or the stream would emit, then reads back the paper book, the
 * panel models and the status line. The fixture owns one shell and a trade bus parented to it, and
 * table-driven tests rebuild both for a case when state must not carry over. Order counts in many
 * tests: the stream client, the bus symbol and the lockout flag are set before the panel opens,
 * because a panel picks them up while it is built.
 */
#include "shell/MainShellWindow.h"
#include "shell/PanelKindSlots.h"

#include "dom/DomV2Window.h"
#include "engine/EngineHandle.h"
#include "marketdata/BarFeed.h"
#include "marketdata/DepthBook.h"
#include "marketdata/DockSymbolBus.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TickCoalescer.h"
#include "marketdata/TradeBus.h"
#include "marketdata/TradeTick.h"
#include "marketdata/WsStreamClient.h"
#include "panels/duzatools/PositionCalcWindow.h"
#include "panels/duzatools/PositionSizingWindow.h"
#include "panels/duzatools/ReconTapeWindow.h"
#include "panels/duzatools/TapeModel.h"
#include "panels/planning/BracketTemplateWindow.h"
#include "panels/planning/LatencyMonitorWindow.h"
#include "panels/planning/TrailStopWindow.h"
#include "panels/planning/WatchlistFilterWindow.h"
#include "panels/quant/RiskParityWindow.h"
#include "panels/quant/SpreadChartWindow.h"
#include "panels/quant/StatArbScannerWindow.h"
#include "panels/technicals/OrderflowGaugeWindow.h"
#include "paper/PaperZorevavEngine.h"
#include "replay/GameFilmWindow.h"
#include "RecordedSession.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellTradeDockState.h"
#include "shell/ShellWorkspaceState.h"
#include "shell/ShellOrderHelpers.h"
#include "shell/ShellPanelHelpers.h"
#include "ui/Fnv1a64.h"
#include "ui/ToastManager.h"
#include "zorevav/OrderEntryWindow.h"
#include "zorevav/OrdersWindow.h"
#include "zorevav/PositionsWindow.h"
#include "zorevav/WatchlistWindow.h"

#include "ShellTestSupport.h"
#include "TestNumbers.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <limits>
#include <memory>

namespace veltrane {
namespace {

using testing_support::kPaperClockMs;

// No status is set here, yet the cancel test reads such a row back as Working.
OrderRow workingOrder(const char* orderId)
{
    OrderRow row;
    row.orderId = QString::fromLatin1(orderId);
    row.symbol = QStringLiteral("ES");
    row.quantity = 1;
    return row;
}

using testing_support::print;

// Shell and trade bus are replaced together. The bus is a child of the shell, so the raw pointer
// is good only as long as the shell it was made with; tests that build their own shell do not call
// deliver().
class TradeDocksTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        freshShell();
    }

    void TearDown() override
    {
        // The shell goes first, while the clock still has its test value. The clock is shared
        // state outside the fixture, so what a paper test set is put back to 0 for the next one.
        shell.reset();
        setDepthClockMs(0);
        ShellFixture::TearDown();
    }

    // A shell with buses and a dock manager, a trade bus of its own and no stream.
    void freshShell()
    {
        // The old shell is destroyed before the saved books are forgotten and the new shell is
        // built, so two shells never exist side by side and the new one starts with no paper
        // orders or positions from the last.
        shell.reset();
        testing_support::forgetSavedPaperBooks();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        // Parented to the shell, which deletes it. The fixture keeps the pointer merely to emit
        // the bus's signal.
        tradeBus = new TradeBus(60, 1024, shell.get());
        shell->tradeBus = tradeBus;
    }

    // A new shell whose Trail Stop panel opened on ES from the symbol bus.
    TrailStopWindow* freshTrailPanelOnES()
    {
        freshShell();
        // The symbol goes on the bus before the panel opens, so the trail is already on ES when it
        // first asks the paper book for a position.
        shell->symbolBus->setSymbol(QStringLiteral("ES"));
        shell->onAddTrailStopPanel();
        return shell->tradeDockState->trailStopWindow;
    }

    // The batch as the bus hands it over; queued receivers run before this returns.
    void deliver(const QList<TradeTick>& batch)
    {
        // The signal is emitted directly, past whatever gathering the bus does, so a test decides
        // exactly which prints form one batch.
        emit tradeBus->tradesReceived(batch);
        QCoreApplication::processEvents();
    }

    QString statusLine() const { return shell->statusBar()->currentMessage(); }
    // value() gives null for a key that is not held, so tests use the same helper to check that a
    // dock was not opened.
    ads::CDockWidget* dock(const char* key) const { return shell->panelState->singletonDocks.value(QLatin1String(key)); }

    // The market stream exists (unconnected): the print consumers that need it wire up.
    void withStreamClient() { shell->streamClient = new WsStreamClient(shell->tickCoalescer, shell.get()); }

    // Shown, with one docked panel already filling the manager, so that edges mean something.
    void showWithAnchorDock()
    {
        // Without this dock the panel under test would fill the whole manager and touch all four
        // edges, and onEdge() could not tell right from bottom.
        auto* anchor = new ads::CDockWidget(QStringLiteral("anchor"));
        anchor->setObjectName(QStringLiteral("anchor-panel"));
        shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, anchor);
        shell->resize(1600, 1000);
        shell->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    }

    bool onEdge(const ads::CDockWidget* docked, ads::DockWidgetArea edge) const
    {
        // A dock that was never placed has no area and is on no edge.
        const QWidget* area = docked->dockAreaWidget();
        if (!area)
            return false;
        // An edge area touches its edge and not the opposite one.
        const QRect r(area->mapTo(shell->dockManager, QPoint(0, 0)), area->size());
        // Four pixels of slack allow for borders. In a manager 1600 wide, a right-hand dock must
        // start beyond x = 4 and reach x = 1596 or more; QRect::right() of a full fit is 1599, one
        // less than the width.
        const QSize size = shell->dockManager->size();
        if (edge == ads::RightDockWidgetArea)
            return r.left() > 4 && r.right() >= size.width() - 4;
        // Whatever edge is passed other than the right is judged as the bottom. The tests ask for
        // these two alone, so another edge would need a branch of its own.
        return r.top() > 4 && r.bottom() >= size.height() - 4;
    }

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
        {"onAddRiskParityPanel", "riskParity", "risk-parity-panel", "Risk Parity", "veltrane::RiskParityWindow"},
        {"onAddWatchlistFilterPanel", "watchlistFilter", "watchlist-filter-panel", "Filter",
         "veltrane::WatchlistFilterWindow"},
        {"onAddStatArbScannerPanel", "statArb", "statarb-scanner-panel", "Stat-Arb", "veltrane::StatArbScannerWindow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        // The opener is found by its slot name as text, so a renamed slot fails here at run time
        // and not in the compiler.
        ASSERT_TRUE(runPanelOpener(shell.get(), QByteArray(c.slot)));
        // A QPointer turns null if the second call should destroy and rebuild the dock. The
        // comparison below then fails instead of reading a dead pointer.
        QPointer<ads::CDockWidget> first = dock(c.key);
        ASSERT_FALSE(first.isNull());
        EXPECT_EQ(first->objectName(), QLatin1String(c.objectName));
        // The English title is read from its property and not from the visible tab text, so the
        // check does not depend on the interface language.
        EXPECT_EQ(first->property("i18nEnglish").toString(), QLatin1String(c.title));
        ASSERT_NE(first->widget(), nullptr);
        // The name comes from Qt's meta-object and carries the namespace. A panel class without
        // Q_OBJECT would report its base class here.
        EXPECT_STREQ(first->widget()->metaObject()->className(), c.windowClass);

        ASSERT_TRUE(runPanelOpener(shell.get(), QByteArray(c.slot)));
        EXPECT_EQ(dock(c.key), first.data()) << "a second call surfaces the same dock";
    }
}

TEST_F(TradeDocksTest, DockCreatorsReturnAnUnplacedDockThatSurvivesClosing)
{
    using Creator = ads::CDockWidget* (MainShellWindow::*)();
    // Unlike the slots above, the creators build a dock and hand it back: no area, no entry in the
    // shell's dock table.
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
        {"risk parity", &MainShellWindow::createRiskParityDock, "risk-parity-panel"},
        {"filter", &MainShellWindow::createWatchlistFilterDock, "watchlist-filter-panel"},
        {"stat-arb", &MainShellWindow::createStatArbScannerDock, "statarb-scanner-panel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing has adopted the dock, so the test owns it and destroys it at the end of each
        // pass, before the next creator runs.
        std::unique_ptr<ads::CDockWidget> made((shell.get()->*c.create)());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->objectName(), QLatin1String(c.objectName));
        EXPECT_NE(made->widget(), nullptr);
        EXPECT_EQ(made->dockAreaWidget(), nullptr);
        // With this flag set the docking library would delete the dock when it is closed, and a
        // saved pointer to it or its panel would not outlive the first close.
        EXPECT_FALSE(made->features().testFlag(ads::CDockWidget::DockWidgetDeleteOnClose));
    }
    EXPECT_TRUE(shell->panelState->singletonDocks.isEmpty()) << "the creators leave keeping the dock to their caller";
}

// -- order ticket and sizing tools --

TEST_F(TradeDocksTest, TicketGoesToThePaperBookWhileNoBrokerIsOnline)
{
    shell->onAddOrderEntryPanel();
    ASSERT_TRUE(shell->tradeDockState->orderEntryWindow);

    // No turn of the event loop follows, so the order has to be in the paper book by the time the
    // emit returns.
    emit shell->tradeDockState->orderEntryWindow->orderSubmitted(QStringLiteral("ES"), QStringLiteral("BUY"), 2, 5000.25, 0,
                                                 QStringLiteral("LIMIT"), QStringLiteral("GTC"), 0, 0);

    ASSERT_TRUE(shell->paperEngine);
    const QList<PaperOrder> orders = shell->paperEngine->ordersFor(QStringLiteral("ES"));
    ASSERT_EQ(orders.size(), 1) << "taken by the paper receiver only, never twice";
    EXPECT_TRUE(orders[0].buy);
    EXPECT_EQ(orders[0].qty, 2);
    EXPECT_DOUBLE_EQ(orders[0].price, 5000.25);
}

// Both tools end in the same hand-over to the ticket but announce it through different signals. A
// positive count opens the ticket if needed; zero or less must not even open it.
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
    // The quantity box stops at 9999. A count of 12000 therefore lands as 9999, and the log line
    // gives both numbers so that the trader sees the order is smaller than what was sized.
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
        // Each case needs a shell without a ticket; one left from the previous case would make the
        // "not opened" checks meaningless.
        freshShell();
        if (c.tool == Tool::Sizing) {
            shell->onAddPositionSizingPanel();
            emit shell->tradeDockState->positionSizingWindow->sendToOrderEntry(QString(), c.count, 100.0, 99.0);
        } else {
            shell->onAddPositionCalcPanel();
            emit shell->tradeDockState->positionCalcWindow->sendToOrderEntry(c.count, 100.0, 99.0);
        }
        ASSERT_EQ(dock("orderEntry") != nullptr, c.ticketOpened);
        if (!c.ticketOpened)
            continue;
        ASSERT_TRUE(shell->tradeDockState->orderEntryWindow);
        EXPECT_EQ(shell->tradeDockState->orderEntryWindow->quantityBox()->value(), c.boxValue);
        // The whole log is compared, so a second hand-over of the same count would show as an
        // extra line.
        EXPECT_EQ(shell->tradeDockState->orderEntryWindow->logLines(), QStringList{QString::fromUtf8(c.logLine)});
    }
}

// Calls the ticket directly. Through the shell a count of zero or less opens no ticket, as the
// test above shows, so this covers the ticket's own guard.
TEST_F(TradeDocksTest, TicketNotesAQuantityOfZeroOrLessAsSentWithoutApplyingIt)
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
        // Starting from 3 makes a wrongly applied 0 or a clamped -3 visible as a changed box.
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
    // After 30 ms an untouched timer has about 370 of its 400 ms left. A restart would put it back
    // near 400, and the comparison below would fail. The rule keeps a steady stream of requests
    // from postponing the refresh for ever.
    QTest::qWait(30);
    ticket.scheduleEdgeRefresh();
    EXPECT_LT(ticket.edgeRefreshTimer()->remainingTime(), leftBefore) << "a running timer is not restarted";
    // Two requests end in the single refresh awaited here; the generous 2000 ms limit is for slow
    // machines.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticket.edgeRefreshes() == 1; }, 2000));
}

TEST_F(TradeDocksTest, BracketTemplateIsAnnouncedInAToastAndFillsTheTicket)
{
    struct Case {
        const char* name;
        int qty;
        double offset;
        double tp;
        double sl;
        const char* text;
    };
    const Case cases[] = {
        // A fresh ticket has no stop yet: the toast says what waits for one.
        {"Scalp", 2, 0.5, 2, 1,
         "Scalp: qty 2 · entry off 0.50% · TP 2.0R · SL 1.0R — the R multiples wait for a stop on the ticket"},
        // A placeholder in the name stays text: one pass fills the five fields.
        {"Swing %2", 3, 1.256, 3.24, 1.5,
         "Swing %2: qty 3 · entry off 1.26% · TP 3.2R · SL 1.5R — the R multiples wait for a stop on the ticket"},
    };
    QList<QPair<int, QString>> toasts;
    ToastManager::instance().setRecorder([&toasts](int level, const QString& text) { toasts.append({level, text}); });
    shell->onAddBracketTemplatePanel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each template must raise one toast of its own, so the list is emptied before every emit
        // and the count below is per case.
        toasts.clear();
        emit shell->tradeDockState->bracketTemplateWindow->templateApplied(QString::fromUtf8(c.name), c.qty, c.offset, c.tp, c.sl);
        ASSERT_EQ(toasts.size(), 1);
        EXPECT_EQ(toasts[0].first, int(ToastManager::Info));
        // Figures are rounded for show: an offset of 1.256 reads 1.26 and a target of 3.24 reads
        // 3.2R. Filling the fields one after another would let the "%2" in the second name swallow
        // the quantity.
        EXPECT_EQ(toasts[0].second, ToastManager::recordText(QStringLiteral("Bracket"), QString::fromUtf8(c.text)));
        // The ticket opens with the template's quantity, as the position calculator's hand-over does.
        ASSERT_NE(shell->tradeDockState->orderEntryWindow, nullptr);
        // In the second case the ticket is already open with a quantity of 2, so this also shows
        // that a later template overwrites the earlier quantity.
        EXPECT_EQ(shell->tradeDockState->orderEntryWindow->quantityBox()->value(), c.qty);
    }
    ASSERT_NE(dock("orderEntry"), nullptr);
}

// One R is the distance from the ticket's entry to the stop it already has; without a
// stop or a price the quantity and the offset land and no price is made up.
TEST_F(TradeDocksTest, BracketTemplateMeasuresRByTheTicketsOwnStop)
{
    struct Case {
        const char* name;
        bool buy;
        int type;  // 0 market, 1 limit
        double limit;
        double lastTrade;
        double stop;
        double expectLimit;
        double expectTp;
        double expectSl;
        const char* waitsFor;  // nullptr: priced
    };
    // The template: offset -1 %, target 3R, stop 1R.
    const Case cases[] = {
        {"buy limit, stop 2 below the offset entry", true, 1, 100.0, 0.0, 97.0, 99.0, 99.0 + 3 * 2.0, 97.0, nullptr},
        {"sell market at the last print, stop above", false, 0, 0.0, 200.0, 204.0, 0.0, 200.0 - 3 * 4.0, 204.0, nullptr},
        {"buy limit without a stop", true, 1, 100.0, 0.0, 0.0, 99.0, 0.0, 0.0, "stop"},
        {"sell market without a stop", false, 0, 0.0, 200.0, 0.0, 0.0, 0.0, 0.0, "stop"},
        {"a stop but no price", true, 0, 0.0, 0.0, 95.0, 0.0, 0.0, 95.0, "price"},
        {"a stop at the entry", true, 1, 100.0, 0.0, 99.0, 99.0, 0.0, 99.0, "stop"},
        // A limit order's price is the trader's: the last print never becomes one.
        {"buy limit without a limit, a print and a stop", true, 1, 0.0, 101.0, 95.0, 0.0, 0.0, 95.0, "price"},
    };
    QList<QPair<int, QString>> toasts;
    ToastManager::instance().setRecorder([&toasts](int level, const QString& text) { toasts.append({level, text}); });
    shell->onAddBracketTemplatePanel();
    shell->onAddOrderEntryPanel();
    // One ticket serves every case, so each pass has to set side, type, prices and last print
    // anew.
    OrderEntryWindow* ticket = shell->tradeDockState->orderEntryWindow;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        (c.buy ? ticket->buyButton() : ticket->sellButton())->setChecked(true);
        ticket->orderTypeBox()->setCurrentIndex(c.type);
        ticket->limitBox()->setValue(c.limit);
        // Passing 0 also wipes the print of the case before. "a stop but no price" follows one
        // with a print at 200, and would be priced from it otherwise.
        ticket->noteLastTrade(c.lastTrade);
        // Zero is the expected target wherever R cannot be measured, so a target left from an
        // earlier case has to go first.
        ticket->takeProfitBox()->setValue(0);
        ticket->stopLossBox()->setValue(c.stop);
        // First row traced: the limit 100 less 1 % is 99, one R is 99 - 97 = 2, the target is 99 +
        // 3 x 2 = 105 and the stop stays 97. The sell at market starts from the print at 200,
        // without the offset: R is 4 and the target 188. With the stop at 99 R would be zero, so
        // no target is set.
        emit shell->tradeDockState->bracketTemplateWindow->templateApplied(QStringLiteral("T"), 4, -1.0, 3, 1);
        EXPECT_EQ(ticket->quantityBox()->value(), 4);
        EXPECT_NEAR(ticket->limitBox()->value(), c.expectLimit, 0.01);
        EXPECT_NEAR(ticket->takeProfitBox()->value(), c.expectTp, 0.01);
        EXPECT_NEAR(ticket->stopLossBox()->value(), c.expectSl, 0.01);
        ASSERT_EQ(toasts.size(), 1);
        // Both phrases are looked for in every case, so a toast naming the wrong missing piece
        // fails as well. In a priced case neither may appear.
        for (const char* waited : {"stop", "price"}) {
            const QString phrase = QStringLiteral("the R multiples wait for a %1 on the ticket").arg(QLatin1String(waited));
            EXPECT_EQ(toasts[0].second.contains(phrase), c.waitsFor && QLatin1String(c.waitsFor) == QLatin1String(waited))
                << waited;
        }
    }
    // The recorder refers to the local list, so it is taken out before that list goes out of
    // scope.
    ToastManager::instance().setRecorder({});
}

// A template applied again, or another one after it, starts from the trader's own limit and
// stop while the ticket still shows the template's prices; a price the trader types is his.
TEST_F(TradeDocksTest, ABracketTemplatePricesFromTheTradersOwnLimitAndStopHoweverOftenItIsApplied)
{
    shell->onAddBracketTemplatePanel();
    shell->onAddOrderEntryPanel();
    OrderEntryWindow* ticket = shell->tradeDockState->orderEntryWindow;
    BracketTemplateWindow* templates = shell->tradeDockState->bracketTemplateWindow;
    ticket->buyButton()->setChecked(true);
    ticket->orderTypeBox()->setCurrentIndex(1);
    // Values set on the boxes from outside count as the trader's own. The ticket has to tell them
    // from prices a template wrote, or the repeated applications below would drift.
    ticket->limitBox()->setValue(100.0);
    ticket->stopLossBox()->setValue(98.0);
    const auto expectTicket = [ticket](double limit, double tp, double sl) {
        EXPECT_NEAR(ticket->limitBox()->value(), limit, 0.001);
        EXPECT_NEAR(ticket->takeProfitBox()->value(), tp, 0.001);
        EXPECT_NEAR(ticket->stopLossBox()->value(), sl, 0.001);
    };

    // Offset -1 % on 100 is 99; one R is 99 - 98 = 1, the target 2R and the stop 1.5R away.
    for (int apply = 1; apply <= 3; ++apply) {
        SCOPED_TRACE(apply);
        // Were the prices on show taken as the start, the second pass would compute from 99 and
        // arrive at 98.01 instead of 99.
        emit templates->templateApplied(QStringLiteral("T"), 1, -1.0, 2, 1.5);
        expectTicket(99.0, 101.0, 97.5);
    }
    // Another template over the first one's prices: from 100 and 98 again, not from 99 and 97.5.
    emit templates->templateApplied(QStringLiteral("U"), 1, 2.0, 1, 1);
    // 100 plus 2 % is 102, and one R is 102 - 98 = 4. The target lies 1R up at 106 and the stop 1R
    // down, back at the trader's 98.
    expectTicket(102.0, 106.0, 98.0);

    // What the trader types is the new ground.
    ticket->limitBox()->setValue(200.0);
    ticket->stopLossBox()->setValue(190.0);
    emit templates->templateApplied(QStringLiteral("T"), 1, -1.0, 2, 1.5);
    // Now 200 less 1 % is 198 and one R is 198 - 190 = 8: the target is 198 + 16 = 214 and the
    // stop 198 - 12 = 186.
    expectTicket(198.0, 214.0, 186.0);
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
    // The first id has a row in the panel and takes the broker's way; the other two have none and
    // are answered as not found. In all three the resting paper order must be left alone.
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
        // An id of 0 means the book did not take the order. The later checks would then say
        // nothing about a cancel.
        ASSERT_NE(paperId, 0u);
        testing_support::landPaperBook(paper);
        shell->tradeDockState->ordersWindow->model()->appendOrder(workingOrder("1"));

        emit shell->tradeDockState->ordersWindow->cancelRequested(QString::fromUtf8(c.orderId));
        // The first order number of the run lands behind; the end is what the trader sees after.
        flushClOrdNumbers(shell.get());

        EXPECT_EQ(paper->ordersFor(QStringLiteral("ES")).isEmpty(), c.cancelled);
        // A cancelled order leaves the table; any other stays working. The paper order shows
        // as a row of its own beside the broker row.
        OrdersModel* model = shell->tradeDockState->ordersWindow->model();
        ASSERT_EQ(model->rowCount(), c.cancelled ? 0 : 2);
        // The paper order's row id comes from paperOrderRowId() and not from the bare number, so
        // it is found separately from the broker row "1".
        EXPECT_GE(model->rowForOrderId(paperOrderRowId(paperId)), 0);
        const int brokerRow = model->rowForOrderId(QStringLiteral("1"));
        ASSERT_GE(brokerRow, 0);
        EXPECT_EQ(model->row(brokerRow).status, OrdersModel::Working);
        EXPECT_EQ(statusLine(), QString::fromUtf8(c.status));
    }
}

// Follows one status line through several requests. Each step must change the message, or the next
// check would pass on the old one.
TEST_F(TradeDocksTest, ModifyWithoutSessionIsNotSentAndScaleClosesOnPaper)
{
    shell->onAddOrdersPanel();
    shell->onAddPositionsPanel();

    emit shell->tradeDockState->ordersWindow->modifyRequested(QStringLiteral("42"));
    EXPECT_EQ(statusLine(), QStringLiteral("Modify requested for 42 — order not found"));

    shell->tradeDockState->ordersWindow->model()->appendOrder(workingOrder("42"));
    // Stands in for the question to the trader and answers 5001 at once. The request thus gets
    // past the price and ends at the missing broker session.
    shell->orderState->askModifyPrice = [](const QString&, double) -> std::optional<double> { return 5001.0; };
    emit shell->tradeDockState->ordersWindow->modifyRequested(QStringLiteral("42"));
    // The first order number of the run lands behind; the end is what the trader sees after.
    flushClOrdNumbers(shell.get());
    EXPECT_EQ(statusLine(), QStringLiteral("Broker session offline — modify not sent"));

    emit shell->tradeDockState->positionsWindow->scaleRequested(QStringLiteral("ES"), 50, false);
    EXPECT_EQ(statusLine(), QStringLiteral("No paper position backs ES — nothing sent"));

    setDepthClockMs(kPaperClockMs);
    // The clock is set before the position is made so that its fill has a known time. Moving the
    // clock a minute on afterwards is what makes that print stale.
    testing_support::holdPaperPosition(*shell->ensurePaperEngine(), QStringLiteral("ES"), 2, 5000.0);
    // No fresh print: the closing market order rests until the tape prints.
    setDepthClockMs(kPaperClockMs + 60'000);
    emit shell->tradeDockState->positionsWindow->scaleRequested(QStringLiteral("es"), 50, false);
    // Half of the 2 held is 1. The message repeats the symbol as it was sent, "es", while the book
    // finds the position under ES.
    EXPECT_EQ(statusLine(), QStringLiteral("Scale CLOSE: 50 % of 1 es submitted — fills confirm on tape"));
    EXPECT_EQ(shell->paperEngine->ordersFor(QStringLiteral("ES")).size(), 1);
}

TEST_F(TradeDocksTest, PositionsDockButtonsScaleThePaperPositionOfTheSelectedRow)
{
    shell->onAddPositionsPanel();
    PositionsWindow* positions = shell->tradeDockState->positionsWindow;
    ASSERT_NE(positions, nullptr);
    setDepthClockMs(kPaperClockMs);
    testing_support::holdPaperPosition(*shell->ensurePaperEngine(), QStringLiteral("ES"), 2, 5000.0);
    const int row = positions->model()->rowForSymbol(QStringLiteral("ES"));
    ASSERT_GE(row, 0) << "the paper fill shows as a position row";
    // The only print is now a minute old, so the scale orders stay in the book, where they can be
    // counted, instead of filling at once.
    setDepthClockMs(kPaperClockMs + 60'000);

    QPushButton* reverse = nullptr;
    // The panel offers no accessor for this button, so it is found by its label; changing the
    // label breaks the test here.
    for (QPushButton* button : positions->findChildren<QPushButton*>()) {
        if (button->text() == QLatin1String("Reverse"))
            reverse = button;
    }
    ASSERT_NE(reverse, nullptr);
    reverse->click();
    // The position exists, but without a selected row the click has no symbol to act on.
    EXPECT_TRUE(shell->paperEngine->ordersFor(QStringLiteral("ES")).isEmpty()) << "nothing selected, nothing sent";

    positions->table()->selectRow(row);
    reverse->click();
    EXPECT_EQ(statusLine(), QStringLiteral("Scale REVERSE: 100 % of 2 ES submitted — fills confirm on tape"));
    const QList<PaperOrder> orders = shell->paperEngine->ordersFor(QStringLiteral("ES"));
    // A long of 2 is reversed by two sells of 2: the first brings it to flat, the second opens a
    // short of 2.
    ASSERT_EQ(orders.size(), 2) << "the close and the opposite entry";
    for (const PaperOrder& order : orders) {
        EXPECT_FALSE(order.buy);
        EXPECT_EQ(order.qty, 2);
    }
}

// -- trailing stop --

TEST_F(TradeDocksTest, TrailStopFollowsThePaperBookOfItsOwnSymbol)
{
    struct Case {
        const char* name;
        const char* bookSymbol;
        bool fed;
    };
    // "ESZ5" is the root ES with a month letter and a year digit. "ESTC" starts with the same two
    // letters, so a plain prefix comparison would wrongly feed it to the trail.
    const Case cases[] = {
        {"same symbol", "ES", true},
        {"dated contract of the symbol", "ESZ5", true},
        {"longer root is another instrument", "ESTC", false},
        {"other symbol", "NQ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrailStopWindow* trail = freshTrailPanelOnES();
        ASSERT_NE(trail, nullptr);
        const QString symbol = QString::fromUtf8(c.bookSymbol);

        // Building the dock fed the window its own symbol's flat position.
        EXPECT_TRUE(trail->hasPosition());
        // A short of 1 cannot be mistaken for the flat position the window already has: a fed
        // window shows -1, the others stay at 0.
        testing_support::holdPaperPosition(*shell->paperEngine, symbol, -1, 5000.0);
        ASSERT_NE(shell->paperEngine->placeTicketOrder(symbol, false, 1, 4990, false, true, 0, 0, 0.25), 0u);
        testing_support::landPaperBook(shell->paperEngine);

        // Where the book's symbol is foreign, the window keeps what it was given when built, a
        // flat position and no orders.
        EXPECT_EQ(trail->orders().size(), c.fed ? 1 : 0);
        EXPECT_EQ(trail->position().qty, c.fed ? -1 : 0);
    }
}

// The armed state is worked out anew on every refresh request for the symbol asked about. It is
// not remembered, as the NQ request shows by switching it off again.
TEST_F(TradeDocksTest, TrailStopRefreshReportsArmedLaddersIgnoringCase)
{
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->onAddTrailStopPanel();
    TrailStopWindow* trail = shell->tradeDockState->trailStopWindow;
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

    // The film's ladder trades the replay, not the account.
    testing_support::setLadderArmed(*ladder, false);
    auto* filmLadder = new DomV2Window(nullptr, new GameFilmWindow(shell.get()));
    filmLadder->setSymbol(QStringLiteral("ES"));
    testing_support::setLadderArmed(*filmLadder, true);
    emit trail->bookRefreshRequested(QStringLiteral("ES"));
    EXPECT_FALSE(trail->zorevavArmed()) << "an armed ladder inside the replay window does not arm the trail";
}

// Every move request gets exactly one answer, a refusal included, with the order id and a reason.
// Order 7 does not exist in this new book.
TEST_F(TradeDocksTest, TrailStopMoveIsAnsweredAsRefusedWhileTheBookCannotMoveOrders)
{
    shell->onAddTrailStopPanel();
    TrailStopWindow* trail = shell->tradeDockState->trailStopWindow;
    emit trail->modifyOrderRequested(7, 4995.5);
    EXPECT_EQ(trail->modifyResults(), 1);
    EXPECT_EQ(trail->lastModifyResult().orderId, 7);
    EXPECT_FALSE(trail->lastModifyResult().ok);
    EXPECT_EQ(trail->lastModifyResult().reason, QStringLiteral("the working book refused the move"));
}

// The paper book hears the marks of a batch once; an armed trailing stop acts on each
// print's mark and hears every one.
TEST_F(TradeDocksTest, PaperBookHearsEveryMarkOfABatchOnlyWhileTheTrailIsArmed)
{
    struct Case {
        const char* name;
        bool armed;
        QList<double> marks;
    };
    // The same three prints go in both times. Off, the book takes the last price of the batch;
    // armed, it goes through them one by one, because a trail that saw only 5003 would miss a turn
    // inside the batch.
    const Case cases[] = {
        {"trail off", false, {5003}},
        {"trail armed", true, {5001, 5002, 5003}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshShell();
        withStreamClient();
        shell->symbolBus->setSymbol(QStringLiteral("ES"));
        shell->onAddTrailStopPanel();
        TrailStopWindow* trail = shell->tradeDockState->trailStopWindow;
        ASSERT_NE(trail, nullptr);
        // The marks are read from a held position, and arming comes after it because the trail
        // needs something to protect.
        testing_support::holdPaperPosition(*shell->paperEngine, QStringLiteral("ES"), 1, 5000.0);
        if (c.armed)
            trail->onTrailArmToggled(true);
        ASSERT_EQ(trail->isArmed(), c.armed);
        QList<double> marks;
        // Connected after the position and the arming, so their own notices are not counted. The
        // price is read inside the handler, which records the value at each step and not just the
        // final one.
        QObject::connect(shell->paperEngine, &PaperZorevavEngine::positionChanged, shell.get(),
                         [&](const QString& symbol) { marks << shell->paperEngine->positionFor(symbol).last; });

        deliver({print("ES", 5001, 1, true), print("ES", 5002, 1, true), print("ES", 5003, 1, false)});
        EXPECT_EQ(marks, c.marks);
        // Armed or not, the trail ends the batch on the newest price.
        EXPECT_DOUBLE_EQ(trail->position().last, 5003);
    }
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
        bool live;
    };
    // A print counts for the gauge when its symbol fits and its size is positive and finite. A
    // price of 0 still adds its size of 4 and makes the gauge live but leaves the last price at 0,
    // whereas a NaN price drops the whole print.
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
        // The stream client has to exist before the panel opens; without it the gauge gets no
        // prints at all, as WithoutTheMarketStreamGaugeAndLatencyGetNoFeed shows.
        withStreamClient();
        shell->symbolBus->setSymbol(QStringLiteral("ES"));
        shell->onAddOrderflowGaugePanel();
        OrderflowGaugeWindow* gauge = shell->tradeDockState->orderflowGaugeWindow;
        ASSERT_EQ(gauge->symbol(), QStringLiteral("ES"));
        // A new gauge is not live, so the live flag checked after the delivery comes from this one
        // print.
        ASSERT_FALSE(gauge->isLive());
        // Its buckets roll on a real-time timer; one rolling under the delivery on a busy
        // machine would empty the open bucket.
        auto* buckets = gauge->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(buckets, nullptr);
        buckets->stop();

        deliver({c.tick});

        EXPECT_DOUBLE_EQ(gauge->openBuySize(), c.buy);
        EXPECT_DOUBLE_EQ(gauge->openSellSize(), c.sell);
        EXPECT_DOUBLE_EQ(gauge->lastPrice(), c.last);
        EXPECT_EQ(gauge->isLive(), c.live);
    }
}

// An empty bus does not blank the gauge: it opens on ES, its own start symbol, and moves when the
// bus first names another.
TEST_F(TradeDocksTest, GaugeFollowsTheBusAndKeepsItsSymbolWhileTheBusIsEmpty)
{
    withStreamClient();
    shell->onAddOrderflowGaugePanel();
    OrderflowGaugeWindow* gauge = shell->tradeDockState->orderflowGaugeWindow;
    EXPECT_EQ(gauge->symbol(), QStringLiteral("ES"));

    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    EXPECT_EQ(gauge->symbol(), QStringLiteral("NQ"));
    // After the switch the ES print of 9 is the foreign one. It would turn the buy total into 11
    // and the last price into 5000 if the old symbol still got through.
    deliver({print("NQ", 18000, 2, true), print("NQ", 18001, 1, false), print("ES", 5000, 9, true)});
    EXPECT_DOUBLE_EQ(gauge->openBuySize(), 2);
    EXPECT_DOUBLE_EQ(gauge->openSellSize(), 1);
    EXPECT_DOUBLE_EQ(gauge->lastPrice(), 18001);
}

TEST_F(TradeDocksTest, TapeSeesEveryPrintAndLatencyMonitorEveryBatchWithPrints)
{
    // The tape takes prints only while the market stream exists.
    shell->streamClient = new WsStreamClient(shell->tickCoalescer, shell.get());
    shell->onAddReconTapePanel();
    shell->onAddLatencyMonitorPanel();
    ReconTapeWindow* tape = shell->tradeDockState->reconTapeWindow;
    LatencyMonitorWindow* latency = shell->tradeDockState->latencyMonitorWindow;

    // Comes first, while both counters are still at zero, so a stamp given to an empty batch would
    // show.
    deliver({});
    EXPECT_EQ(latency->feedTicks(), 0);
    EXPECT_EQ(latency->lastFeedTickMs(), 0) << "an empty batch is no feed tick";

    // One good print, one of another symbol and one without price or size: the tape keeps a single
    // row of the three, while the latency monitor stamps the batch once, whatever its length.
    deliver({print("ES", 5000, 1, true), print("NQ", 18000, 2, false), print("ES", 0, 0, true)});

    // The tape keeps its own symbol's readable prints only.
    const TapeModel* rows = tape->model();
    ASSERT_EQ(rows->rowCount(), 1);
    // Columns 1 to 3 hold price, size and side as display text, with the price at two decimals.
    EXPECT_EQ(rows->data(rows->index(0, 1)).toString(), QStringLiteral("5000.00"));
    EXPECT_EQ(rows->data(rows->index(0, 2)).toString(), QStringLiteral("1"));
    EXPECT_EQ(rows->data(rows->index(0, 3)).toString(), QStringLiteral("BUY"));
    EXPECT_EQ(latency->feedTicks(), 1) << "one stamp per batch that holds a print";
    EXPECT_GT(latency->lastFeedTickMs(), 0);
}

TEST_F(TradeDocksTest, LatencyMonitorTakesTheStreamMeasurementsQueued)
{
    // The panel connects to this client as it opens, so the client is in place beforehand. The
    // link state reaches it through the same queued path as the round-trip time.
    auto* client = new WsStreamClient(shell->tickCoalescer, shell.get());
    shell->streamClient = client;
    shell->onAddLatencyMonitorPanel();
    LatencyMonitorWindow* latency = shell->tradeDockState->latencyMonitorWindow;

    emit client->rttMeasured(12.5);
    emit client->connectionStateChanged(true);
    EXPECT_TRUE(latency->rtts().isEmpty()) << "queued: nothing arrives before the loop turns";
    QCoreApplication::processEvents();

    EXPECT_EQ(latency->rtts(), QList<double>{12.5});
    EXPECT_TRUE(latency->connected());
}

TEST_F(TradeDocksTest, LatencyMonitorOpenedWhileTheStreamIsUpStartsConnected)
{
    shell->streamClient = new WsStreamClient(shell->tickCoalescer, shell.get());
    // A panel opened late has missed the signal that the stream came up, so it takes its first
    // state from this flag.
    shell->workspaceState->streamConnectedNow = true;
    shell->onAddLatencyMonitorPanel();
    EXPECT_TRUE(shell->tradeDockState->latencyMonitorWindow->connected());
    // Link and feed are judged apart: the stream is connected, yet the status word asks for prints
    // and none has come.
    EXPECT_EQ(shell->tradeDockState->latencyMonitorWindow->statusWord(), QStringLiteral("NO FEED")) << "no print yet";
}

// -- watchlist --

TEST_F(TradeDocksTest, WatchlistRefreshesFromTheEngineOnlyWhileVisible)
{
    EngineHandle engine;
    shell.reset();
    shell = std::make_unique<MainShellWindow>(&engine, nullptr, nullptr, true);
    shell->onAddWatchlistPanel();
    WatchlistWindow* watchlist = shell->tradeDockState->watchlistWindow;
    ASSERT_NE(watchlist, nullptr);
    const int row = watchlist->model()->rowForSymbol(QStringLiteral("ES"));
    ASSERT_GE(row, 0);
    // Ingested after the panel read its rows, as the bar feed does.
    const int64_t day = 1'790'000'000 / 86'400 * 86'400;
    // The engine keys bars by the symbol's hash. The day is cut to midnight UTC, 1'789'948'800, so
    // the two bars fall on neighbouring days.
    engine.ingestBars(fnv1a64(QStringLiteral("ES")),
                      {EngineBar{day - 86'400, 4990, 5001, 4985, 4995, 10, 6, 4},
                       EngineBar{day, 4996, 5012, 4994, 5010, 30, 20, 10}});

    emit shell->barFeed->barsIngested(QStringLiteral("ES"), 2);
    // The bars are in the engine by now; only the hidden panel holds the refresh back. The same
    // signal, sent again once the shell is shown, gets through.
    EXPECT_FALSE(watchlist->engineFedSymbols.contains(QStringLiteral("ES"))) << "a hidden watchlist is not refreshed";

    shell->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    ASSERT_TRUE(watchlist->isVisible());
    emit shell->barFeed->barsIngested(QStringLiteral("ES"), 2);
    EXPECT_TRUE(watchlist->engineFedSymbols.contains(QStringLiteral("ES")));
    // The previous close is that of the earlier bar. The delta is the later bar's alone, 20 - 10 =
    // 10; with the day before added it would be 12.
    EXPECT_DOUBLE_EQ(watchlist->model()->row(row).prevClose, 4995);
    EXPECT_DOUBLE_EQ(watchlist->model()->row(row).delta, 10);
}

TEST_F(TradeDocksTest, WatchlistPicksArePublishedToTheDocksLinkGroup)
{
    shell->onAddWatchlistPanel();
    WatchlistWindow* watchlist = shell->tradeDockState->watchlistWindow;

    emit watchlist->currentSymbolChanged(QStringLiteral("NQ"));
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ")) << "no group assigned: the bus's group 1";

    // Once its dock is in group 3, a pick goes to that group alone: CL lands there and the shell's
    // bus keeps NQ, so charts outside the group do not follow.
    shell->linkGroupManager->assign(QStringLiteral("watchlist-panel"), 3);
    emit watchlist->currentSymbolChanged(QStringLiteral("CL"));
    EXPECT_EQ(shell->linkGroupManager->groupSymbol(3), QStringLiteral("CL"));
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ"));
}

// -- trade tools --

TEST_F(TradeDocksTest, TradeToolsTakeTheirFirstPlaceInTheirArea)
{
    enum class Place { Right, Bottom, Centre };
    struct Case {
        const char* slot;
        const char* key;
        Place place;
    };
    const Case cases[] = {
        {"onAddRiskParityPanel", "riskParity", Place::Centre},
        {"onAddPositionSizingPanel", "positionSizing", Place::Right},
        {"onAddOrderflowGaugePanel", "orderflowGauge", Place::Bottom},
        {"onAddTrailStopPanel", "trailStop", Place::Right},
        {"onAddLatencyMonitorPanel", "latencyMonitor", Place::Bottom},
        {"onAddWatchlistFilterPanel", "watchlistFilter", Place::Centre},
        {"onAddBracketTemplatePanel", "bracketTemplate", Place::Right},
        {"onAddStatArbScannerPanel", "statArb", Place::Centre},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        freshShell();
        // The edges are measured on real geometry, so the shell is sized and on screen before the
        // panel opens.
        showWithAnchorDock();
        ASSERT_TRUE(runPanelOpener(shell.get(), QByteArray(c.slot)));
        ads::CDockWidget* opened = dock(c.key);
        ASSERT_NE(opened, nullptr);
        ASSERT_NE(opened->dockAreaWidget(), nullptr);
        EXPECT_FALSE(opened->isFloating());
        // A dock can share its area with other tabs, so being placed is not enough; it has to be
        // the tab in front.
        EXPECT_TRUE(opened->isCurrentTab());
        EXPECT_EQ(onEdge(opened, ads::RightDockWidgetArea), c.place == Place::Right);
        // Without a central widget the docking library stacks a centre dock below the
        // others, so only the right and bottom docks tell their edge apart.
        if (c.place != Place::Centre) {
            EXPECT_EQ(onEdge(opened, ads::BottomDockWidgetArea), c.place == Place::Bottom);
        }
    }
}

TEST_F(TradeDocksTest, StatArbJoinsTheCorrelationDocksAreaAsATab)
{
    // The correlation dock goes in first, since the scanner joins its area when there is one. The
    // scanner's place without it is covered by the test above.
    showWithAnchorDock();
    shell->panelKindSlots->onAddCorrelationMatrixPanel();
    ads::CDockWidget* correlation = dock("correlation");
    ASSERT_NE(correlation, nullptr);
    ASSERT_NE(correlation->dockAreaWidget(), nullptr);

    shell->panelKindSlots->onAddStatArbScannerPanel();
    ads::CDockWidget* statArb = dock("statArb");
    ASSERT_NE(statArb, nullptr);
    EXPECT_EQ(statArb->dockAreaWidget(), correlation->dockAreaWidget());
    EXPECT_TRUE(statArb->isCurrentTab());
    EXPECT_EQ(shell->panelState->statArbScannerWindow, statArb->widget());
}

TEST_F(TradeDocksTest, SecondStatArbPairOpensNoSecondSpreadChart)
{
    shell->panelKindSlots->onAddStatArbScannerPanel();
    StatArbScannerWindow* scanner = shell->panelState->statArbScannerWindow;
    ASSERT_NE(scanner, nullptr);
    // Counts the live windows in the whole tree below the shell, so a second chart would be found
    // wherever it was docked.
    const auto spreadCharts = [this] { return shell->findChildren<SpreadChartWindow*>().size(); };

    emit scanner->pairSelected(QStringLiteral("KO"), QStringLiteral("PEP"));
    ASSERT_EQ(spreadCharts(), 1);
    // The dock count is taken after the first pair. An empty extra dock would not show in the
    // number of spread charts but does show here.
    const qsizetype docks = shell->dockManager->dockWidgetsMap().size();
    emit scanner->pairSelected(QStringLiteral("XOM"), QStringLiteral("CVX"));
    EXPECT_EQ(spreadCharts(), 1);
    EXPECT_EQ(shell->dockManager->dockWidgetsMap().size(), docks);
    // The open chart is reused, and the status line names the new pair.
    EXPECT_EQ(statusLine(), QStringLiteral("Spread Chart: XOM/CVX"));
}

TEST_F(TradeDocksTest, RiskParityIsBuiltInPlaceAndTicksOnlyWhileShown)
{
    shell->panelKindSlots->onAddRiskParityPanel();
    RiskParityWindow* window = shell->panelState->riskParityWindow;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->minimumSize(), QSize(720, 420));
    EXPECT_TRUE(window->testAttribute(Qt::WA_OpaquePaintEvent));
    ASSERT_NE(window->basketEdit(), nullptr) << "the inputs are built";
    // Filling the inputs one by one while building must not recompute for each of them.
    EXPECT_EQ(window->recomputeCount(), 1) << "one recompute while the panel is built";
    for (const QString& symbol : {QStringLiteral("ES"), QStringLiteral("NQ"), QStringLiteral("GC")})
        EXPECT_TRUE(shell->barFeed->watchedSymbols().contains(symbol)) << symbol.toStdString();

    // The shell is not shown: a tick changes nothing.
    window->onTick();
    EXPECT_EQ(window->recomputeCount(), 1);

    shell->resize(1600, 1000);
    shell->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    ASSERT_TRUE(window->isVisible());
    // Read again after showing, because the show itself may recompute. What follows is measured as
    // steps from this number.
    const int shownCount = window->recomputeCount();
    window->onTick();
    EXPECT_EQ(window->recomputeCount(), shownCount + 1);

    // A typed leg goes to the bar feed once the edit is finished.
    window->basketEdit()->setText(QStringLiteral(" es, ,rpwild "));
    // setText() does not emit editingFinished, so the test does. The basket text holds a
    // lower-case leg with stray blanks and an empty one; what reaches the feed is trimmed and in
    // capitals.
    emit window->basketEdit()->editingFinished();
    EXPECT_TRUE(shell->barFeed->watchedSymbols().contains(QStringLiteral("RPWILD")));
    // Two more than when first shown: one from the tick, one from the changed text. Finishing the
    // edit adds none.
    EXPECT_EQ(window->recomputeCount(), shownCount + 2) << "each keystroke recomputes";
}

TEST_F(TradeDocksTest, WatchlistFilterIsBuiltInPlaceWithItsInputs)
{
    EngineHandle engine;
    shell.reset();
    shell = std::make_unique<MainShellWindow>(&engine, nullptr, nullptr, true);
    shell->panelKindSlots->onAddWatchlistFilterPanel();
    WatchlistFilterWindow* window = shell->panelState->watchlistFilterWindow;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->minimumSize(), QSize(720, 480));
    EXPECT_NE(qobject_cast<DockSymbolBus*>(window->symbolBus()), nullptr) << "its dock's bus, on the dock's link group";
    EXPECT_EQ(window->engine(), &engine);
    ASSERT_NE(shell->barFeed, nullptr);
    // The feed has to watch the whole filter universe from the start, or a scan would find symbols
    // without bars.
    for (const QString& symbol : watchlistFilterUniverse())
        EXPECT_TRUE(shell->barFeed->watchedSymbols().contains(symbol)) << "the feed loads " << symbol.toStdString();

    std::vector<EngineBar> bars;
    for (int i = 0; i < 60; ++i)
        bars.push_back({1'790'000'000 + i * 86'400, 100.0 + i, 101.0 + i, 99.0 + i, 100.0 + i, 1000, 0, 0});
    engine.ingestBars(fnv1a64(QStringLiteral("AAPL")), bars);
    window->onScan();
    // AAPL alone has bars, 60 days with closes rising from 100 to 159, so the scan ends in a
    // single row.
    ASSERT_EQ(window->resultsTable()->rowCount(), 1);
    emit window->resultsTable()->cellDoubleClicked(0, 0);
    // The dock has no link group of its own, so its bus passes the picked symbol on to the
    // shell's.
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("AAPL"));
}

TEST_F(TradeDocksTest, LadderArmedTestSkipsTheReplayLadderAndIgnoresCase)
{
    enum class Home { Shell, ReplayWindow };
    struct Case {
        const char* name;
        Home home;
        const char* ladderSymbol;
        bool armed;
        bool expected;
    };
    // In the last case symbol and armed state both fit, so the ladder's home in the replay window
    // is the one thing that can turn it down.
    const Case cases[] = {
        {"armed, same symbol", Home::Shell, "ES", true, true},
        {"armed, other case", Home::Shell, "es", true, true},
        {"not armed", Home::Shell, "ES", false, false},
        {"armed, other symbol", Home::Shell, "NQ", true, false},
        {"armed replay ladder only", Home::ReplayWindow, "ES", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshShell();
        EXPECT_FALSE(shell->isLadderArmedFor(QStringLiteral("ES"))) << "no ladder at all";
        QWidget* home = shell.get();
        if (c.home == Home::ReplayWindow)
            home = new GameFilmWindow(shell.get());
        // Not in the shell's ladder list: the test searches the window tree.
        auto* ladder = new DomV2Window(nullptr, home);
        // Set before the symbol is asked about below, in mixed case for one row, as the lookup
        // always uses "ES".
        ladder->setSymbol(QString::fromUtf8(c.ladderSymbol));
        testing_support::setLadderArmed(*ladder, c.armed);
        EXPECT_EQ(shell->isLadderArmedFor(QStringLiteral("ES")), c.expected);
    }
}

TEST_F(TradeDocksTest, TrailStopMovesTheStopUnlessTheRiskLockoutIsOn)
{
    struct Case {
        const char* name;
        bool locked;
        bool knownOrder;
        double newPrice;
        bool ok;
        const char* reason;
        double restingPrice;
    };
    // Every refusal leaves the order at 4990. The lockout gives its own reason, while an unknown
    // order, an unchanged price and NaN share the book's.
    const Case cases[] = {
        {"moved", false, true, 4995.5, true, "", 4995.5},
        {"risk lockout", true, true, 4995.5, false, "risk lockout - the terminal is not sending orders", 4990},
        {"unknown order", false, false, 4995.5, false, "the working book refused the move", 4990},
        {"same price", false, true, 4990, false, "the working book refused the move", 4990},
        {"no price", false, true, kNaN, false, "the working book refused the move", 4990},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrailStopWindow* trail = freshTrailPanelOnES();
        const uint64_t id =
            shell->paperEngine->placeTicketOrder(QStringLiteral("ES"), false, 1, 4990, false, true, 0, 0, 0.25);
        ASSERT_NE(id, 0u);
        // Set once the order rests, so the lockout bears on the move alone. The book is flat here;
        // with a position held, a tightening move does pass, as
        // UnderTheLockoutTheTrailMayTightenAStopButNeverLoosenIt shows.
        shell->riskLocked = c.locked;
        // Earlier steps have recorded events too, so the check is on the growth: one event for a
        // move that went through, none for a refusal.
        const qsizetype eventsBefore = testing_support::recordedEvents().size();

        // No order in this one-order book has an id 100 higher, which makes it the unknown one.
        emit trail->modifyOrderRequested(c.knownOrder ? qint64(id) : qint64(id + 100), c.newPrice);

        EXPECT_EQ(trail->lastModifyResult().ok, c.ok);
        EXPECT_EQ(trail->lastModifyResult().reason, QString::fromUtf8(c.reason));
        const QList<PaperOrder> resting = shell->paperEngine->ordersFor(QStringLiteral("ES"));
        ASSERT_EQ(resting.size(), 1);
        EXPECT_DOUBLE_EQ(resting[0].price, c.restingPrice);
        const QList<SessionEvent>& events = testing_support::recordedEvents();
        ASSERT_EQ(events.size(), eventsBefore + (c.ok ? 1 : 0));
        if (c.ok) {
            EXPECT_EQ(events.last().type, SessionEventType::order_modify);
            EXPECT_EQ(events.last().symbol, QStringLiteral("ES"));
            EXPECT_EQ(events.last().detail, QStringLiteral("trail #%1 -> 4995.50").arg(id));
        }
    }
}

// The panel stands on the root ES while the position is booked under the dated contract ESM6.
// Arming has to find both the position and its stop across the two names.
TEST_F(TradeDocksTest, ArmingTheTrailReadsTheContractPositionUnderTheRoot)
{
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->onAddTrailStopPanel();
    TrailStopWindow* trail = shell->tradeDockState->trailStopWindow;
    ASSERT_NE(trail, nullptr);
    PaperZorevavEngine* book = shell->paperEngine;
    // The market order needs a last price to fill against, so the price is given first.
    testing_support::givePaperLast(*book, QStringLiteral("ESM6"), 5000.0);
    // Sells 1 at market with a protective stop 8 ticks off, which at 0.25 a tick is 2 points,
    // above the entry for a short.
    book->placeOrder(QStringLiteral("ESM6"), false, 1, 0.0, true, 0, 8, 0.25, 0);
    ASSERT_EQ(book->positionFor(QStringLiteral("ESM6")).qty, -1);

    trail->onTrailArmToggled(true);

    EXPECT_TRUE(trail->isArmed()) << trail->offReason().toStdString();
    EXPECT_EQ(trail->position().qty, -1);
    ASSERT_EQ(trail->orders().size(), 1);
    EXPECT_EQ(trail->stopOrderId(), trail->orders().first().id) << "the contract's protective stop is the trail's";
}

// A lockout stops new risk, not the reduction of it. Which way reduces it depends on the side
// held: up for a long's stop, down for a short's.
TEST_F(TradeDocksTest, UnderTheLockoutTheTrailMayTightenAStopButNeverLoosenIt)
{
    struct Case {
        const char* name;
        int held;         // at market, with an 8-tick protective stop
        double moveBy;    // from the stop's price
        bool ok;
    };
    const Case cases[] = {
        {"long: up tightens", 1, 1.0, true},
        {"long: down loosens", 1, -1.0, false},
        {"short: down tightens", -1, -1.0, true},
        {"short: up loosens", -1, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrailStopWindow* trail = freshTrailPanelOnES();
        PaperZorevavEngine* book = shell->paperEngine;
        testing_support::givePaperLast(*book, QStringLiteral("ES"), 5000.0);
        book->placeOrder(QStringLiteral("ES"), c.held > 0, 1, 0.0, true, 0, 8, 0.25, 0);
        const QList<PaperOrder> protection = book->ordersFor(QStringLiteral("ES"));
        ASSERT_EQ(protection.size(), 1);
        // A copy, so it still has the old price after the move and can serve as the expected value
        // of a refusal.
        const PaperOrder stop = protection.first();
        // Engaged after the entry has filled, so the position and its stop are already in place
        // when sending orders is barred.
        shell->engageRiskLockout(-600.0, 500.0, false);

        // Rounded to the 0.25 tick so that the price itself is valid and a refusal can come from
        // the lockout alone. For a long's stop at 4998 the targets are 4999 and 4997.
        const double target = std::round((stop.price + c.moveBy) / 0.25) * 0.25;
        emit trail->modifyOrderRequested(stop.id, target);

        EXPECT_EQ(trail->lastModifyResult().ok, c.ok);
        EXPECT_EQ(trail->lastModifyResult().reason,
                  c.ok ? QString() : QStringLiteral("risk lockout - the terminal is not sending orders"));
        EXPECT_DOUBLE_EQ(book->ordersFor(QStringLiteral("ES")).first().price, c.ok ? target : stop.price);
    }
}

TEST_F(TradeDocksTest, TrailStopBuiltDuringALockoutStartsLocked)
{
    // Set before the panel exists. The trail has to read the flag while it is built, as it was not
    // there to hear of the lockout.
    shell->riskLocked = true;
    shell->onAddTrailStopPanel();
    ASSERT_NE(shell->tradeDockState->trailStopWindow, nullptr);
    EXPECT_TRUE(shell->tradeDockState->trailStopWindow->riskLocked());
    EXPECT_NE(shell->paperEngine, nullptr) << "building the dock makes the paper engine";
}

// Counterpart of the print tests: the same delivery with no stream client reaches neither panel,
// because the print hookup is made only where a stream exists.
TEST_F(TradeDocksTest, WithoutTheMarketStreamGaugeAndLatencyGetNoFeed)
{
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->onAddOrderflowGaugePanel();
    shell->onAddLatencyMonitorPanel();
    deliver({print("ES", 5000, 3, true)});
    EXPECT_DOUBLE_EQ(shell->tradeDockState->orderflowGaugeWindow->openBuySize(), 0);
    EXPECT_EQ(shell->tradeDockState->latencyMonitorWindow->feedTicks(), 0);
    EXPECT_EQ(shell->tradeDockState->orderflowGaugeWindow->symbol(), QStringLiteral("ES")) << "the bus is followed all the same";
}

// Totals of two instruments must not run together, so a real change of symbol empties the open
// bucket and the last price. Naming the same symbol again must not cost the trader his running
// totals.
TEST_F(TradeDocksTest, GaugeStartsOverOnANewSymbol)
{
    withStreamClient();
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->onAddOrderflowGaugePanel();
    OrderflowGaugeWindow* gauge = shell->tradeDockState->orderflowGaugeWindow;
    deliver({print("ES", 5000, 3, true)});
    ASSERT_DOUBLE_EQ(gauge->openBuySize(), 3);

    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    EXPECT_DOUBLE_EQ(gauge->openBuySize(), 3) << "the same symbol keeps the totals";
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    EXPECT_DOUBLE_EQ(gauge->openBuySize(), 0);
    EXPECT_DOUBLE_EQ(gauge->lastPrice(), 0);
}

TEST_F(TradeDocksTest, GaugeAsksForItsOwnSymbolsPrintsAndReleasesTheOldOnes)
{
    withStreamClient();
    shell->onAddOrderflowGaugePanel();
    // The wanted symbol is recorded as soon as the panel opens, taken from the gauge and not from
    // the empty bus.
    EXPECT_EQ(shell->tradeDockState->orderflowGaugeTradeSymbol, QStringLiteral("ES")) << "its own symbol while the bus is empty";
    shell->symbolBus->setSymbol(QStringLiteral("ZB"));
    EXPECT_EQ(shell->tradeDockState->orderflowGaugeTradeSymbol, QStringLiteral("ZB"));
    // Deleting the window, not its dock, runs the clean-up tied to the window's end. The shell
    // keeps it in a QPointer, hence data().
    delete shell->tradeDockState->orderflowGaugeWindow.data();
    EXPECT_TRUE(shell->tradeDockState->orderflowGaugeTradeSymbol.isEmpty()) << "a closed gauge keeps no channel open";
}

// -- missing targets --

TEST_F(TradeDocksTest, HandlersWithoutTheirTargetChangeNothing)
{
    struct Case {
        const char* name;
        std::function<void(MainShellWindow&)> act;
    };
    // Each entry calls a handler whose window, stream or sign-in source is absent in a new shell.
    // A handler must return quietly and must not create what it lacks.
    const Case cases[] = {
        {"trail refresh, no window", [](MainShellWindow& s) { s.syncTrailStopWindow(QStringLiteral("ES")); }},
        {"trail move, no window", [](MainShellWindow& s) { s.onTrailStopModifyRequested(1, 10.0); }},
        {"sign-in, no watchlist", [](MainShellWindow& s) { onWatchlistSignedIn(&s, true); }},
        {"watchlist symbol, no stream", [](MainShellWindow& s) { subscribeWatchlistSymbol(&s, QStringLiteral("ES")); }},
        {"sized zero, no ticket", [](MainShellWindow& s) { sendSizedQuantityToTicket(&s, 0, QStringLiteral("Sizing")); }},
        {"sign-in hookup, no auth manager", [](MainShellWindow& s) { connectWatchlistSignIn(&s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshShell();
        c.act(*shell);
        EXPECT_TRUE(shell->panelState->singletonDocks.isEmpty());
        // The paper engine is made on demand by ensurePaperEngine(), so this shows that no handler
        // asked for it on its way out.
        EXPECT_TRUE(shell->paperEngine.isNull());
        EXPECT_TRUE(statusLine().isEmpty());
        EXPECT_FALSE(shell->tradeDockState->watchlistSignInConnected);
    }
}

TEST_F(TradeDocksTest, ClosedPanelsStopTheirFeedsQuietly)
{
    shell->onAddOrderflowGaugePanel();
    shell->onAddReconTapePanel();
    shell->onAddLatencyMonitorPanel();
    shell->onAddTrailStopPanel();
    // The windows go while their docks and the shell stay, which leaves the shell's feeds without
    // a receiver.
    delete shell->tradeDockState->orderflowGaugeWindow.data();
    delete shell->tradeDockState->reconTapeWindow.data();
    delete shell->tradeDockState->latencyMonitorWindow.data();
    delete shell->tradeDockState->trailStopWindow.data();

    // One print, one paper order and two direct calls then reach for the deleted panels. The test
    // passes by getting through without touching them.
    deliver({print("ES", 5000, 1, true)});
    // The paper engine was made with the trail's dock but does not belong to the window, so it
    // still takes orders.
    ASSERT_NE(shell->paperEngine->placeTicketOrder(QStringLiteral("ES"), true, 1, 4990, false, false, 0, 0, 0.25),
              0u);
    shell->syncTrailStopWindow(QStringLiteral("ES"));
    shell->onTrailStopModifyRequested(1, 4991);
    EXPECT_TRUE(shell->tradeDockState->orderflowGaugeWindow.isNull());
    EXPECT_TRUE(shell->tradeDockState->trailStopWindow.isNull());
}

} // namespace
} // namespace veltrane

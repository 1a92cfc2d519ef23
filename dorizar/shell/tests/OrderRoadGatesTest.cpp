// Every road an order takes into the terminal, driven the way a trader drives it, against
// the daily-loss lockout and each size cap: nothing a gate refuses reaches a paper book or
// the broker, and the refusal is told once per order.

#include "shell/MainShellWindow.h"
#include "shell/ShellAutoDuzaState.h"
#include "shell/ShellGammaState.h"
#include "shell/ShellMenuHelpers.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellStatusStripState.h"
#include "shell/ShellTradeDockState.h"
#include "shell/ShellOrderState.h"

#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "engine/EngineHandle.h"
#include "fix/FixSession.h"
#include "fix/FixSessionConfig.h"
#include "journal/TradeStore.h"
#include "marketdata/DepthBook.h"
#include "marketdata/DorizarGexLevel.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TradeBus.h"
#include "marketdata/TradeTick.h"
#include "panels/duzatools/AutoDuzaWindow.h"
#include "panels/options/StrategyBuilderWindow.h"
#include "panels/planning/TrailStopWindow.h"
#include "paper/AutoDuza.h"
#include "paper/PaperZorevavEngine.h"
#include "services/SettingsBehind.h"
#include "shell/MnemonicBar.h"
#include "shell/OrderRegistry.h"
#include "shell/PositionBook.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellOrderHelpers.h"
#include "ui/Fnv1a64.h"
#include "ui/ToastManager.h"
#include "zorevav/OrderEntryWindow.h"
#include "zorevav/OrdersWindow.h"

#include "FixAcceptor.h"
#include "MidiDeckFixture.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace veltrane {
namespace {

// Friday 2026-12-18, 09:41 in New York: the cash session is open.
constexpr int64_t kNowMs = 1'797'604'860'000;
constexpr double kTick = 0.25;
const QString kEs = QStringLiteral("ES");
// Every refusal of the shell's lockout gate, whichever receiver tells it.
constexpr char kLockedToast[] = "RISK LOCKED — ";
// The ladder's arm chip under the lockout.
constexpr char kLockedChip[] = "ladder chip: LOCKED";

// SPY a dollar apart around 582.5, eight seconds old, for the strategy builder's live mids.
QByteArray spyChain()
{
    QJsonArray entries;
    for (int strike = 570; strike <= 595; ++strike) {
        const double bid = std::max(0.05, 590.0 - strike) * 0.5 + 1.0;
        entries.append(QJsonObject{{"strike", strike}, {"call_bid", bid}, {"call_ask", bid + 0.1}, {"put_bid", 1.0},
                                   {"put_ask", 1.1}, {"call_iv", 18.0}, {"put_iv", 19.0}});
    }
    const QJsonObject chain{{"underlying", "SPY"},
                            {"underlying_price", 582.5},
                            {"expiries", QJsonArray{"2026-12-24", "2027-01-15"}},
                            {"selected_expiry", 0},
                            {"last_updated_ms", qint64(kNowMs - 8000)},
                            {"entries", entries}};
    return QJsonDocument(chain).toJson(QJsonDocument::Compact);
}

void mouseEvent(QWidget& widget, QEvent::Type type, const QPointF& at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

void mouseClick(QWidget& widget, const QPointF& at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &release);
}

// A right click; a menu it opens instead of an order is closed again, as the trader's
// Escape would.
void rightClick(QWidget& widget, const QPointF& at)
{
    QTimer::singleShot(0, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at.toPoint(), widget.mapToGlobal(at.toPoint()));
    QCoreApplication::sendEvent(&widget, &event);
}

enum class Gate { None, Lockout, MaxOrderSize, MaxPosition };

const char* gateName(Gate gate)
{
    switch (gate) {
    case Gate::None:
        return "no gate";
    case Gate::Lockout:
        return "lockout";
    case Gate::MaxOrderSize:
        return "max order size";
    case Gate::MaxPosition:
        return "max position";
    }
    return "?";
}

// One road: what the trader sets up, the one input that sends the order, and what that
// order changes once it lands. Each entry asks for 2 contracts, from flat; the moves
// (trail, ladder and chart drags, Modify) move the protective stop of a long.
class OrderRoadGatesTest;

struct Road {
    const char* name;
    std::function<void(OrderRoadGatesTest&)> prepare;
    std::function<void(OrderRoadGatesTest&)> send;
    std::function<double(OrderRoadGatesTest&)> landed;
    int orders = 1;             // orders one input sends
    const char* lockoutNotice;  // what the trader sees when the lockout refuses it
    bool capped = true;         // the size caps ask this road; a stop move is no entry
    bool lockoutRefuses = true; // false: a move that lowers risk, which the lockout lets through
};

// What the trader is told when the gate refuses one of the road's orders; without a gate,
// no risk refusal at all.
const char* gateNotice(Gate gate, const Road& road)
{
    switch (gate) {
    case Gate::None:
        return "RISK ";
    case Gate::Lockout:
        return road.lockoutNotice;
    case Gate::MaxOrderSize:
        return "RISK CAP — Order of 2 refused";
    case Gate::MaxPosition:
        return "RISK CAP — Position would reach 2";
    }
    return "";
}

class OrderRoadGatesTest : public testing_support::MidiDeckFixture {
protected:
    void SetUp() override
    {
        MidiDeckFixture::SetUp();
        setDepthClockMs(kNowMs);
        SnapshotStore::instance().clear();
        EngineBar bar{};
        bar.time = kNowMs / 1000;
        bar.open = bar.high = bar.low = bar.close = 5825.0;
        engine().ingestBars(fnv1a64(kEs), {bar});
    }

    void TearDown() override
    {
        ToastManager::instance().setRecorder({});
        shell.reset();
        acceptor.reset();
        dir.reset();
        SnapshotStore::instance().clear();
        engine().ingestBars(fnv1a64(kEs), {});
        setDepthClockMs(0);
        MidiDeckFixture::TearDown();
    }

    // The bars registry is process-wide; the engine outlives every shell made on it.
    static EngineHandle& engine()
    {
        static EngineHandle handle;
        return handle;
    }

    // A new shell over empty settings and books, shown and active, its trade bus in place.
    void freshShell()
    {
        shell.reset();
        acceptor.reset();
        ladder = nullptr;
        testing_support::forgetSavedPaperBooks();
        testing_support::forgetStoredBrokerOrders();
        QFile::remove(AutoDuza::statePath());
        // A live position of the last case would come back with the next shell.
        QFile::remove(defaultLiveFillBookPath());
        TradeStore::instance().clearTradesForTests();
        // The last shell's switches (the duza's arming among them) land before the clear, not after it.
        waitForSettingsBehind();
        testing_support::TestSettings().clear();
        shell = std::make_unique<MainShellWindow>(&engine(), nullptr, nullptr, true);
        tradeBus = new TradeBus(60, 1024, shell.get());
        shell->tradeBus = tradeBus;
        // The shell takes the toast host when it is built: the recorder goes in after it.
        notices.clear();
        ToastManager::instance().setRecorder([this](int, const QString& text) { notices.append(text); });
        shell->symbolBus->setSymbol(kEs);
        shell->resize(1400, 900);
        shell->show();
        shell->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shell.get()));
    }

    // The FIX route up against a scripted acceptor on 127.0.0.1: tickets go to the broker.
    void fixRouteOnline()
    {
        acceptor = std::make_unique<testing::FixAcceptor>();
        ASSERT_TRUE(acceptor->listen());
        // Each session starts its own numbers, as a first logon does.
        dir = std::make_unique<QTemporaryDir>();
        shell->orderState->clOrdNumberFile = dir->filePath(QStringLiteral("clordid_seq.dat"));
        FixSessionConfig config;
        config.port = acceptor->port();
        config.sequenceFile = dir->filePath(QStringLiteral("broker_seq.dat"));
        config.heartBtIntSecs = 30;
        shell->setupFixSession(config, true);
        ASSERT_TRUE(QTest::qWaitFor([this] { return shell->fixOnline; }, 5000));
        // The counter's block asked at logon has landed, as it has long before a trader's first order.
        flushClOrdNumbers(shell.get());
    }

    // A limit buy of 2 ES at 4990 typed into the order ticket.
    void fillTicket()
    {
        shell->createOrderEntryDock();
        OrderEntryWindow* ticket = shell->tradeDockState->orderEntryWindow;
        ticket->symbolBox()->setEditText(kEs);
        ticket->buyButton()->setChecked(true);
        ticket->orderTypeBox()->setCurrentIndex(1);
        ticket->limitBox()->setValue(4990.0);
        ticket->quantityBox()->setValue(2);
    }

    // An ES ladder docked in the workspace with a book, trading 2, armed and laid out.
    void armedLadder()
    {
        ads::CDockWidget* dock = shell->createExtraDomV2Dock(kEs, QString(), false);
        shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
        ladder = qobject_cast<DomV2Window*>(dock->widget());
        ASSERT_NE(ladder, nullptr);
        QCoreApplication::processEvents();
        ladder->ingestDepthBook(kEs, testing_support::ladderBook(5000.0, kTick, 10, 20), false);
        ladder->hotkeyQtyPreset(2);
        ASSERT_EQ(ladder->parts().trading.qty(), 2);
        testing_support::setLadderArmed(*ladder, true);
        ASSERT_TRUE(ladder->isArmed());
        paintLadder();
    }

    // A frame of the ladder as it stands, which lays out its rows and its order badges.
    void paintLadder()
    {
        ladder->rebuildSurface();
        QImage frame(std::max(1, ladder->parts().surface.width), std::max(1, ladder->parts().surface.height),
                     QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&frame);
        ladder->renderScene(painter);
    }

    // The trader drags the ladder's only order badge to the row of `price` and lets go.
    void dragLadderBadge(double price)
    {
        paintLadder();
        ASSERT_EQ(ladder->parts().orderDrag.markers().size(), 1u);
        const QPointF start = ladder->parts().orderDrag.markers().front().rect.center();
        const QPointF end(start.x(), bidCell(price).y());
        mouseEvent(*ladder, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        mouseEvent(*ladder, QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
        mouseEvent(*ladder, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
    }

    // A paper long of 1 ES filled at 5000 and a bit, with its bracket's protective stop 8 ticks below.
    void holdLongWithStop()
    {
        PaperZorevavEngine* book = shell->ensurePaperEngine();
        testing_support::givePaperLast(*book, kEs, 5000.0);
        book->placeOrder(kEs, true, 1, 0.0, true, 0, 8, kTick, 0);
        // The ladder hears of the bracket once the book's file holds it.
        testing_support::landPaperBook(book);
        ASSERT_EQ(book->ordersFor(kEs).size(), 1);
        stopId = book->ordersFor(kEs).first().id;
        // 8 ticks under the fill, which the book's model takes a little over 5000.
        ASSERT_GT(stopPrice(), 4997.0);
        ASSERT_LT(stopPrice(), 4999.0);
    }

    // A long of 1 with a protective stop off its tick's grid, at 4998.05.
    void holdLongWithOffGridStop()
    {
        PaperZorevavEngine* book = shell->ensurePaperEngine();
        testing_support::givePaperLast(*book, kEs, 5000.0);
        book->placeOrder(kEs, true, 1, 0.0, true, 0, 0, kTick, 0);
        stopId = book->placeTicketOrder(kEs, false, 1, 4998.05, false, true, 0.0, 0.0, kTick);
        testing_support::landPaperBook(book);
        ASSERT_EQ(book->positionFor(kEs).qty, 1);
        ASSERT_DOUBLE_EQ(stopPrice(), 4998.05);
    }

    // The Orders panel's Modify prompt answers this price.
    void answerModifyWith(double price)
    {
        shell->orderState->askModifyPrice = [price](const QString&, double) { return std::optional<double>(price); };
    }

    // The broker's execution report for the order of `clOrdId` has been handled.
    void brokerReports(const QByteArray& clOrdId, char execType, char ordStatus, double cumQty, double avgPx,
                       double lastQty, double lastPx)
    {
        acceptor->sendExecutionReport(clOrdId, execType, ordStatus, cumQty, avgPx, lastQty, lastPx);
        const QString id = QString::fromUtf8(clOrdId);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const OrderRow* row = orderRegistry(shell.get()).find(id);
            return !row || row->status != OrdersModel::PendingNew;
        }, 5000)) << clOrdId.constData();
    }

    // On the FIX route: a live long of 2 ES the broker filled at 5000, and its protective
    // sell stop-limit of 2 (stop 4980, limit 4979) working at the broker.
    void holdLiveLongWithBrokerStop()
    {
        fixRouteOnline();
        ASSERT_FALSE(HasFatalFailure());
        shell->createOrdersDock();
        ASSERT_TRUE(shell->routeTicketToBroker(kEs, QStringLiteral("BUY"), 2, 5000.0, 0.0, QStringLiteral("LIMIT"),
                                               QStringLiteral("DAY"), 0.0, 0.0));
        ASSERT_TRUE(acceptor->waitFor("D", 1));
        brokerReports(acceptor->last("D")->value(11), 'F', '2', 2, 5000, 2, 5000);
        settleLiveFills(shell.get());
        ASSERT_EQ(shell->netPositionQty(kEs), 2);
        ASSERT_TRUE(shell->routeTicketToBroker(kEs, QStringLiteral("SELL"), 2, 4979.0, 4980.0,
                                               QStringLiteral("STOP_LIMIT"), QStringLiteral("DAY"), 0.0, 0.0));
        ASSERT_TRUE(acceptor->waitFor("D", 2));
        brokerStopId = QString::fromUtf8(acceptor->last("D")->value(11));
        brokerReports(brokerStopId.toUtf8(), '0', '0', 0, 0, 0, 0);
        ASSERT_EQ(orderRegistry(shell.get()).find(brokerStopId)->status, OrdersModel::Working);
    }

    // The middle of the ladder row of `price` in its bid column.
    QPointF bidCell(double price) const
    {
        const int row = ladder->parts().grid.rowForPrice(price);
        EXPECT_GE(row, 0) << price;
        return {ladder->parts().targets.bidColumn.center().x(),
                ladder->parts().grid.rowsTop() + (row + 0.5) * ladder->parts().grid.rowHeight()};
    }

    void focusLadder()
    {
        ladder->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == ladder; }));
    }

    // What the paper books hold: working orders and open contracts, futures and options.
    int bookActivity() const
    {
        int total = 0;
        const PaperZorevavEngine* books[] = {shell->paperEngine.data(), shell->orderState->optionsPaperEngine.data()};
        for (const PaperZorevavEngine* book : books) {
            if (!book)
                continue;
            for (const QString& symbol : book->activeSymbols())
                total += int(book->ordersFor(symbol).size()) + std::abs(book->positionFor(symbol).qty);
        }
        return total;
    }

    // Toasts, the ladder's refusal banner and arm chip, and the trail's refused move, as the
    // trader sees them.
    QStringList seen() const
    {
        QStringList all = notices;
        if (ladder && !ladder->parts().trading.bannerText(depthClockMs()).isEmpty())
            all.append(ladder->parts().trading.bannerText(depthClockMs()));
        if (ladder && ladder->parts().trading.riskLockout())
            all.append(QString::fromLatin1(kLockedChip));
        const TrailStopWindow* trail = shell->tradeDockState->trailStopWindow;
        if (trail && !trail->lastModifyResult().ok && !trail->lastModifyResult().reason.isEmpty())
            all.append(trail->lastModifyResult().reason);
        return all;
    }

    void applyGate(Gate gate)
    {
        switch (gate) {
        case Gate::None:
            break;
        case Gate::Lockout:
            // The day's loss passes the default limit of 500.
            shell->checkDailyLossLimit(-600.0, 0.0);
            ASSERT_TRUE(shell->riskLocked);
            break;
        case Gate::MaxOrderSize:
            testing_support::TestSettings().setValue(QStringLiteral("risk/max_order_qty"), 1);
            break;
        case Gate::MaxPosition:
            testing_support::TestSettings().setValue(QStringLiteral("risk/max_position_qty"), 1);
            break;
        }
    }

    double stopPrice() const;
    // The table: every road an order takes, in the order the trader meets them.
    std::vector<Road> roads();

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<testing::FixAcceptor> acceptor;
    std::unique_ptr<MainShellWindow> shell;
    TradeBus* tradeBus = nullptr;
    DomV2Window* ladder = nullptr;
    QStringList notices;
    quint64 stopId = 0;
    QString brokerStopId;
};

// The price of the paper protective stop the moves move; 0 when gone.
double OrderRoadGatesTest::stopPrice() const
{
    for (const PaperOrder& order : shell->paperEngine->ordersFor(kEs)) {
        if (order.id == stopId)
            return order.price;
    }
    return 0.0;
}

std::vector<Road> OrderRoadGatesTest::roads()
{
    const auto none = [](OrderRoadGatesTest&) {};
    const auto ladderOnly = [](OrderRoadGatesTest& t) { t.armedLadder(); };
    const auto books = [](OrderRoadGatesTest& t) { return t.bookActivity(); };
    const auto stop = [](OrderRoadGatesTest& t) { return t.stopPrice(); };
    const char* lockedLadder = "DAILY LOSS LIMIT HIT";
    const auto placeTicket = [](OrderRoadGatesTest& t) {
        t.shell->tradeDockState->orderEntryWindow->placeButton()->click();
    };
    return {
        {"order ticket", [](OrderRoadGatesTest& t) { t.fillTicket(); }, placeTicket, books, 1, kLockedToast},
        {"order ticket on the FIX route",
         [](OrderRoadGatesTest& t) {
             t.fixRouteOnline();
             t.fillTicket();
         },
         placeTicket,
         // Sent is registered at once; the paper book must stay out of it too.
         [](OrderRoadGatesTest& t) { return orderRegistry(t.shell.get()).count() + t.bookActivity(); }, 1,
         kLockedToast},
        {"ladder click", ladderOnly,
         [](OrderRoadGatesTest& t) {
             mouseClick(*t.ladder, t.bidCell(4999.50));
         },
         books, 1, lockedLadder},
        {"ladder stop", ladderOnly,
         [](OrderRoadGatesTest& t) {
             rightClick(*t.ladder, t.bidCell(5001.00));
         },
         // A locked ladder is disarmed: the right click opens its menu under the LOCKED chip.
         books, 1, kLockedChip},
        {"ladder market button", ladderOnly,
         [](OrderRoadGatesTest& t) {
             for (QPushButton* button : t.ladder->findChildren<QPushButton*>()) {
                 if (button->text() == QLatin1String("BUY"))
                     button->click();
             }
         },
         books, 1, lockedLadder},
        {"chart order", [](OrderRoadGatesTest& t) {
             t.armedLadder();
             t.shell->onAddChartCanvasV3Panel();
         },
         [](OrderRoadGatesTest& t) {
             // What the chart's "Buy limit @" entry sends.
             emit t.shell->chartCanvas->chartOrderRequested(kEs, true, 4990.0, false);
         },
         books, 1, "Chart — ARM the ladder for ES"},
        {"command line", none,
         [](OrderRoadGatesTest& t) {
             QLineEdit* bar = t.shell->stripState->mnemonicBar;
             bar->setText(QStringLiteral("BUY 2 ES"));
             QTest::keyClick(bar, Qt::Key_Return);
         },
         books, 1, kLockedToast},
        {"hotkey", [](OrderRoadGatesTest& t) {
             t.armedLadder();
             wireCommandsAndDeck(t.shell.get());
         },
         [](OrderRoadGatesTest& t) {
             t.focusLadder();
             QTest::keyClick(t.ladder, Qt::Key_B, Qt::ShiftModifier);
         },
         books, 1, lockedLadder},
        {"strategy legs", [](OrderRoadGatesTest& t) {
             ASSERT_TRUE(SnapshotStore::instance().ingestOptionsChain(QStringLiteral("SPY"), spyChain()));
             t.shell->onAddStrategyBuilderPanel();
             StrategyBuilderWindow* builder = t.shell->panelState->strategyBuilderWindow;
             ASSERT_NE(builder, nullptr);
             builder->findChild<QSpinBox*>(QStringLiteral("strategyContracts"))->setValue(2);
             ASSERT_TRUE(builder->findChild<QPushButton*>(QStringLiteral("strategySubmit"))->isEnabled());
         },
         [](OrderRoadGatesTest& t) {
             t.shell->panelState->strategyBuilderWindow->findChild<QPushButton*>(
                 QStringLiteral("strategySubmit"))->click();
         },
         books, 2, kLockedToast},
        {"automated duza", [](OrderRoadGatesTest& t) {
             testing_support::TestSettings().setValue(QLatin1String(kAutoDuzaRulesSetting), QStringLiteral("{\"qty\":2}"));
             t.shell->gammaState->gexLevelCache.insert(
                 kEs, {DorizarGexLevel{4900.0, QStringLiteral("PW"), DorizarGexLevel::PutWall}});
             t.shell->onAddAutoDuzaPanel();
             auto* arm = t.shell->autoDuzaState->autoDuzaWindow->findChild<QPushButton*>(
                 QStringLiteral("auto-duza-arm"));
             ASSERT_NE(arm, nullptr);
             arm->click();
             ASSERT_TRUE(t.shell->autoDuzaState->autoDuza->isArmed());
         },
         [](OrderRoadGatesTest& t) {
             t.shell->autoDuzaState->autoDuza->onClockTick();
             emit t.tradeBus->tradesReceived({TradeTick{QStringLiteral("ESZ6"), 4950.0, 1, true, 0}});
             testing_support::deliverQueuedCalls();
         },
         books, 1, kLockedToast},
        {"trail panel", [](OrderRoadGatesTest& t) {
             t.shell->onAddTrailStopPanel();
             t.holdLongWithStop();
         },
         [](OrderRoadGatesTest& t) {
             // A move away from the market: the one a trail could add risk with.
             emit t.shell->tradeDockState->trailStopWindow->modifyOrderRequested(t.stopId, t.stopPrice() - 1.0);
         },
         stop, 1, "risk lockout - the terminal is not sending orders", false},
        {"ladder drag of the stop away from the market",
         [](OrderRoadGatesTest& t) {
             t.armedLadder();
             t.holdLongWithStop();
         },
         [](OrderRoadGatesTest& t) { t.dragLadderBadge(4997.0); }, stop, 1, "RISK LOCKED — Ladder move refused",
         false},
        {"ladder drag of the stop toward the market",
         [](OrderRoadGatesTest& t) {
             t.armedLadder();
             t.holdLongWithStop();
         },
         [](OrderRoadGatesTest& t) { t.dragLadderBadge(4999.0); }, stop, 1, "RISK LOCKED — Ladder move refused",
         false, false},
        {"chart drag of the stop away from the market",
         [](OrderRoadGatesTest& t) {
             t.shell->onAddChartCanvasV3Panel();
             t.holdLongWithStop();
         },
         [](OrderRoadGatesTest& t) {
             // What the chart sends when the trader lets go of the dragged order line.
             emit t.shell->chartCanvas->modifyOrderRequested(t.stopId, 4997.0);
         },
         stop, 1, "RISK LOCKED — Chart move refused", false},
        {"chart drag of an off-grid stop up, which its tick snaps down",
         [](OrderRoadGatesTest& t) {
             t.shell->onAddChartCanvasV3Panel();
             t.holdLongWithOffGridStop();
         },
         // 4998.10 looks tighter than 4998.05; the book applies 4998.00.
         [](OrderRoadGatesTest& t) { emit t.shell->chartCanvas->modifyOrderRequested(t.stopId, 4998.1); }, stop, 1,
         "RISK LOCKED — Chart move refused", false},
        {"Modify of the paper stop away from the market",
         [](OrderRoadGatesTest& t) {
             t.shell->createOrdersDock();
             t.holdLongWithStop();
             t.answerModifyWith(4997.0);
         },
         [](OrderRoadGatesTest& t) {
             emit t.shell->tradeDockState->ordersWindow->modifyRequested(paperOrderRowId(t.stopId));
         },
         stop, 1, "RISK LOCKED — Modify of PAPER-", false},
        {"Modify of the broker stop on the FIX route",
         [](OrderRoadGatesTest& t) {
             t.holdLiveLongWithBrokerStop();
             // Its limit 9 points further below: a fill that far under the stop.
             t.answerModifyWith(4970.0);
         },
         [](OrderRoadGatesTest& t) {
             emit t.shell->tradeDockState->ordersWindow->modifyRequested(t.brokerStopId);
             // The replace is on the wire once the session answered what the broker asks next.
             t.acceptor->sendTestRequest("after-modify");
             ASSERT_TRUE(QTest::qWaitFor([&t] {
                 const auto beat = t.acceptor->last("0");
                 return beat && beat->value(112) == "after-modify";
             }, 5000));
         },
         [](OrderRoadGatesTest& t) { return double(t.acceptor->count("G")); }, 1, "RISK LOCKED — Modify of veltrane-",
         false},
        {"MIDI pad", [](OrderRoadGatesTest& t) {
             t.armedLadder();
             wireCommandsAndDeck(t.shell.get());
             ASSERT_TRUE(deck()->bindDeadMan(note(0, 1)));
             ASSERT_TRUE(deck()->bind(note(0, 36), QStringLiteral("trade.dom.buyMarket")));
         },
         [](OrderRoadGatesTest& t) {
             t.focusLadder();
             deck()->enqueueEvent(0x90, 1, 100);
             deck()->enqueueEvent(0x90, 36, 100);
             deck()->enqueueEvent(0x80, 36, 0);
             deck()->enqueueEvent(0x80, 1, 0);
             deck()->drainNow();
         },
         books, 1, "Deck — ✗ trade.dom.buyMarket"},
    };
}

TEST_F(OrderRoadGatesTest, EveryRoadPassesTheLockoutAndEachCap)
{
    for (const Road& road : roads()) {
        for (const Gate gate : {Gate::None, Gate::Lockout, Gate::MaxOrderSize, Gate::MaxPosition}) {
            SCOPED_TRACE(std::string(road.name) + " / " + gateName(gate));
            freshShell();
            road.prepare(*this);
            ASSERT_FALSE(HasFatalFailure());
            applyGate(gate);
            notices.clear();
            const double before = road.landed(*this);

            road.send(*this);

            const bool refuses = gate == Gate::Lockout ? road.lockoutRefuses : gate != Gate::None && road.capped;
            EXPECT_EQ(road.landed(*this) == before, refuses)
                << (refuses ? "the refused order reached the book" : "the order never reached the book");
            const QStringList told = seen();
            const QString notice = QString::fromUtf8(gateNotice(gate, road));
            const qsizetype times = std::count_if(told.begin(), told.end(),
                                                  [&notice](const QString& text) { return text.contains(notice); });
            EXPECT_EQ(times, refuses ? road.orders : 0) << told.join(QStringLiteral(" | ")).toStdString();
            // A move the lockout lets through is no entry: nothing else refuses it either.
            if (!road.lockoutRefuses) {
                EXPECT_FALSE(told.join(QLatin1Char(' ')).contains(QStringLiteral("RISK")))
                    << told.join(QStringLiteral(" | ")).toStdString();
            }
        }
    }
}

} // namespace
} // namespace veltrane

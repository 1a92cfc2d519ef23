/*
 * Drives the order actions of a real shell window and checks what they leave in the order
 * registry, the paper books, the status line, the toasts and on the wire. The fixture records
 * toasts and answers the modify prompt from a script; a test that needs a broker calls goOnline,
 * which logs on to a local FIX acceptor that keeps the frames it gets. Broker routes are then
 * judged by those frames and paper routes by the positions and orders of the paper engines.
 * Table-driven tests that change the shell's state rebuild it with freshShell, so that no order,
 * position or setting carries over between cases.
 */
#include "shell/MainShellWindow.h"

#include "audio/SoundEngine.h"
#include "fix/FixSession.h"
#include "fix/FixSessionConfig.h"
#include "fix/FixWire.h"
#include "marketdata/DepthBook.h"
#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/SnapshotStore.h"
#include "paper/PaperZorevavEngine.h"
#include "RecordedSession.h"
#include "shell/OrderRegistry.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellTradeDockState.h"
#include "shell/ShellOrderHelpers.h"
#include "ui/ToastManager.h"
#include "zorevav/OrdersModel.h"
#include "zorevav/OrdersWindow.h"

#include "ShellTestSupport.h"
#include "OwnLoopProbe.h"

#include <QApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

using testing_support::kPaperClockMs;

// A FIX acceptor that answers the Logon and keeps every frame it is sent.
class LogonAnsweringAcceptor : public QObject {
public:
    LogonAnsweringAcceptor()
    {
        // Port 0 lets the system pick a free port, which port() reads back for the session's
        // config, so parallel runs don't collide.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            socket_ = server_.nextPendingConnection();
            connect(socket_, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        });
    }

    quint16 port() const { return server_.serverPort(); }
    // Complete frames in order of arrival, the Logon included; tests pick theirs out with ofType.
    QList<FixFields> received;

    // Filters by tag 35, the FIX message type: "A" is a Logon, "D" a new order, "F" a cancel
    // request and "G" a replace request.
    QList<FixFields> ofType(const char* msgType) const
    {
        QList<FixFields> found;
        for (const FixFields& fields : received) {
            if (fields.value(35) == msgType)
                found.append(fields);
        }
        return found;
    }

private:
    // TCP keeps no message borders: one read may bring half a frame or several. The bytes are
    // gathered in buffer_, and complete frames are cut from its front until none is left.
    void onReadyRead()
    {
        buffer_ += socket_->readAll();
        for (;;) {
            // The checksum, tag 10, is the last field of a FIX frame, so the delimiter after it
            // ends the frame. Searching with the leading 0x01 keeps a tag such as 110= from
            // matching. The literal is split because "\x0110" would be read as one longer hex
            // escape.
            const qsizetype checksum = buffer_.indexOf("\x01" "10=");
            const qsizetype end = checksum < 0 ? -1 : buffer_.indexOf('\x01', checksum + 1);
            // An unfinished frame stays in the buffer, and the next readyRead completes it.
            if (end < 0)
                return;
            const QByteArray frame = buffer_.left(end + 1);
            buffer_.remove(0, end + 1);
            received.append(parseFixFields(frame));
            if (received.last().value(35) == "A")
                answerLogon();
        }
    }

    void answerLogon()
    {
        // Sender and target are given from the broker's side. The sequence number is raised before
        // use, so the first Logon reply carries 1; 98=0 means no encryption and 108=30 a heartbeat
        // interval of 30 seconds.
        socket_->write(buildFixFrame("A", {{49, "BROKER"},
                                           {56, "VELTRANE"},
                                           {34, QByteArray::number(++outSeq_)},
                                           {52, fixSendingTime()},
                                           {98, "0"},
                                           {108, "30"}}));
    }

    QTcpServer server_;
    QTcpSocket* socket_ = nullptr;
    QByteArray buffer_;
    int outSeq_ = 0;
};

// Builds a limit order of 2 at 5000.0, figures the tests below rely on: the modify prompt must
// start at 5000, and a fill of 2 completes the order. Side 0 is a buy, 1 a sell and 2 a short
// sale.
OrderRow brokerRow(const char* id, const char* symbol, uint8_t side, uint8_t status = OrdersModel::Working)
{
    OrderRow row;
    row.orderId = QString::fromLatin1(id);
    row.symbol = QString::fromLatin1(symbol);
    row.side = side;
    row.status = status;
    row.orderType = 1;
    row.quantity = 2;
    row.limitPrice = 5000.0;
    return row;
}

class OrderActionsTest : public testing_support::SkippedStartupShellFixture {
protected:
    // The base SetUp comes first because prepareShell works on the shell. The snapshot store is a
    // singleton, so orders ingested by an earlier test would still be in it without the clear.
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        SnapshotStore::instance().clear();
        // A paper last price stays fresh for the whole test.
        setDepthClockMs(kPaperClockMs);
        prepareShell();
    }

    void TearDown() override
    {
        setDepthClockMs(0);
        // The recorder captures this fixture while ToastManager outlives it. It is taken out
        // before the base TearDown, so a toast raised on the way down can't reach a fixture that
        // is going away.
        ToastManager::instance().setRecorder({});
        SnapshotStore::instance().clear();
        SkippedStartupShellFixture::TearDown();
    }

    // Runs once for each shell a test uses, because the price hook and the order-number block
    // belong to the shell. Sounds and toasts are cleared too, so a case sees only its own.
    void prepareShell()
    {
        SoundEngine::instance().clearRaisedEvents();
        toasts.clear();
        ToastManager::instance().setRecorder([this](int, const QString& text) { toasts.append(text); });
        // Stands in for the price dialog: it counts the prompt, keeps the price it would have
        // opened with and returns the scripted answer. std::nullopt plays a trader who cancels. A
        // test that wants the real dialog empties the hook.
        shell->orderState->askModifyPrice = [this](const QString&, double start) -> std::optional<double> {
            ++prompts;
            promptStart = start;
            return answer;
        };
        // The counter's first block is stored ahead, as a session's logon has it stored.
        reserveClOrdNumbers(shell.get());
        flushClOrdNumbers(shell.get());
    }

    // Gives a table case a clean start. The old shell is destroyed first, so anything it saves on
    // its way out is wiped along with the rest before the new one is built. The prompt counter,
    // the scripted answer, the acceptor and the snapshot store are not reset here.
    void freshShell()
    {
        shell.reset();
        testing_support::forgetSavedPaperBooks();
        testing_support::forgetStoredBrokerOrders();
        testing_support::TestSettings().clear();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        prepareShell();
    }

    FixSessionConfig sessionConfig(quint16 port) const
    {
        FixSessionConfig config;
        config.port = port;
        // The sequence file lives in the fixture's temporary directory, so its numbers never reach
        // another test; shells built within one test share it.
        config.sequenceFile = seqDir_.filePath(QStringLiteral("broker_seq.dat"));
        config.orderAckTimeoutSecs = 0;
        return config;
    }

    // Call it after the shell is built and before the orders it should carry. A new acceptor
    // replaces the one of an earlier case, so its list of received frames starts empty.
    void goOnline()
    {
        acceptor = std::make_unique<LogonAnsweringAcceptor>();
        shell->setupFixSession(sessionConfig(acceptor->port()), true);
        // The wait runs the event loop, which the acceptor needs to take the connection and answer
        // the Logon.
        ASSERT_TRUE(QTest::qWaitFor([this] { return shell->fixSession->state() == FixSession::Online; }, 5000));
        ASSERT_TRUE(shell->liveBrokerOnline());
        // The counter's block asked at logon has landed, as it has long before a trader's first order.
        flushClOrdNumbers(shell.get());
    }

    // Cancels and modifies the acceptor has been sent, read as their OrigClOrdIDs.
    QStringList requestsFor(const char* msgType, int expected)
    {
        // A shortfall shows in the caller's comparison of the ids.
        (void)QTest::qWaitFor([&] { return acceptor->ofType(msgType).size() >= expected; }, 3000);
        // With an expected count of 0 the wait ends at once, and the list holds whatever has
        // arrived so far.
        QStringList ids;
        // Tag 41 names the order a cancel or replace refers to. The ids keep their order of
        // arrival, which the lockout test compares as well.
        for (const FixFields& fields : acceptor->ofType(msgType))
            ids.append(QString::fromUtf8(fields.value(41)));
        return ids;
    }

    QString statusLine() const { return shell->statusBar()->currentMessage(); }
    // 0xff stands for an order the registry doesn't hold, so a missing row fails the comparison
    // instead of dereferencing null.
    uint8_t registryStatus(const char* id) const
    {
        const OrderRow* row = orderRegistry(shell.get()).find(QString::fromLatin1(id));
        return row ? row->status : 0xff;
    }

    // A paper position made as a trader makes one, and a fresh last price, so that later
    // market orders fill at once.
    static void holdPaper(PaperZorevavEngine* book, const char* symbol, int qty, double last = 5000.0)
    {
        // The quantity is signed, negative for a short. Zero makes no position and only sets the
        // last price, which is enough for a later market order to fill.
        const QString key = QString::fromLatin1(symbol);
        if (qty == 0)
            testing_support::givePaperLast(*book, key, last);
        else
            testing_support::holdPaperPosition(*book, key, qty, last);
    }

    QStringList toasts;
    int prompts = 0;
    double promptStart = 0.0;
    // Ten points above the limit that brokerRow sets, so a modified price can't be mistaken for
    // the old one.
    std::optional<double> answer = 5010.0;
    std::unique_ptr<LogonAnsweringAcceptor> acceptor;
    QTemporaryDir seqDir_;
};

// -- modify and cancel of broker rows --

TEST_F(OrderActionsTest, UnknownOrderIsNotFoundAndOpensNoPrompt)
{
    // The empty panel is there so that the lookup fails with both places an order can live, the
    // registry and the panel, at hand. The window is owned by the shell as its parent.
    shell->tradeDockState->ordersWindow = new OrdersWindow(shell.get());

    EXPECT_FALSE(shell->onOrderCancelRequested(QStringLiteral("veltrane-000042")));
    EXPECT_EQ(statusLine(), QStringLiteral("Cancel requested for veltrane-000042 — order not found"));

    shell->onOrderModifyRequested(QStringLiteral("veltrane-000042"));
    EXPECT_EQ(statusLine(), QStringLiteral("Modify requested for veltrane-000042 — order not found"));
    // The order is looked up before the price is asked, so an unknown id never opens the prompt.
    EXPECT_EQ(prompts, 0);
}

// No session has been set up here at all. The row must not turn to pending, since no request has
// left that could ever resolve it.
TEST_F(OrderActionsTest, CancelWithoutSessionIsNotSentAndTheRowKeepsItsStatus)
{
    orderRegistry(shell.get()).append(brokerRow("veltrane-000001", "ES", 0));

    EXPECT_FALSE(shell->onOrderCancelRequested(QStringLiteral("veltrane-000001")));
    EXPECT_EQ(statusLine(), QStringLiteral("Broker session offline — cancel not sent"));
    EXPECT_EQ(registryStatus("veltrane-000001"), OrdersModel::Working);
}

TEST_F(OrderActionsTest, CancelWhileOfflineRaisesTheStillWorkingAlarm)
{
    // Unlike the test above, a session object exists but isn't online, and it is this object that
    // raises the alarm.
    shell->setupFixSession(sessionConfig(1), false);
    // A spy records only what is emitted after it is attached, so it has to exist before the
    // cancel.
    QSignalSpy alarms(shell->fixSession.data(), &FixSession::sessionAlarm);
    orderRegistry(shell.get()).append(brokerRow("veltrane-000001", "ES", 0));

    EXPECT_FALSE(shell->onOrderCancelRequested(QStringLiteral("veltrane-000001")));
    ASSERT_EQ(alarms.size(), 1);
    // The signal's first argument is the kind of alarm, the second the text for the trader.
    EXPECT_EQ(alarms.at(0).at(0).value<FixSession::Alarm>(), FixSession::CancelRefusedOrderStillLive);
    EXPECT_TRUE(alarms.at(0).at(1).value<TraderText>().english().contains(QStringLiteral("YOUR ORDER IS STILL WORKING AT THE BROKER")));
    EXPECT_EQ(statusLine(), QStringLiteral("Broker session offline — cancel not sent"));
    EXPECT_EQ(registryStatus("veltrane-000001"), OrdersModel::Working);
}

// The alarm's box opens and the session's turn goes on: the loop runs nothing inside it.
TEST_F(OrderActionsTest, TheStillWorkingAlarmOpensItsBoxWithoutHoldingTheLoop)
{
    shell->show();
    shell->setupFixSession(sessionConfig(1), false);
    orderRegistry(shell.get()).append(brokerRow("veltrane-000001", "ES", 0));
    EXPECT_FALSE(shell->onOrderCancelRequested(QStringLiteral("veltrane-000001")));
    // Delivering the posted events lets the box open inside the probe, which reports whether a
    // nested loop was entered while that happened.
    EXPECT_FALSE(testing_support::ranItsOwnLoop([] { QCoreApplication::sendPostedEvents(); }))
        << "the alarm held the loop";
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains(QStringLiteral("YOUR ORDER IS STILL WORKING AT THE BROKER")));
    // Closes the box so that no modal window is left over when the shell is torn down.
    box->accept();
}

TEST_F(OrderActionsTest, SentCancelAndModifyMakeTheRowPendingAndRememberWhatItWas)
{
    goOnline();
    shell->tradeDockState->ordersWindow = new OrdersWindow(shell.get());
    // The panel is tied to the registry before the rows are added, so it gets both of them and
    // their later status changes.
    mirrorOrdersPanel(shell.get(), shell->tradeDockState->ordersWindow);
    orderRegistry(shell.get()).append(brokerRow("veltrane-000001", "ES", 0));
    // A partly filled row shows that the status from before the request is really kept: had
    // Working been assumed, the check further down would fail.
    orderRegistry(shell.get()).append(brokerRow("veltrane-000002", "ES", 1, OrdersModel::Partial));

    shell->onOrderModifyRequested(QStringLiteral("veltrane-000001"));
    EXPECT_EQ(promptStart, 5000.0) << "the prompt starts at the row's limit price";
    EXPECT_EQ(statusLine(), QStringLiteral("Modify requested for veltrane-000001"));
    EXPECT_EQ(registryStatus("veltrane-000001"), OrdersModel::PendingModify);
    ASSERT_TRUE(shell->pendingModifies.contains(QStringLiteral("veltrane-000001")));
    // The asked price is kept beside the row while the request is pending; it is the 5010 scripted
    // as the default answer.
    EXPECT_EQ(shell->pendingModifies.value(QStringLiteral("veltrane-000001")).limitPrice, 5010.0);
    EXPECT_EQ(requestsFor("G", 1), QStringList{QStringLiteral("veltrane-000001")});

    EXPECT_TRUE(shell->onOrderCancelRequested(QStringLiteral("veltrane-000002")));
    EXPECT_EQ(statusLine(), QStringLiteral("Cancel requested for veltrane-000002"));
    EXPECT_EQ(registryStatus("veltrane-000002"), OrdersModel::PendingCancel);
    EXPECT_EQ(orderRegistry(shell.get()).statusBeforePending(QStringLiteral("veltrane-000002")), OrdersModel::Partial);
    EXPECT_EQ(requestsFor("F", 1), QStringList{QStringLiteral("veltrane-000002")});

    // The panel mirrors the registry.
    OrdersModel* model = shell->tradeDockState->ordersWindow->model();
    EXPECT_EQ(model->row(model->rowForOrderId(QStringLiteral("veltrane-000002"))).status, OrdersModel::PendingCancel);
}

TEST_F(OrderActionsTest, ModifyCancelledAtThePromptSendsNothing)
{
    goOnline();
    orderRegistry(shell.get()).append(brokerRow("veltrane-000001", "ES", 0));
    answer = std::nullopt;
    // A cancelled prompt must leave the status line alone, so its text is compared with what
    // goOnline left there and not with a fixed string.
    const QString before = statusLine();

    shell->onOrderModifyRequested(QStringLiteral("veltrane-000001"));
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(statusLine(), before);
    EXPECT_EQ(registryStatus("veltrane-000001"), OrdersModel::Working);
    EXPECT_TRUE(shell->pendingModifies.isEmpty());
}

// The price prompt runs the event loop: what changed the order meanwhile holds after it.
TEST_F(OrderActionsTest, AModifyReadsTheOrderAsItIsOnceItsPromptCloses)
{
    struct Case {
        const char* name;
        bool panelOnly;  // the row starts in the panel only, as the backend's orders built it
        std::function<void(MainShellWindow&)> meanwhile;
        // A value of -1 means that no row is left, because an order that fills leaves the
        // registry.
        double filled;  // what the registry's row holds after the modify
        bool sent;
        const char* status;
    };
    const OrderRow order = brokerRow("B-3", "ES", 0);
    const std::vector<Case> cases = {
        {"a part fill lands", false,
         [](MainShellWindow& s) { orderRegistry(&s).updateOrder(QStringLiteral("B-3"), OrdersModel::Partial, 1, 4999.75); },
         1, true, "Modify requested for B-3"},
        {"the panel's row joins the registry", true,
         [order](MainShellWindow& s) { orderRegistry(&s).append(order); }, 0, true, "Modify requested for B-3"},
        {"the order fills", false,
         [](MainShellWindow& s) { orderRegistry(&s).updateOrder(QStringLiteral("B-3"), OrdersModel::Filled, 2, 5000); },
         -1, false, "Modify requested for B-3 — order not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshShell();
        goOnline();
        if (c.panelOnly) {
            shell->tradeDockState->ordersWindow = new OrdersWindow(shell.get());
            // The order is put in the panel and in the snapshot store but not in the registry, so
            // the modify has to start from the panel's row.
            shell->tradeDockState->ordersWindow->model()->appendOrder(order);
            ASSERT_TRUE(SnapshotStore::instance().ingestOrders(R"({"orders":[{"id":"B-3","status":"WORKING"}]})"));
        } else {
            orderRegistry(shell.get()).append(order);
        }
        // Runs the case's change at the point where the dialog would be open and then answers with
        // a price. A modify that kept a copy of the row from before the prompt would write back a
        // fill of 0 in the first case.
        shell->orderState->askModifyPrice = [&](const QString&, double) -> std::optional<double> {
            c.meanwhile(*shell);
            return 5010.0;
        };

        shell->onOrderModifyRequested(QStringLiteral("B-3"));
        EXPECT_EQ(statusLine().toStdString(), c.status);
        int rows = 0;
        // Rows are counted to catch a duplicate: when the panel's order joins the registry during
        // the prompt, adding it again after the answer would give two.
        for (const OrderRow& row : orderRegistry(shell.get()).rows()) {
            if (row.orderId != QLatin1String("B-3"))
                continue;
            ++rows;
            EXPECT_EQ(row.filled, c.filled) << "what filled during the prompt stays filled";
            EXPECT_EQ(row.status, OrdersModel::PendingModify);
        }
        EXPECT_EQ(rows, c.filled < 0 ? 0 : 1);
        EXPECT_EQ(shell->pendingModifies.contains(QStringLiteral("B-3")), c.sent);
        EXPECT_EQ(requestsFor("G", c.sent ? 1 : 0).size(), c.sent ? 1 : 0);
        // freshShell leaves the snapshot store as it is, so the panel-only case's order would
        // otherwise be seen by the next one.
        SnapshotStore::instance().clear();
    }
}

// Modify Order asks for its price without a nested loop: the window goes on while the
// trader types, and the typed price goes out once OK is pressed.
TEST_F(OrderActionsTest, TheModifyPriceIsAskedWithoutHoldingTheLoop)
{
    shell->show();
    goOnline();
    orderRegistry(shell.get()).append(brokerRow("veltrane-000001", "ES", 0));
    // With the hook empty the shell opens its real dialog.
    shell->orderState->askModifyPrice = {};
    EXPECT_FALSE(testing_support::ranItsOwnLoop([this] { shell->onOrderModifyRequested(QStringLiteral("veltrane-000001")); }))
        << "the price prompt held the loop";
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto* price = dialog->findChild<QDoubleSpinBox*>();
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->value(), 5000.0) << "it starts at the row's limit";
    EXPECT_TRUE(shell->pendingModifies.isEmpty()) << "nothing goes before the answer";

    price->setValue(5004.0);
    // Accepting the dialog sends the replace right away, which is why the pending entry is checked
    // without a wait.
    dialog->accept();
    ASSERT_TRUE(shell->pendingModifies.contains(QStringLiteral("veltrane-000001")));
    EXPECT_EQ(shell->pendingModifies.value(QStringLiteral("veltrane-000001")).limitPrice, 5004.0);
    EXPECT_EQ(requestsFor("G", 1), QStringList{QStringLiteral("veltrane-000001")});
}

// OK on an unchanged prompt sends the order's own price back, whatever its instrument's tick.
TEST_F(OrderActionsTest, AnUnchangedModifyPromptKeepsThePriceOnEveryInstrument)
{
    // Prices whose ticks need different displays. The bond price 110.515625 is 110 and 16.5
    // thirty-seconds, since 0.515625 × 32 = 16.5, shown as 110'16+. The yen price needs seven
    // decimals; with two it would turn into 0.01.
    const struct {
        const char* name;
        const char* symbol;
        double price;
        const char* shown;
    } cases[] = {
        {"index future", "ES", 7500.25, "7500.25"},
        {"bond future in 32nds", "ZN", 110.515625, "110'16+"},
        {"euro future", "6E", 1.08525, "1.08525"},
        {"yen future", "6J", 0.0066655, "0.0066655"},
        {"crude", "CL", 71.43, "71.43"},
        {"bitcoin perpetual", "BTC-PERP", 64847.5, "64847.50"},
        {"option", "ES_CALL_7450", 12.35, "12.35"},
    };
    // Gives the perpetual a known tick of 0.5. The catalogue is a singleton, so the record is
    // dropped again after the loop.
    InstrumentCatalogue::instance().noteMasterRecord(QStringLiteral("BTC-PERP"), 0.5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshShell();
        shell->show();
        goOnline();
        OrderRow row = brokerRow("B-9", c.symbol, 0);
        row.limitPrice = c.price;
        orderRegistry(shell.get()).append(row);
        shell->orderState->askModifyPrice = {};
        shell->onOrderModifyRequested(QStringLiteral("B-9"));
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* price = dialog->findChild<QDoubleSpinBox*>();
        ASSERT_NE(price, nullptr);
        EXPECT_EQ(price->text().toStdString(), c.shown);
        // Makes the spin box read its value back from the shown text, as it does when editing
        // ends. A display that rounded the price would change it here.
        price->interpretText();
        dialog->accept();
        ASSERT_TRUE(shell->pendingModifies.contains(QStringLiteral("B-9")));
        // Compared exactly, without a tolerance: the price has to survive formatting and parsing
        // as the same double.
        EXPECT_EQ(shell->pendingModifies.value(QStringLiteral("B-9")).limitPrice, c.price);
        ASSERT_EQ(requestsFor("G", 1).size(), 1);
        // Tag 44 is the price field of the replace request.
        EXPECT_EQ(acceptor->ofType("G").front().value(44).toDouble(), c.price) << "the replace carries it";
    }
    InstrumentCatalogue::instance().forget();
}

// A price typed between two ticks goes to the broker on the nearest one.
TEST_F(OrderActionsTest, ABrokerReplaceGoesOutOnTheTick)
{
    goOnline();
    OrderRow row = brokerRow("B-10", "6E", 0);
    row.limitPrice = 1.08525;
    orderRegistry(shell.get()).append(row);
    // On a 0.00005 grid this lies between 1.08525 and 1.08530 and is nearer the lower one,
    // 0.000021 away against 0.000029. The result equals the row's present limit, yet the replace
    // still goes out.
    answer = 1.085271;
    shell->onOrderModifyRequested(QStringLiteral("B-10"));
    ASSERT_TRUE(shell->pendingModifies.contains(QStringLiteral("B-10")));
    EXPECT_EQ(shell->pendingModifies.value(QStringLiteral("B-10")).limitPrice, 1.08525);
    ASSERT_EQ(requestsFor("G", 1).size(), 1);
    EXPECT_EQ(acceptor->ofType("G").front().value(44).toDouble(), 1.08525);
}

// Rows that exist only in the panel are judged by the snapshot's state, so these refusals name the
// order's own condition even though no broker session is up.
TEST_F(OrderActionsTest, EngineRefusalsOfPanelRowsShowTheirTexts)
{
    struct Case {
        const char* name;
        const char* snapshotStatus;  // null: the order is missing from the snapshot
        const char* cancelText;
        const char* modifyText;
    };
    const std::vector<Case> cases = {
        {"not in the snapshot", nullptr, "Cancel rejected for B-7 — order not found",
         "Modify rejected for B-7 — order not found"},
        {"already filled", "FILLED", "Cancel rejected for B-7 — order already complete",
         "Modify rejected for B-7 — order already complete"},
    };
    for (const Case& c : cases) {
        freshShell();
        // A second order keeps the snapshot from being empty, so the first case means "missing
        // from a filled snapshot" and not "no snapshot at all".
        const QByteArray other = R"({"id":"B-1","status":"WORKING"})";
        // The leading comma joins this entry to the one before it; a null status adds nothing, and
        // the JSON stays valid.
        const QByteArray mine = c.snapshotStatus ? QByteArray(R"(,{"id":"B-7","status":")") + c.snapshotStatus + "\"}"
                                                 : QByteArray();
        shell->tradeDockState->ordersWindow = new OrdersWindow(shell.get());
        ASSERT_TRUE(SnapshotStore::instance().ingestOrders("{\"orders\":[" + other + mine + "]}")) << c.name;
        // The panel's own row, as the backend's orders body would have built it in full.
        shell->tradeDockState->ordersWindow->model()->setOrders({brokerRow("B-7", "ES", 0)});

        EXPECT_FALSE(shell->onOrderCancelRequested(QStringLiteral("B-7"))) << c.name;
        EXPECT_EQ(statusLine(), QString::fromUtf8(c.cancelText)) << c.name;
        shell->onOrderModifyRequested(QStringLiteral("B-7"));
        EXPECT_EQ(statusLine(), QString::fromUtf8(c.modifyText)) << c.name;
        EXPECT_EQ(shell->tradeDockState->ordersWindow->model()->row(0).status, OrdersModel::Working) << c.name;
    }
}

// The cancel has to move the order into the registry, because that is where a pending status and
// the one before it are kept. Without it a refused cancel would have nothing to restore.
TEST_F(OrderActionsTest, SentCancelOfAPanelOnlyRowBringsItIntoTheRegistry)
{
    goOnline();
    shell->tradeDockState->ordersWindow = new OrdersWindow(shell.get());
    shell->tradeDockState->ordersWindow->model()->appendOrder(brokerRow("B-9", "NQ", 1));

    EXPECT_TRUE(shell->onOrderCancelRequested(QStringLiteral("B-9")));
    EXPECT_EQ(registryStatus("B-9"), OrdersModel::PendingCancel);
    EXPECT_EQ(shell->tradeDockState->ordersWindow->model()->row(0).status, OrdersModel::PendingCancel);
    EXPECT_TRUE(orderRegistry(shell.get()).restoreFromPending(QStringLiteral("B-9")));
    EXPECT_EQ(registryStatus("B-9"), OrdersModel::Working) << "a refused cancel can put the row back";
}

// An order adds risk when it would grow the net position. With +2 held a buy grows it and a sell
// reduces it; with -2 sells and shorts grow it; when flat, either side opens a position. Rows that
// are complete or already being cancelled are passed over.
TEST_F(OrderActionsTest, LockoutCancelsOnlyWorkingBrokerOrdersThatAddRisk)
{
    struct Case {
        const char* name;
        int net;  // signed ES position on the paper book
        std::vector<OrderRow> rows;
        QStringList cancelled;
    };
    const std::vector<Case> cases = {
        {"net long: the buy goes, the sell stays", 2,
         {brokerRow("A", "ES", 0), brokerRow("B", "ES", 1)}, {QStringLiteral("A")}},
        {"net short: sell and short go, the buy stays", -2,
         {brokerRow("A", "ES", 0), brokerRow("B", "ES", 1), brokerRow("C", "ES", 2)},
         {QStringLiteral("B"), QStringLiteral("C")}},
        {"flat: every entry goes", 0, {brokerRow("A", "ES", 0), brokerRow("B", "ES", 1)},
         {QStringLiteral("A"), QStringLiteral("B")}},
        {"a contract's row goes by the root's position", -2,
         {brokerRow("A", "ESZ5", 0), brokerRow("B", "ESZ5", 1)}, {QStringLiteral("B")}},
        {"pending new, partial and a modify in flight go; a cancel in flight is on its way already", 0,
         {brokerRow("A", "ES", 0, OrdersModel::PendingNew), brokerRow("B", "ES", 0, OrdersModel::Partial),
          brokerRow("C", "ES", 0, OrdersModel::PendingCancel), brokerRow("D", "ES", 0, OrdersModel::PendingModify)},
         {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("D")}},
        {"filled, cancelled and rejected rows are never cancelled", 0,
         {brokerRow("A", "ES", 0, OrdersModel::Filled), brokerRow("B", "ES", 0, OrdersModel::Cancelled),
          brokerRow("C", "ES", 0, OrdersModel::Rejected), brokerRow("D", "ES", 0)},
         {QStringLiteral("D")}},
    };
    for (const Case& c : cases) {
        freshShell();
        goOnline();
        // The net position comes from the paper book although the orders are the broker's. For the
        // flat cases only a last price is set.
        holdPaper(shell->ensurePaperEngine(), "ES", c.net);
        for (const OrderRow& row : c.rows)
            orderRegistry(shell.get()).append(row);

        EXPECT_EQ(shell->cancelRiskIncreasingOrders(), c.cancelled.size()) << c.name;
        // The ids are compared in the order sent, which follows the order of the rows in the
        // registry.
        EXPECT_EQ(requestsFor("F", int(c.cancelled.size())), c.cancelled) << c.name;
    }
}

// No position is held, so the one working buy would open risk and is the single order counted in
// the toast.
TEST_F(OrderActionsTest, EngagedLockoutReportsTheLiveCancels)
{
    goOnline();
    orderRegistry(shell.get()).append(brokerRow("A", "ES", 0));
    shell->engageRiskLockout(-600.0, 500.0, false);
    testing_support::landFilesBehind();
    // Only membership is checked, since engaging the lockout may raise other toasts as well.
    EXPECT_TRUE(toasts.contains(QStringLiteral("RISK LOCKED — Cancelled 1 working broker order(s) that would have "
                                               "added risk. Protective exits were left alone.")));
}

// Each ticket is guarded by the receiver of its route, on the live route and on paper
// alike: a refusal is told once, and nothing reaches the broker or the paper book.
class TicketGuardTest : public OrderActionsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TicketGuardTest, CapAndLockoutAreToldOnceByTheReceiverOfTheRoute)
{
    const bool live = GetParam();
    if (live)
        goOnline();
    shell->tradeDockState->ordersWindow = new OrdersWindow(shell.get());
    // The limit is stored while the shell is already running, so the test also needs it to be read
    // when a ticket arrives, not just at start-up.
    testing_support::TestSettings().setValue(QStringLiteral("risk/max_order_qty"), 5);
    // Hands the same ticket to both receivers. The one whose route is not in use must stay silent,
    // so a second toast would mean that both had judged it.
    const auto place = [this](int qty) {
        const QString symbol = QStringLiteral("ES");
        shell->routeTicketToPaper(symbol, QStringLiteral("BUY"), qty, 5000.0, 0.0, QStringLiteral("LIMIT"), 0.0, 0.0);
        shell->routeTicketToBroker(symbol, QStringLiteral("BUY"), qty, 5000.0, 0.0, QStringLiteral("LIMIT"),
                                   QStringLiteral("DAY"), 0.0, 0.0);
    };

    // Drops anything raised while going online, so the exact comparison sees only the ticket's own
    // toast.
    toasts.clear();
    place(6);
    const QString capToast = QStringLiteral("RISK CAP — Order of 6 refused — max order size is 5 (Settings → Risk).");
    EXPECT_EQ(toasts, QStringList{capToast});
    if (live) {
        EXPECT_TRUE(requestsFor("D", 0).isEmpty()) << "nothing reaches the broker";
    } else {
        // On paper the refusal may come before a paper engine is even made, so a null engine
        // counts as nothing placed.
        EXPECT_TRUE(!shell->paperEngine || shell->paperEngine->ordersFor(QStringLiteral("ES")).isEmpty())
            << "nothing reaches the paper book";
    }

    shell->engageRiskLockout(-600.0, 500.0, false);
    testing_support::landFilesBehind();
    toasts.clear();
    // One lot is within the cap of 5, so only the lockout can refuse it. Its toast names the
    // receiver, which shows which of the two spoke.
    place(1);
    const QString receiver = live ? QStringLiteral("Broker order") : QStringLiteral("Order ticket");
    EXPECT_EQ(toasts, QStringList{QStringLiteral("RISK LOCKED — %1 refused — daily loss limit hit. Exits, cancels and "
                                                 "F2 flatten stay available; trading unlocks at the 18:00-ET session.")
                                      .arg(receiver)});
}

// Runs the guard test for both values of the parameter and names the runs Paper and Live in place
// of the bare index.
INSTANTIATE_TEST_SUITE_P(Routes, TicketGuardTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Live" : "Paper"; });

// -- paper positions --

TEST_F(OrderActionsTest, ScaleClosesItsShareOfThePaperPosition)
{
    struct Case {
        const char* name;
        int held;
        int percent;
        int after;
        const char* status;
    };
    // The share is rounded to whole contracts with a minimum of one: 50 % of 3 is 1.5 and closes
    // 2, 25 % of 3 is 0.75 and closes 1, and 25 % of 1 is 0.25 and still closes 1. The status
    // names the quantity closed, not the position it was taken from.
    const std::vector<Case> cases = {
        {"short 3 by 50 % closes 2", -3, 50, -1, "Scale CLOSE: 50 % of 2 ES submitted — fills confirm on tape"},
        {"short 3 by 25 % closes 1", -3, 25, -2, "Scale CLOSE: 25 % of 1 ES submitted — fills confirm on tape"},
        {"short 3 by 100 % closes 3", -3, 100, 0, "Scale CLOSE: 100 % of 3 ES submitted — fills confirm on tape"},
        {"long 1 by 25 % closes the minimum 1", 1, 25, 0,
         "Scale CLOSE: 25 % of 1 ES submitted — fills confirm on tape"},
        {"no position", 0, 50, 0, "No paper position backs ES — nothing sent"},
    };
    for (const Case& c : cases) {
        freshShell();
        PaperZorevavEngine* book = shell->ensurePaperEngine();
        holdPaper(book, "ES", c.held);

        // The last argument chooses between closing (false) and reversing (true). The fresh last
        // price lets the close fill at once, so the position is read without a wait.
        shell->onPositionScaleRequested(QStringLiteral("ES"), c.percent, false);
        EXPECT_EQ(book->positionFor(QStringLiteral("ES")).qty, c.after) << c.name;
        EXPECT_EQ(statusLine(), QString::fromUtf8(c.status)) << c.name;
    }
}

TEST_F(OrderActionsTest, ReverseSendsTheOpeningLegOnlyAtFullSizeAndWithoutALiveBroker)
{
    struct Case {
        const char* name;
        int percent;
        bool live;
        int after;
        const char* status;
    };
    // Starting from long 2, a full reverse sells 2 to get flat and 2 more to end at -2. At 50 % it
    // sells 1 and opens nothing. With a live broker the closing leg still fills on paper and
    // leaves 0, and the status says that the opening leg was held back.
    const std::vector<Case> cases = {
        {"reverse at 100 %", 100, false, -2, "Scale REVERSE: 100 % of 2 ES submitted — fills confirm on tape"},
        {"reverse below 100 % only closes", 50, false, 1,
         "Scale REVERSE: 50 % of 1 ES submitted — fills confirm on tape"},
        {"a live broker refuses the opening leg", 100, true, 0,
         "Scale REVERSE: 100 % of 2 ES submitted — fills confirm on tape (reverse leg NOT sent — live broker "
         "online)"},
    };
    for (const Case& c : cases) {
        freshShell();
        // The broker is brought up before the reverse is asked, since it is its being online that
        // holds back the opening leg.
        if (c.live)
            goOnline();
        PaperZorevavEngine* book = shell->ensurePaperEngine();
        holdPaper(book, "ES", 2);

        shell->onPositionScaleRequested(QStringLiteral("ES"), c.percent, true);
        EXPECT_EQ(book->positionFor(QStringLiteral("ES")).qty, c.after) << c.name;
        EXPECT_EQ(statusLine(), QString::fromUtf8(c.status)) << c.name;
    }
}

TEST_F(OrderActionsTest, ComboLegsGoToTheOptionsBookUnlessBracketedOrLocked)
{
    const QString leg = QStringLiteral("spy_CALL_500");
    EXPECT_FALSE(shell->submitOptionsComboLeg(leg, QStringLiteral("BUY"), 1, 4.3, 5.0, 0.0));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("LEG NOT SENT — spy_CALL_500 carries a take-profit/stop-loss leg "
                                                 "that option combos cannot place. Nothing was sent.")});
    // The bracket is refused before an options engine is made, so nothing could have been placed.
    EXPECT_EQ(shell->orderState->optionsPaperEngine, nullptr);

    // The side is accepted in lower case. The symbol is recorded in upper case, while the order
    // can still be found under the leg's mixed-case name.
    EXPECT_TRUE(shell->submitOptionsComboLeg(leg, QStringLiteral("buy"), 1, 4.3, 0.0, 0.0));
    EXPECT_TRUE(shell->optionsPaperSymbols.contains(QStringLiteral("SPY_CALL_500")));
    ASSERT_NE(shell->orderState->optionsPaperEngine, nullptr);
    EXPECT_EQ(shell->orderState->optionsPaperEngine->ordersFor(leg).size(), 1);

    // A quantity of 0 passes the bracket check and is turned down as a rejected leg, told on the
    // status line.
    EXPECT_FALSE(shell->submitOptionsComboLeg(leg, QStringLiteral("BUY"), 0, 4.3, 0.0, 0.0));
    EXPECT_EQ(statusLine(), QStringLiteral("PAPER  leg rejected: spy_CALL_500"));

    shell->engageRiskLockout(-600.0, 500.0, false);
    testing_support::landFilesBehind();
    toasts.clear();
    EXPECT_FALSE(shell->submitOptionsComboLeg(leg, QStringLiteral("BUY"), 1, 4.3, 0.0, 0.0));
    EXPECT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts.value(0).startsWith(QStringLiteral("RISK LOCKED — Options combo leg refused")));
    toasts.clear();
    // A stop on its own is enough to count as a bracket. The lockout is still engaged here, so the
    // different toast proves which check runs first.
    EXPECT_FALSE(shell->submitOptionsComboLeg(leg, QStringLiteral("BUY"), 1, 4.3, 0.0, 1.0));
    EXPECT_FALSE(toasts.value(0).startsWith(QStringLiteral("RISK LOCKED"))) << "a bracket never reaches the lockout";
}

// -- market orders by command and Flatten All --

TEST_F(OrderActionsTest, MarketOrderByCommandGoesToPaperAndNeverWhileALiveBrokerIsOn)
{
    PaperZorevavEngine* book = shell->ensurePaperEngine();
    // Sets a last price for ES without a position, so the market orders below fill at once and the
    // position can be read straight after.
    holdPaper(book, "ES", 0);
    EXPECT_TRUE(shell->placeMarketOrder(QStringLiteral("buy"), 2, QStringLiteral("ES"), false));
    EXPECT_EQ(book->positionFor(QStringLiteral("ES")).qty, 2) << "lower-case buy is a buy";
    EXPECT_EQ(statusLine(), QStringLiteral("Market BUY 2 ES submitted — fills on the next tape print"));
    EXPECT_TRUE(SoundEngine::instance().raisedEvents().contains(SoundEvent::order_submit));
    EXPECT_TRUE(shell->placeMarketOrder(QStringLiteral("sell"), 1, QStringLiteral("ES"), false));
    EXPECT_EQ(book->positionFor(QStringLiteral("ES")).qty, 1);
    // Only the two side words are accepted; the position staying at 1 shows that nothing was
    // traded on a guess.
    EXPECT_FALSE(shell->placeMarketOrder(QStringLiteral("HOLD"), 1, QStringLiteral("ES"), false))
        << "a side word that is neither is refused, never guessed";
    EXPECT_EQ(book->positionFor(QStringLiteral("ES")).qty, 1);
    EXPECT_FALSE(shell->placeMarketOrder(QStringLiteral("BUY"), 0, QStringLiteral("ES"), false));

    goOnline();
    EXPECT_FALSE(shell->placeMarketOrder(QStringLiteral("BUY"), 1, QStringLiteral("ES"), false));
    EXPECT_EQ(statusLine(), QStringLiteral("Live broker online — market BUY 1 ES NOT sent: route it from Order "
                                           "Entry or the DOM ladder"));
    shell->engageRiskLockout(-600.0, 500.0, false);
    testing_support::landFilesBehind();
    // The final argument marks the order as an exit. Selling the 1 still held takes the paper
    // position to 0, though the same call for an entry was refused just above.
    EXPECT_TRUE(shell->placeMarketOrder(QStringLiteral("SELL"), 1, QStringLiteral("ES"), true))
        << "an exit passes the lockout and the live broker";
    EXPECT_EQ(book->positionFor(QStringLiteral("ES")).qty, 0);
}

// An exit is never refused for want of its instrument's record, nor priced on its kind's
// guess of a tick: with the record on its way it fills at the last print.
TEST_F(OrderActionsTest, AMarketExitGoesOutAtTheLastPrintWhileTheRecordIsOnItsWay)
{
    InstrumentCatalogue& catalogue = InstrumentCatalogue::instance();
    catalogue.forget();
    // The requester does nothing, so the record that is asked for never comes and the instrument
    // stays in its waiting state for the whole test.
    catalogue.setRecordRequester([](const QString&) {});
    PaperZorevavEngine* book = shell->ensurePaperEngine();
    const QString perp = QStringLiteral("SOL-PERP");
    // The position is made before the record is awaited, so the waiting state bears only on the
    // two orders under test.
    testing_support::holdPaperPosition(*book, perp, 2, 142.45);
    catalogue.want(perp);
    ASSERT_TRUE(catalogue.awaitingRecord(perp));

    QSignalSpy fills(book, &PaperZorevavEngine::filled);
    EXPECT_FALSE(shell->placeMarketOrder(QStringLiteral("BUY"), 1, perp, false)) << "an entry waits for the record";
    EXPECT_TRUE(shell->placeMarketOrder(QStringLiteral("SELL"), 2, perp, true));
    book->flushState();
    ASSERT_EQ(fills.size(), 1);
    // The fourth argument of the signal is the fill price. It must equal the 142.45 set as the
    // last print.
    EXPECT_EQ(fills.first().at(3).toDouble(), 142.45) << "the last print, not half a guessed tick under it";
    EXPECT_EQ(book->positionFor(perp).qty, 0);

    // The catalogue is shared by the whole process, so both the empty requester and the waiting
    // symbol are taken out for the tests that follow.
    catalogue.setRecordRequester({});
    catalogue.forget();
}

TEST_F(OrderActionsTest, OptionLegByCommandNeedsTheOptionsBookYetIsRecorded)
{
    const QString leg = QStringLiteral("SPY_PUT_480");
    // No options engine exists yet, so the order has no book to go to. The attempt is still
    // written to the session record, as the next checks show.
    EXPECT_FALSE(shell->placeMarketOrder(QStringLiteral("SELL"), 1, leg, false));
    EXPECT_EQ(statusLine(), QStringLiteral("SPY_PUT_480 is an option leg with no live chain feed — close it from "
                                           "Strategy Builder"));
    const auto& events = testing_support::recordedEvents();
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.last().type, SessionEventType::order_submit);
    EXPECT_EQ(events.last().detail, QStringLiteral("SELL 1 MKT"));

    // Making the options engine is all that changes: the same order is now taken, and the status
    // speaks of a fill still to come.
    ensureOptionsPaperEngine(shell.get());
    EXPECT_TRUE(shell->placeMarketOrder(QStringLiteral("SELL"), 1, leg, false));
    EXPECT_EQ(statusLine(), QStringLiteral("Market SELL 1 SPY_PUT_480 submitted — fills at the live chain mid"));
}

TEST_F(OrderActionsTest, OptionLegMarketOrderTheBookRefusesIsNeverCalledSubmitted)
{
    // Half the 0.05 tick under a 0.02 mid is no price: the options book refuses the sell.
    const QString leg = QStringLiteral("SPY_PUT_480");
    PaperZorevavEngine* options = ensureOptionsPaperEngine(shell.get());
    // A sell would be priced at 0.02 − 0.025 = −0.005, which is below zero and so can't be placed.
    testing_support::givePaperLast(*options, leg, 0.02);

    EXPECT_FALSE(shell->placeMarketOrder(QStringLiteral("SELL"), 1, leg, false));
    EXPECT_EQ(statusLine(),
              QStringLiteral("Paper order refused — market SELL 1 SPY_PUT_480 was not taken by the options book"));
    EXPECT_EQ(options->positionFor(leg).qty, 0);

    // The buy on the same price shows that the refusal came from the sell's price and not from the
    // book or the symbol.
    EXPECT_TRUE(shell->placeMarketOrder(QStringLiteral("BUY"), 1, leg, false)) << "a buy at the mid is taken";
    EXPECT_EQ(options->positionFor(leg).qty, 1);
    EXPECT_EQ(statusLine(), QStringLiteral("Market BUY 1 SPY_PUT_480 submitted — fills at the live chain mid"));
}

TEST_F(OrderActionsTest, FlattenAllClosesAndCancelsBothPaperBooks)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> positions;  // futures book, ES/NQ/CL
        std::vector<const char*> restingOnly;               // symbols with only a resting buy limit
        bool optionsPosition;
        bool live;
        // Counts symbols, not orders: one position and two symbols with only resting orders give
        // 3, and a position in each book gives 2.
        int acted;
        const char* status;
    };
    // Added to the expected status only for the live case, where the broker's positions are left
    // as they are.
    const QString liveSuffix = QStringLiteral(
        " — LIVE broker positions NOT touched (live flatten routing is not wired; use the broker)");
    const std::vector<Case> cases = {
        {"one position and two resting-only symbols", {{"ES", 2}}, {"NQ", "CL"}, false, false, 3,
         "Flatten All — close orders submitted for 1 position(s), working orders cancelled on 2 more; fills "
         "confirm on tape"},
        {"resting orders on one symbol", {}, {"NQ"}, false, false, 1,
         "Flatten All — working orders cancelled on 1 symbol(s) — no open positions"},
        {"clean books with a live broker", {}, {}, false, true, 0, "Flatten All — paper book already clean"},
        {"clean books", {}, {}, false, false, 0, "Flatten All — paper book already clean"},
        {"positions in both books count together", {{"ES", -1}}, {}, true, false, 2,
         "Flatten All — close orders submitted for 2 position(s); fills confirm on tape"},
    };
    for (const Case& c : cases) {
        freshShell();
        if (c.live)
            goOnline();
        PaperZorevavEngine* book = shell->ensurePaperEngine();
        for (const auto& [symbol, qty] : c.positions)
            holdPaper(book, symbol, qty);
        for (const char* symbol : c.restingOnly) {
            // The print at 100 sets the last price, so the buy limit at 90 lies ten below it and
            // rests instead of filling.
            book->onLiveTrade(QString::fromLatin1(symbol), 100.0);
            // An order id of 0 means the book refused it, and the case would then have nothing
            // resting to cancel.
            ASSERT_NE(book->placeTicketOrder(QString::fromLatin1(symbol), true, 1, 90.0, false, false, 0.0, 0.0, 0.25),
                      0u);
        }
        if (c.optionsPosition)
            holdPaper(ensureOptionsPaperEngine(shell.get()), "SPY_CALL_500", 1, 4.0);

        EXPECT_EQ(shell->flattenAll(), c.acted) << c.name;
        EXPECT_EQ(statusLine(), QString::fromUtf8(c.status) + (c.live ? liveSuffix : QString())) << c.name;
        // No active symbol may remain, neither by position nor by working order. This can be read
        // at once because the held positions came with a fresh last price.
        EXPECT_TRUE(book->activeSymbols().isEmpty()) << c.name;
        if (c.optionsPosition) {
            EXPECT_TRUE(shell->orderState->optionsPaperEngine->activeSymbols().isEmpty()) << c.name;
        }
        // The flatten sound belongs to an action, so books that were already clean stay silent.
        EXPECT_EQ(SoundEngine::instance().raisedEvents().contains(SoundEvent::flatten), c.acted > 0) << c.name;
    }
}

TEST_F(OrderActionsTest, FlattenAllIsLoggedOnceWithoutASymbolOrAQuote)
{
    holdPaper(shell->ensurePaperEngine(), "ES", 1);
    // The recording starts again after the position is made, so its events can't take the first
    // place that the test reads.
    testing_support::restartTestRecording();

    shell->flattenAll();

    const auto& events = testing_support::recordedEvents();
    ASSERT_FALSE(events.isEmpty());
    // The action itself has to be logged ahead of the closing orders it causes, so it is the first
    // event.
    const SessionEvent& first = events.first();
    EXPECT_EQ(first.type, SessionEventType::flatten);
    EXPECT_TRUE(first.symbol.isEmpty());
    EXPECT_EQ(first.detail, QStringLiteral("flatten all"));
    // A flatten of everything has no single market behind it, so its prices are NaN and not 0. NaN
    // compares unequal even to itself, hence isnan.
    EXPECT_TRUE(std::isnan(first.last) && std::isnan(first.bid) && std::isnan(first.ask));
}

} // namespace
} // namespace veltrane

// A ticket order on the live route over a real socket: the shell's FIX session logs on
// to the scripted acceptor on 127.0.0.1, the ticket's submit goes out as one
// NewOrderSingle, and the acceptor's execution reports move the row, reach the journal
// under "LIVE" and the positions table, and end with the spoken fill.

#include "shell/MainShellWindow.h"
#include "shell/ShellOrderHelpers.h"

#include "audio/SoundEngine.h"
#include "fix/FixSession.h"
#include "journal/JournalDb.h"
#include "journal/TradeStore.h"
#include "paper/PaperZorevavEngine.h"
#include "shell/OrderRegistry.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellTradeDockState.h"
#include "ui/ToastManager.h"
#include "voice/SquawkEngine.h"
#include "voice/tests/SquawkTestVoice.h"
#include "zorevav/OrderEntryWindow.h"
#include "zorevav/OrdersWindow.h"
#include "zorevav/PositionsModel.h"
#include "zorevav/PositionsWindow.h"

#include "fix/StoredNumberFile.h"

#include "FixAcceptor.h"
#include "GuiThreadWorkRecorder.h"
#include "ShellTestSupport.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

namespace veltrane {
namespace {

class LiveOrderRoadTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        SoundEngine::instance().clearRaisedEvents();
        TradeStore::instance().clearTradesForTests();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->orderState->inBackgroundProbe = [] { return false; };
        shell->orderState->clOrdNumberFile = dir.filePath(QStringLiteral("clordid_seq.dat"));
        ASSERT_TRUE(acceptor.listen());
    }

    void TearDown() override
    {
        shell.reset();
        ShellFixture::TearDown();
    }

    void goOnline()
    {
        FixSessionConfig config;
        config.port = acceptor.port();
        config.sequenceFile = dir.filePath(QStringLiteral("broker_seq.dat"));
        config.heartBtIntSecs = 30;
        shell->setupFixSession(config, true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shell->fixOnline; }, 5000)) << "never held: shell->fixOnline";
        // The counter's block asked at logon has landed, as it has long before a trader's first order.
        flushClOrdNumbers(shell.get());
    }

    const OrderRow* row() const { return orderRegistry(shell.get()).find(QStringLiteral("veltrane-000001")); }
    static bool played(SoundEvent event) { return SoundEngine::instance().raisedEvents().contains(event); }

    QTemporaryDir dir;
    testing::FixAcceptor acceptor;
    std::unique_ptr<MainShellWindow> shell;
};

TEST_F(LiveOrderRoadTest, TicketOrderGoesOutOnceAndItsReportsComeBackToTheRow)
{
    shell->createOrderEntryDock();
    shell->createOrdersDock();
    shell->createPositionsDock();
    ASSERT_TRUE(shell->tradeDockState->orderEntryWindow && shell->tradeDockState->ordersWindow && shell->tradeDockState->positionsWindow);
    goOnline();
    // As the ticket's Buy button sends it; both of its receivers hear it.
    emit shell->tradeDockState->orderEntryWindow->orderSubmitted(QStringLiteral("ES"), QStringLiteral("BUY"), 2, 5000, 0,
                                                 QStringLiteral("LIMIT"), QStringLiteral("DAY"), 0, 0);
    ASSERT_TRUE(acceptor.waitFor("D"));
    const testing::Inbound order = *acceptor.last("D");
    EXPECT_EQ(order.value(11), QByteArray("veltrane-000001")) << "the first number of a fresh counter";
    EXPECT_EQ(order.value(49), QByteArray("VELTRANE"));
    EXPECT_EQ(order.value(56), QByteArray("BROKER"));
    EXPECT_EQ(order.seqNum, acceptor.last("A")->seqNum + 1) << "the session's own MsgSeqNum";
    EXPECT_EQ(acceptor.count("D"), 1);
    EXPECT_EQ(order.value(55), QByteArray("ES"));
    EXPECT_EQ(order.value(54), QByteArray("1"));
    EXPECT_EQ(order.value(38), QByteArray("2"));
    EXPECT_EQ(order.value(40), QByteArray("2")) << "a limit order";
    ASSERT_NE(row(), nullptr);
    EXPECT_EQ(row()->status, OrdersModel::PendingNew);
    EXPECT_EQ(row()->symbol, QStringLiteral("ES"));
    const OrdersModel& orders = *shell->tradeDockState->ordersWindow->model();
    ASSERT_EQ(orders.rowCount(), 1) << "the orders panel shows the routed order";
    EXPECT_EQ(orders.row(0).orderId, QStringLiteral("veltrane-000001"));
    EXPECT_FALSE(shell->paperEngine && !shell->paperEngine->ordersFor(QStringLiteral("ES")).isEmpty())
        << "the paper receiver never takes a ticket of the live route";
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Order submitted: veltrane-000001"));

    acceptor.sendExecutionReport("veltrane-000001", '0', '0', 0, 0, 0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return row() && row()->status == OrdersModel::Working; }, 5000))
        << "never held: row() && row()->status == OrdersModel::Working";
    EXPECT_TRUE(played(SoundEvent::order_working));

    acceptor.sendExecutionReport("veltrane-000001", 'F', '1', 1, 5000, 1, 5000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->liveFillBook.value(QStringLiteral("ES")).qty == 1; }, 5000))
        << "shell->liveFillBook.value(QStringLiteral(\"ES\")).qty never became 1";
    // The positions table follows once the live book is saved.
    settleLiveFills(shell.get());
    TradeFilter filter;
    filter.includeOpen = true;
    const QList<JournalTrade> trades = TradeStore::instance().trades(filter);
    ASSERT_EQ(trades.size(), 1);
    EXPECT_EQ(trades[0].account, QStringLiteral("LIVE"));
    EXPECT_EQ(row()->status, OrdersModel::Partial);
    const PositionsModel& positions = *shell->tradeDockState->positionsWindow->model();
    ASSERT_GE(positions.rowForSymbol(QStringLiteral("ES")), 0) << "the positions table shows the live position";
    EXPECT_EQ(positions.row(positions.rowForSymbol(QStringLiteral("ES"))).quantity, 1);

    testing_support::SquawkTestRig squawk;
    acceptor.sendExecutionReport("veltrane-000001", 'F', '2', 2, 5000.5, 1, 5001);
    ASSERT_TRUE(QTest::qWaitFor([&] { return row() == nullptr; }, 5000)) << "row() never became nullptr";
    settleLiveFills(shell.get());
    EXPECT_EQ(shell->liveFillBook.value(QStringLiteral("ES")).qty, 2);
    const QStringList spoken = squawk.drain();
    ASSERT_EQ(spoken.size(), 1);
    EXPECT_TRUE(testing_support::isFillCallout(spoken[0])) << spoken[0].toStdString();
    EXPECT_TRUE(spoken[0].endsWith(QStringLiteral(" the S and P, two at five thousand point five zero.")))
        << spoken[0].toStdString();
    EXPECT_TRUE(acceptor.violations().isEmpty()) << acceptor.violations().join(QLatin1Char('\n')).toStdString();
}

TEST_F(LiveOrderRoadTest, RejectedOrderLeavesThePendingStateWithTheBrokersText)
{
    goOnline();
    ASSERT_TRUE(shell->routeTicketToBroker(QStringLiteral("ESZ5"), QStringLiteral("SELL"), 1, 5000, 0,
                                           QStringLiteral("LIMIT"), QStringLiteral("DAY"), 0, 0));
    ASSERT_TRUE(acceptor.waitFor("D"));
    testing::ExecReport reject;
    reject.clOrdId = "veltrane-000001";
    reject.execType = '8';
    reject.ordStatus = '8';
    reject.text = "price out of band";
    testing_support::SquawkTestRig squawk;
    acceptor.sendExecutionReport(reject);
    ASSERT_TRUE(QTest::qWaitFor([&] { return row() == nullptr; }, 5000)) << "row() never became nullptr";
    EXPECT_EQ(shell->statusBar()->currentMessage(),
              QStringLiteral("Order rejected for veltrane-000001 — price out of band"));
    EXPECT_EQ(squawk.drain(), QStringList{QStringLiteral("Rejected — the S and P.")});
}

// The live fill book with every kept fill key is turned into its file on the writer: the
// GUI thread hands over the book and goes on.
TEST_F(LiveOrderRoadTest, ALiveFillsSaveIsEncodedOffTheGuiThreadAndLandsWithItsKey)
{
    shell->orderState->liveFillBookPath = dir.filePath(QStringLiteral("live_fill_book.json"));
    goOnline();
    ASSERT_TRUE(shell->routeTicketToBroker(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000, 0,
                                           QStringLiteral("LIMIT"), QStringLiteral("DAY"), 0, 0));
    ASSERT_TRUE(acceptor.waitFor("D"));
    const testing_support::WorkRecorder recorder;
    acceptor.sendExecutionReport("veltrane-000001", 'F', '2', 1, 5000, 1, 5000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->liveFillBook.value(QStringLiteral("ES")).qty == 1; }, 5000));
    settleLiveFills(shell.get());
    for (const testing_support::WorkRecorder::Told& told : recorder.told)
        EXPECT_NE(told.caller, QByteArray("liveFillBookJson")) << "the book was encoded on the GUI thread";
    LiveFillKeys keys;
    const LiveFillBook saved = readLiveFillBook(shell->orderState->liveFillBookPath, nullptr, &keys);
    EXPECT_EQ(saved.value(QStringLiteral("ES")).qty, 1);
    EXPECT_EQ(keys.size(), 1) << "the fill's key is in the file";
}

// A ticket whose row is still on its way to the disk has sent no frame: the trader's cancel
// and the lockout's end it here, with no cancel to the broker and none counted as sent.
struct UnsentEndCase {
    const char* name;
    std::function<void(MainShellWindow&)> end;
    const char* status;
};

void PrintTo(const UnsentEndCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnsentTicketTest : public LiveOrderRoadTest, public ::testing::WithParamInterface<UnsentEndCase> {};

TEST_P(UnsentTicketTest, AnOrderWhoseFrameWasNeverSentEndsWithNoFrameToTheBroker)
{
    const UnsentEndCase& c = GetParam();
    QStringList toasts;
    ToastManager::instance().setRecorder([&toasts](int, const QString& text) { toasts.append(text); });
    goOnline();
    ASSERT_TRUE(shell->routeTicketToBroker(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000, 0,
                                           QStringLiteral("LIMIT"), QStringLiteral("DAY"), 0, 0));
    ASSERT_NE(row(), nullptr);
    ASSERT_EQ(row()->status, OrdersModel::PendingNew) << "its row is on its way to the disk";

    c.end(*shell);
    EXPECT_EQ(row(), nullptr) << "ended here";
    EXPECT_EQ(shell->statusBar()->currentMessage(), QString::fromUtf8(c.status));
    // Whatever the session had to send is on the wire once it answers what the broker asks next.
    acceptor.sendTestRequest("after-end");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto beat = acceptor.last("0");
        return beat && beat->value(112) == "after-end";
    }, 5000));
    EXPECT_EQ(acceptor.count("F"), 0) << "no cancel for an order the broker never heard of";
    EXPECT_EQ(acceptor.count("D"), 0) << "and the order itself never went out";
    // The lockout tells a count of broker orders only when one went to the broker.
    const QRegularExpression brokerCount(QStringLiteral("(\\d+) working broker order|broker to cut (\\d+)"));
    for (const QString& toast : std::as_const(toasts))
        EXPECT_FALSE(brokerCount.match(toast).hasMatch()) << toast.toStdString();
    ToastManager::instance().setRecorder({});
}

INSTANTIATE_TEST_SUITE_P(
    Roads, UnsentTicketTest,
    ::testing::Values(
        UnsentEndCase{"the_traders_cancel",
                      [](MainShellWindow& shell) {
                          EXPECT_TRUE(shell.onOrderCancelRequested(QStringLiteral("veltrane-000001")));
                      },
                      "Order veltrane-000001 not sent — ended before it reached the broker"},
        UnsentEndCase{"the_lockout",
                      [](MainShellWindow& shell) {
                          shell.engageRiskLockout(-600.0, 500.0, false);
                          EXPECT_EQ(shell.cancelRiskIncreasingOrders(), 0) << "nothing left to cancel";
                      },
                      "Order veltrane-000001 not sent — ended before it reached the broker"}),
    [](const auto& info) { return std::string(info.param.name); });

// An exit larger than the position: the lockout cuts one the broker holds by a replace and
// says it asked; one whose frame has not gone out is cut on its row, never by a replace,
// counted nowhere, and goes out at its cut size (an exit passes the ticket's gate).
struct ExitCutCase {
    const char* name;
    bool atTheBroker;
    int replacesTold;
};

void PrintTo(const ExitCutCase& c, std::ostream* out)
{
    *out << c.name;
}

class LockoutExitCutTest : public LiveOrderRoadTest, public ::testing::WithParamInterface<ExitCutCase> {};

TEST_P(LockoutExitCutTest, AnUnsentExitIsCutOnItsRowAndOnlyOneTheBrokerHoldsIsReplaced)
{
    const ExitCutCase& c = GetParam();
    QStringList toasts;
    ToastManager::instance().setRecorder([&toasts](int, const QString& text) { toasts.append(text); });
    testing_support::holdPaperPosition(*shell->ensurePaperEngine(), QStringLiteral("ES"), 1, 5000.0);
    goOnline();
    ASSERT_TRUE(shell->routeTicketToBroker(QStringLiteral("ES"), QStringLiteral("SELL"), 3, 5010, 0,
                                           QStringLiteral("LIMIT"), QStringLiteral("DAY"), 0, 0));
    if (c.atTheBroker) {
        ASSERT_TRUE(acceptor.waitFor("D"));
        acceptor.sendExecutionReport("veltrane-000001", '0', '0', 0, 0, 0, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return row() && row()->status == OrdersModel::Working; }, 5000));
    } else {
        ASSERT_EQ(row()->status, OrdersModel::PendingNew) << "its row is on its way to the disk";
    }

    shell->engageRiskLockout(-600.0, 500.0, false);
    // The row as the lockout left it, before the send's refusal is delivered.
    const std::optional<double> cutQuantity = row() ? std::optional<double>(row()->quantity) : std::nullopt;
    // The lockout is told once its mark is on disk.
    testing_support::landFilesBehind();
    const QString told = QStringLiteral("RISK LOCKED — Asked the broker to cut %1 working exit order(s) down to the "
                                        "open position: filled whole they would have reversed it.")
                             .arg(c.replacesTold);
    EXPECT_EQ(toasts.contains(told), c.replacesTold > 0) << toasts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(toasts.filter(QStringLiteral("Asked the broker")).size(), c.replacesTold > 0 ? 1 : 0);
    if (c.atTheBroker) {
        ASSERT_TRUE(acceptor.waitFor("G"));
        EXPECT_EQ(acceptor.last("G")->value(38), QByteArray("1"));
        ToastManager::instance().setRecorder({});
        return;
    }
    ASSERT_TRUE(cutQuantity.has_value());
    EXPECT_EQ(*cutQuantity, 1.0) << "cut on its row before its frame goes out";
    ASSERT_TRUE(acceptor.waitFor("D")) << "the protective exit is kept, not refused under the lockout";
    EXPECT_EQ(acceptor.last("D")->value(38), QByteArray("1")) << "it goes out at its cut size";
    ASSERT_NE(row(), nullptr);
    EXPECT_TRUE(OrdersModel::mayStillFill(row()->status));
    // Whatever the session had to send is on the wire once it answers what the broker asks next.
    acceptor.sendTestRequest("after-cut");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto beat = acceptor.last("0");
        return beat && beat->value(112) == "after-cut";
    }, 5000));
    EXPECT_EQ(acceptor.count("G"), 0) << "no replace of an order the broker never heard of";
    EXPECT_EQ(acceptor.count("D"), 1);
    ToastManager::instance().setRecorder({});
}

INSTANTIATE_TEST_SUITE_P(Roads, LockoutExitCutTest,
                         ::testing::Values(ExitCutCase{"never_sent", false, 0}, ExitCutCase{"at_the_broker", true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stop and a target work at the broker over a long, each an exit; once the stop's fill
// closes the position under the lockout, the target would open a short: its cancel goes out.
TEST_F(LiveOrderRoadTest, UnderTheLockoutABrokerTargetLeftByItsStopIsCancelled)
{
    goOnline();
    const QString es = QStringLiteral("ES");
    ASSERT_TRUE(shell->routeTicketToBroker(es, QStringLiteral("BUY"), 1, 5000, 0, QStringLiteral("LIMIT"),
                                           QStringLiteral("DAY"), 0, 0));
    ASSERT_TRUE(acceptor.waitFor("D"));
    acceptor.sendExecutionReport("veltrane-000001", 'F', '2', 1, 5000, 1, 5000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->liveFillBook.value(es).qty == 1; }, 5000));
    settleLiveFills(shell.get());
    ASSERT_TRUE(shell->routeTicketToBroker(es, QStringLiteral("SELL"), 1, 0, 4990, QStringLiteral("STOP"),
                                           QStringLiteral("DAY"), 0, 0));
    ASSERT_TRUE(shell->routeTicketToBroker(es, QStringLiteral("SELL"), 1, 5010, 0, QStringLiteral("LIMIT"),
                                           QStringLiteral("DAY"), 0, 0));
    ASSERT_TRUE(acceptor.waitFor("D", 3));
    for (const char* id : {"veltrane-000002", "veltrane-000003"})
        acceptor.sendExecutionReport(id, '0', '0', 0, 0, 0, 0);
    const auto working = [&](const char* id) {
        const OrderRow* found = orderRegistry(shell.get()).find(QString::fromLatin1(id));
        return found && found->status == OrdersModel::Working;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return working("veltrane-000002") && working("veltrane-000003"); }, 5000));
    shell->engageRiskLockout(-600.0, 500.0, false);
    testing_support::landFilesBehind();
    EXPECT_EQ(acceptor.count("F"), 0) << "both exits stay under the lockout";

    acceptor.sendExecutionReport("veltrane-000002", 'F', '2', 1, 4990, 1, 4990);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->liveFillBook.value(es).qty == 0; }, 5000));
    ASSERT_TRUE(acceptor.waitFor("F")) << "the target, an entry now, is cancelled";
    EXPECT_EQ(acceptor.last("F")->value(41), QByteArray("veltrane-000003"));
}

// Another connection holds the journal's write lock, as a busy or slow disk would: the fill
// waits on the journal's writer thread, the window goes on answering the broker meanwhile,
// and the FIX session's inbound mark stays at the fill until the journal has committed it
// and the live book is saved.
TEST_F(LiveOrderRoadTest, WhileTheJournalIsLockedTheWindowAnswersAndTheMarkWaitsAtTheFill)
{
    shell->createOrderEntryDock();
    shell->createPositionsDock();
    goOnline();
    emit shell->tradeDockState->orderEntryWindow->orderSubmitted(QStringLiteral("ES"), QStringLiteral("BUY"), 2, 5000, 0,
                                                                 QStringLiteral("LIMIT"), QStringLiteral("DAY"), 0, 0);
    ASSERT_TRUE(acceptor.waitFor("D"));
    const QString inbound = dir.filePath(QStringLiteral("broker_seq_inbound.dat"));

    const QString lockName = QStringLiteral("journal-lock");
    {
        QSqlDatabase lock = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), lockName);
        lock.setDatabaseName(JournalDb::instance().path());
        ASSERT_TRUE(lock.open());
        ASSERT_TRUE(QSqlQuery(lock).exec(QStringLiteral("BEGIN IMMEDIATE")));

        const uint64_t fillSeq = acceptor.sendExecutionReport("veltrane-000001", 'F', '2', 2, 5000, 2, 5000);
        // More than the session's spacing of marks, each answered by the window.
        constexpr int kRequests = 12;
        for (int i = 0; i < kRequests; ++i)
            acceptor.sendTestRequest("busy-" + QByteArray::number(i));
        const auto answered = [&] {
            int answers = 0;
            for (const testing::Inbound& heartbeat : acceptor.received("0"))
                answers += heartbeat.value(112).startsWith("busy-") ? 1 : 0;
            return answers;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered() == kRequests; }, 5000))
            << "the window answered " << answered() << " of " << kRequests << " while the journal was locked";
        EXPECT_FALSE(logged("saveOpenTrip failed")) << "the journal gave up on the fill while the window waited";
        shell->fixSession->flushSequenceStores();
        EXPECT_LE(readStoredNumber(inbound).value, fillSeq) << "the mark moved past a fill the journal has not";
        EXPECT_EQ(shell->fixSession->heldFillCount(), 1);
        EXPECT_FALSE(shell->liveFillBook.contains(QStringLiteral("ES"))) << "the live book waits for the journal";

        ASSERT_TRUE(QSqlQuery(lock).exec(QStringLiteral("COMMIT")));
        lock.close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shell->fixSession->heldFillCount() == 0; }, 5000))
            << "the fill was never booked once the journal was free";
        EXPECT_EQ(shell->liveFillBook.value(QStringLiteral("ES")).qty, 2);
        const PositionsModel& positions = *shell->tradeDockState->positionsWindow->model();
        ASSERT_GE(positions.rowForSymbol(QStringLiteral("ES")), 0);
        EXPECT_EQ(positions.row(positions.rowForSymbol(QStringLiteral("ES"))).quantity, 2);
        shell->fixSession->flushSequenceStores();
        EXPECT_GT(readStoredNumber(inbound).value, fillSeq) << "once booked the mark moves past the fill";
    }
    QSqlDatabase::removeDatabase(lockName);
}

// The window goes while a fill's booking is still on its way through the journal's writer:
// the quit lands it in the live book on disk and moves the inbound mark past it, so the
// next start holds the position and asks the broker for nothing again.
TEST_F(LiveOrderRoadTest, AWindowClosedWhileAFillIsOnItsWayLandsItBeforeTheSessionEnds)
{
    goOnline();
    ASSERT_TRUE(shell->routeTicketToBroker(QStringLiteral("ES"), QStringLiteral("BUY"), 2, 5000, 0,
                                           QStringLiteral("LIMIT"), QStringLiteral("DAY"), 0, 0));
    ASSERT_TRUE(acceptor.waitFor("D"));
    const QString inbound = dir.filePath(QStringLiteral("broker_seq_inbound.dat"));

    const QString lockName = QStringLiteral("journal-lock");
    uint64_t fillSeq = 0;
    {
        QSqlDatabase lock = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), lockName);
        lock.setDatabaseName(JournalDb::instance().path());
        ASSERT_TRUE(lock.open());
        ASSERT_TRUE(QSqlQuery(lock).exec(QStringLiteral("BEGIN IMMEDIATE")));
        fillSeq = acceptor.sendExecutionReport("veltrane-000001", 'F', '2', 2, 5000, 2, 5000);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shell->fixSession->heldFillCount() == 1; }, 5000))
            << "the fill never reached the window";
        ASSERT_TRUE(QSqlQuery(lock).exec(QStringLiteral("COMMIT")));
        lock.close();
    }
    QSqlDatabase::removeDatabase(lockName);
    // No turn of the event loop: the journal's answer has not come back to the window.
    ASSERT_FALSE(shell->liveFillBook.contains(QStringLiteral("ES")));
    shell.reset();

    EXPECT_GT(readStoredNumber(inbound).value, fillSeq) << "the broker would be asked for the fill again";
    shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    EXPECT_EQ(shell->liveFillBook.value(QStringLiteral("ES")).qty, 2) << "the live book of the next start";
}

} // namespace
} // namespace veltrane

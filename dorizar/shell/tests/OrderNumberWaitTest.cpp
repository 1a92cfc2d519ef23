// Orders whose ClOrdID number the counter's file does not cover yet, over a real socket:
// the shell's FIX session logs on to the scripted acceptor, the counter's writes land (or
// fail) when the test lets them, and the orders wait for theirs off the GUI thread, go out
// in the order they were placed, or are refused, never sent with a number not stored.

#include "shell/MainShellWindow.h"
#include "shell/ShellOrderHelpers.h"

#include "audio/SoundEngine.h"
#include "fix/FixSession.h"
#include "fix/StoredNumberFile.h"
#include "shell/OrderRegistry.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellTradeDockState.h"
#include "ui/ToastManager.h"
#include "zorevav/OrdersModel.h"
#include "zorevav/OrdersWindow.h"

#include "FixAcceptor.h"
#include "GuiThreadWorkRecorder.h"
#include "ShellTestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWaitCondition>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>

namespace veltrane {
namespace {

// The counter's disk as the test steers it: a write waits while held (ten seconds at most,
// so a road that waits for it on the GUI thread still ends) and fails while failing.
class CounterDisk {
public:
    void hold()
    {
        QMutexLocker lock(&mutex_);
        held_ = true;
    }
    void open()
    {
        QMutexLocker lock(&mutex_);
        held_ = false;
        opened_.wakeAll();
    }
    void setFailing(bool failing)
    {
        QMutexLocker lock(&mutex_);
        failing_ = failing;
    }
    QString write(const QString& path, uint64_t value)
    {
        QMutexLocker lock(&mutex_);
        const QDeadlineTimer deadline(10000);
        while (held_ && opened_.wait(&mutex_, deadline)) {
        }
        // Only a thread stuck waiting for this write keeps the test from opening it in time.
        forcedByDeadline_ = forcedByDeadline_ || held_;
        if (failing_)
            return QStringLiteral("no space left on the device");
        QString error;
        return writeStoredNumber(path, value, &error) ? QString() : error;
    }

    // A held write ran out its deadline: something waited for it all along.
    bool forcedByDeadline()
    {
        QMutexLocker lock(&mutex_);
        return forcedByDeadline_;
    }

private:
    QMutex mutex_;
    QWaitCondition opened_;
    bool held_ = false;
    bool failing_ = false;
    bool forcedByDeadline_ = false;
};

class OrderNumberWaitTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        SoundEngine::instance().clearRaisedEvents();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->orderState->inBackgroundProbe = [] { return false; };
        shell->orderState->clOrdNumberFile = dir.filePath(QStringLiteral("clordid_seq.dat"));
        shell->orderState->clOrdNumberCommit = [disk = disk](const QString& path, uint64_t value) {
            return disk->write(path, value);
        };
        ASSERT_TRUE(acceptor.listen());
    }

    void TearDown() override
    {
        disk->open();
        shell.reset();
        ShellFixture::TearDown();
    }

    // Online; with `landed`, the block the logon asks for is on disk.
    void goOnline(bool landed = true)
    {
        FixSessionConfig config;
        config.port = acceptor.port();
        config.sequenceFile = dir.filePath(QStringLiteral("broker_seq.dat"));
        config.heartBtIntSecs = 30;
        shell->setupFixSession(config, true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shell->fixOnline; }, 5000)) << "never online";
        if (!landed)
            return;
        flushClOrdNumbers(shell.get());
        ASSERT_GT(stored(), 1) << "the logon stores a block ahead";
    }

    // The i-th ladder click of a burst: a limit buy of one ES, each a tick above the last.
    static double priceOf(int i) { return 5000.0 + 0.25 * i; }
    bool click(int i)
    {
        return shell->routeTicketToBroker(QStringLiteral("ES"), QStringLiteral("BUY"), 1, priceOf(i), 0,
                                          QStringLiteral("LIMIT"), QStringLiteral("DAY"), 0, 0);
    }

    // What the counter's file holds: the first number no order may use yet.
    qint64 stored() const
    {
        QFile file(shell->orderState->clOrdNumberFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
    }

    static qint64 numberOf(const testing::Inbound& message)
    {
        const QByteArray id = message.value(11);
        return id.mid(id.lastIndexOf('-') + 1).toLongLong();
    }

    // Everything the session sent before this is at the acceptor once it answers.
    bool caughtUp(const QByteArray& id)
    {
        acceptor.sendTestRequest(id);
        return QTest::qWaitFor(
            [&] {
                const auto beat = acceptor.last("0");
                return beat && beat->value(112) == id;
            },
            5000);
    }

    // A working order the broker acknowledged: the one Modify and Cancel act on.
    QString placeWorking()
    {
        const int before = acceptor.count("D");
        EXPECT_TRUE(click(0));
        EXPECT_TRUE(acceptor.waitFor("D", before + 1));
        const QByteArray id = acceptor.last("D")->value(11);
        acceptor.sendExecutionReport(id, '0', '0', 0, 0, 0, 0);
        const QString orderId = QString::fromUtf8(id);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const OrderRow* row = orderRegistry(shell.get()).find(orderId);
                return row && row->status == OrdersModel::Working;
            },
            5000));
        return orderId;
    }

    uint8_t statusOf(const QString& orderId) const
    {
        const OrderRow* row = orderRegistry(shell.get()).find(orderId);
        return row ? row->status : 0xff;
    }

    QString statusLine() const { return shell->statusBar()->currentMessage(); }

    QTemporaryDir dir;
    std::shared_ptr<CounterDisk> disk = std::make_shared<CounterDisk>();
    testing::FixAcceptor acceptor;
    std::unique_ptr<MainShellWindow> shell;
};

// Clicks whose numbers the file does not cover yet: the run's first, before the block the
// logon asked for landed, or a burst past the block stored ahead.
struct BurstCase {
    const char* name;
    bool blockLandedAtLogon;
    int pastTheBlock;  // clicks past what the file covers once held
};

void PrintTo(const BurstCase& c, std::ostream* out)
{
    *out << c.name;
}

class OrderNumberBurstTest : public OrderNumberWaitTest, public ::testing::WithParamInterface<BurstCase> {};

TEST_P(OrderNumberBurstTest, OrdersPastTheStoredNumbersWaitOffTheGuiThreadAndGoOutInOrder)
{
    const BurstCase& c = GetParam();
    if (!c.blockLandedAtLogon)
        disk->hold();
    goOnline(c.blockLandedAtLogon);
    const int burst = int(std::max<qint64>(stored() - 1, 0)) + c.pastTheBlock;
    disk->hold();
    {
        const testing_support::FileCallRecorder calls;
        for (int i = 0; i < burst; ++i)
            ASSERT_TRUE(click(i));
        EXPECT_EQ(calls.callsOn("clordid_seq.dat"), 0) << "the GUI thread wrote the counter";
    }
    EXPECT_FALSE(disk->forcedByDeadline()) << "a click waited on the GUI thread for the counter's write";
    ASSERT_TRUE(caughtUp("while-held"));
    EXPECT_LT(acceptor.count("D"), burst) << "the orders past the stored block wait for theirs";
    for (const testing::Inbound& order : acceptor.received("D"))
        EXPECT_LT(numberOf(order), stored()) << "an order went out with a number the file does not cover";

    disk->open();
    ASSERT_TRUE(acceptor.waitFor("D", burst, 10000)) << acceptor.count("D") << " of " << burst;
    ASSERT_TRUE(caughtUp("after"));
    const QList<testing::Inbound> orders = acceptor.received("D");
    ASSERT_EQ(orders.size(), burst) << "each order went out once";
    for (int i = 0; i < burst; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(numberOf(orders[i]), i + 1) << "in the order clicked, numbers unique";
        EXPECT_DOUBLE_EQ(orders[i].value(44).toDouble(), priceOf(i));
        EXPECT_LT(numberOf(orders[i]), stored());
    }
    EXPECT_TRUE(acceptor.violations().isEmpty()) << acceptor.violations().join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Clicks, OrderNumberBurstTest,
                         ::testing::Values(BurstCase{"before_the_logons_block_landed", false, 5},
                                           BurstCase{"past_the_stored_block", true, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrderNumberWaitTest, ABlockThatCannotBeWrittenRefusesTheWaitingOrdersAndSendsNone)
{
    goOnline();
    const qint64 covered = stored();
    const int burst = int(covered) + 6;
    QStringList toasts;
    ToastManager::instance().setRecorder([&toasts](int, const QString& text) { toasts.append(text); });
    disk->hold();
    disk->setFailing(true);
    for (int i = 0; i < burst; ++i)
        ASSERT_TRUE(click(i));
    disk->open();
    const QString told = QStringLiteral("ORDER NOT SENT — Order NOT sent — I could not save the order-number counter (%1); nothing was "
                                        "routed")
                             .arg(QDir::toNativeSeparators(shell->orderState->clOrdNumberFile));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toasts.isEmpty(); }, 5000));
    EXPECT_EQ(toasts, QStringList{told}) << "told once, for all the waiting orders";
    ToastManager::instance().setRecorder({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return acceptor.count("D") == int(covered) - 1; }, 5000))
        << acceptor.count("D") << " went out";
    ASSERT_TRUE(caughtUp("after-refusal"));
    EXPECT_EQ(acceptor.count("D"), covered - 1) << "only the numbers the file covers went out";
    for (const testing::Inbound& order : acceptor.received("D"))
        EXPECT_LT(numberOf(order), covered);
    EXPECT_EQ(stored(), covered) << "the file keeps what it held";
    EXPECT_EQ(orderRegistry(shell.get()).count(), int(covered) - 1) << "a refused order leaves no row";
    for (qint64 n = covered; n < burst + 1; ++n)
        EXPECT_TRUE(logged("ERROR Order numbered " + std::to_string(n) + " NOT sent")) << n;

    // Once the disk takes writes again the next order is numbered past every refused one.
    disk->setFailing(false);
    ASSERT_TRUE(click(burst));
    ASSERT_TRUE(acceptor.waitFor("D", int(covered)));
    EXPECT_GT(numberOf(*acceptor.last("D")), qint64(burst)) << "a refused order's number is never used again";
    EXPECT_LT(numberOf(*acceptor.last("D")), stored());
}

TEST_F(OrderNumberWaitTest, AModifyAndACancelWaitingForTheirNumbersGoOutInTheOrderAsked)
{
    goOnline();
    const QString orderId = placeWorking();
    shell->orderState->askModifyPrice = [](const QString&, double) -> std::optional<double> { return 4990.0; };
    // The rest of the stored block goes to a burst; what follows waits for the next one.
    disk->hold();
    const int burst = int(stored()) - 1;
    for (int i = 1; i < burst; ++i)
        ASSERT_TRUE(click(i));
    shell->onOrderModifyRequested(orderId);
    EXPECT_EQ(statusLine(), QStringLiteral("Modify requested for %1").arg(orderId));
    EXPECT_EQ(statusOf(orderId), OrdersModel::PendingModify) << "shown as on its way";
    EXPECT_TRUE(shell->onOrderCancelRequested(orderId));
    EXPECT_EQ(statusLine(), QStringLiteral("Cancel requested for %1").arg(orderId));
    EXPECT_EQ(statusOf(orderId), OrdersModel::PendingCancel);
    ASSERT_TRUE(caughtUp("while-held"));
    EXPECT_EQ(acceptor.count("G"), 0) << "the replace waits for its number";
    EXPECT_EQ(acceptor.count("F"), 0) << "the cancel waits behind it";

    disk->open();
    ASSERT_TRUE(acceptor.waitFor("F", 1, 10000));
    ASSERT_TRUE(caughtUp("after"));
    ASSERT_EQ(acceptor.count("G"), 1);
    ASSERT_EQ(acceptor.count("F"), 1);
    const testing::Inbound replace = *acceptor.last("G");
    const testing::Inbound cancel = *acceptor.last("F");
    EXPECT_EQ(replace.value(41), orderId.toUtf8());
    EXPECT_EQ(cancel.value(41), orderId.toUtf8());
    EXPECT_LT(replace.seqNum, cancel.seqNum) << "the cancel never overtakes the replace before it";
    EXPECT_LT(numberOf(replace), numberOf(cancel));
    EXPECT_LT(numberOf(cancel), stored());
    std::set<qint64> numbers;
    for (const testing::Inbound& message : acceptor.received())
        if (!message.value(11).isEmpty())
            EXPECT_TRUE(numbers.insert(numberOf(message)).second) << "number used twice: " << numberOf(message);
}

// What happens to an order while its cancel waits for its number is what the cancel acts on:
// a part fill stays booked on its row, and a replace's answer that renamed the order is
// followed to its new name, never dropped.
struct WaitedCancelCase {
    const char* name;
    bool renamed;  // a replace sent before the cancel is answered while the cancel waits
};

void PrintTo(const WaitedCancelCase& c, std::ostream* out)
{
    *out << c.name;
}

class WaitedCancelTest : public OrderNumberWaitTest, public ::testing::WithParamInterface<WaitedCancelCase> {};

TEST_P(WaitedCancelTest, ACancelThatWaitedForItsNumberActsOnTheRowAsItIsThen)
{
    const WaitedCancelCase& c = GetParam();
    {
        goOnline();
        ASSERT_TRUE(shell->routeTicketToBroker(QStringLiteral("ES"), QStringLiteral("BUY"), 2, 5000, 0,
                                               QStringLiteral("LIMIT"), QStringLiteral("DAY"), 0, 0));
        ASSERT_TRUE(acceptor.waitFor("D"));
        const QByteArray asked = acceptor.last("D")->value(11);
        acceptor.sendExecutionReport(asked, '0', '0', 0, 0, 0, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return statusOf(QString::fromUtf8(asked)) == OrdersModel::Working; }, 5000));
        QByteArray current = asked;
        if (c.renamed) {
            shell->orderState->askModifyPrice = [](const QString&, double) -> std::optional<double> { return 4990.0; };
            shell->onOrderModifyRequested(QString::fromUtf8(asked));
            ASSERT_TRUE(acceptor.waitFor("G"));
            current = acceptor.last("G")->value(11);
        }
        disk->hold();
        const int rest = int(stored()) - numberOf(*acceptor.last(c.renamed ? "G" : "D")) - 1;
        for (int i = 0; i < rest; ++i)
            ASSERT_TRUE(click(i + 1));
        EXPECT_TRUE(shell->onOrderCancelRequested(QString::fromUtf8(asked)));
        ASSERT_TRUE(caughtUp("while-held"));
        ASSERT_EQ(acceptor.count("F"), 0) << "the cancel waits for its number";

        if (c.renamed) {
            testing::ExecReport replaced;
            replaced.clOrdId = current;
            replaced.origClOrdId = asked;
            replaced.execType = '5';
            replaced.ordStatus = '0';
            acceptor.sendExecutionReport(replaced);
            ASSERT_TRUE(QTest::qWaitFor([&] { return statusOf(QString::fromUtf8(current)) != 0xff; }, 5000));
        } else {
            acceptor.sendExecutionReport(asked, 'F', '1', 1, 5000, 1, 5000);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    const OrderRow* row = orderRegistry(shell.get()).find(QString::fromUtf8(asked));
                    return row && row->filled == 1;
                },
                5000));
        }
        disk->open();
        ASSERT_TRUE(acceptor.waitFor("F", 1, 10000)) << "the waiting cancel went out";
        EXPECT_EQ(acceptor.last("F")->value(41), current) << "under the order's name now";
        const OrderRow* row = orderRegistry(shell.get()).find(QString::fromUtf8(current));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->status, OrdersModel::PendingCancel);
        if (!c.renamed)
            EXPECT_EQ(row->filled, 1) << "the part fill stays booked";
    }
}

INSTANTIATE_TEST_SUITE_P(Meanwhile, WaitedCancelTest,
                         ::testing::Values(WaitedCancelCase{"a_part_fill_lands", false},
                                           WaitedCancelCase{"a_replace_renames_the_order", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A row only the panel holds (an order of the broker's own list) joins the registry once a
// request for it went out: a cancel refused while it waited leaves it as it was.
TEST_F(OrderNumberWaitTest, APanelRowsCancelRefusedWhileWaitingStaysWorkingAndOutOfTheRegistry)
{
    shell->createOrdersDock();
    ASSERT_TRUE(shell->tradeDockState->ordersWindow);
    OrdersModel& panel = *shell->tradeDockState->ordersWindow->model();
    goOnline();
    OrderRow listed;
    listed.orderId = QStringLiteral("BK-7");
    listed.symbol = QStringLiteral("ES");
    listed.quantity = 1;
    listed.limitPrice = 5000;
    listed.status = OrdersModel::Working;
    panel.appendOrder(listed);
    const auto panelStatus = [&] { return panel.row(panel.rowForOrderId(listed.orderId)).status; };

    disk->hold();
    disk->setFailing(true);
    const int rest = int(stored()) - 1;
    for (int i = 0; i < rest; ++i)
        ASSERT_TRUE(click(i));
    const int registered = orderRegistry(shell.get()).count();
    EXPECT_TRUE(shell->onOrderCancelRequested(listed.orderId));
    EXPECT_EQ(panelStatus(), OrdersModel::PendingCancel) << "shown as on its way";
    EXPECT_EQ(orderRegistry(shell.get()).find(listed.orderId), nullptr);

    disk->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panelStatus() == OrdersModel::Working; }, 5000))
        << "the refused cancel leaves the row as it was";
    EXPECT_EQ(orderRegistry(shell.get()).find(listed.orderId), nullptr) << "nothing went out for it";
    EXPECT_EQ(orderRegistry(shell.get()).count(), registered);
    ASSERT_TRUE(caughtUp("after-refusal"));
    EXPECT_EQ(acceptor.count("F"), 0);
    EXPECT_TRUE(logged("ERROR Order numbered " + std::to_string(rest + 1) + " NOT sent")) << rest + 1;
}

// A window that goes while orders wait for their number sends none of them, and says so.
TEST_F(OrderNumberWaitTest, OrdersStillWaitingWhenTheWindowGoesAreRefusedInTheLog)
{
    goOnline();
    const qint64 covered = stored();
    const int burst = int(covered) + 3;
    disk->hold();
    for (int i = 0; i < burst; ++i)
        ASSERT_TRUE(click(i));
    ASSERT_TRUE(QTest::qWaitFor([&] { return acceptor.count("D") == int(covered) - 1; }, 5000));
    disk->open();
    shell.reset();
    // What the session sent before it went is at the acceptor once the line has closed.
    ASSERT_TRUE(acceptor.waitForDisconnect());
    EXPECT_EQ(acceptor.count("D"), covered - 1) << "none of the waiting orders went out";
    for (qint64 n = covered; n < burst + 1; ++n)
        EXPECT_TRUE(logged("ERROR Order numbered " + std::to_string(n)
                           + " NOT sent: the terminal closed before its order number was stored"))
            << n;
}

// The counter's file is read on its own thread at logon, and the leftover of a killed write
// beside it swept there too: an order clicked as the session turns online waits for that
// read and goes out numbered from what the file held, once the block past it is stored.
TEST_F(OrderNumberWaitTest, TheCounterIsReadOffTheGuiThreadAndAnOrderAtLogonIsNumberedFromIt)
{
    const QString counter = shell->orderState->clOrdNumberFile;
    QString error;
    ASSERT_TRUE(writeStoredNumber(counter, 500, &error)) << error.toStdString();
    const QString leftover = counter + QStringLiteral(".a1b2c3");
    {
        QFile file(leftover);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("9\n");
    }
    std::optional<bool> routed;
    {
        const testing_support::FileCallRecorder calls;
        FixSessionConfig config;
        config.port = acceptor.port();
        config.sequenceFile = dir.filePath(QStringLiteral("broker_seq.dat"));
        config.heartBtIntSecs = 30;
        shell->setupFixSession(config, true);
        ASSERT_TRUE(shell->fixSession);
        QObject::connect(shell->fixSession, &FixSession::stateChanged, shell.get(), [&](FixSession::State state) {
            if (state == FixSession::Online && !routed)
                routed = click(0);
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return routed.has_value(); }, 5000)) << "never online";
        EXPECT_TRUE(*routed);
        ASSERT_TRUE(acceptor.waitFor("D")) << "the order never went out";
        EXPECT_EQ(calls.callsOn("clordid_seq"), 0) << "the GUI thread touched the counter's files";
    }
    EXPECT_EQ(numberOf(*acceptor.last("D")), 500);
    EXPECT_GT(stored(), 500) << "the number went out before the file covered it";
    EXPECT_FALSE(QFileInfo::exists(leftover)) << "the read did not sweep the leftover";
}

} // namespace
} // namespace veltrane

// Broker orders working from before a restart: the window built again on the same data
// folder holds them, the caps count them, the lockout cancels them once the session is
// up, and the broker's own list after logon confirms or ends them.

#include "shell/MainShellWindow.h"
#include "shell/ShellOrderHelpers.h"

#include "fix/FixSession.h"
#include "shell/OrderRegistry.h"
#include "shell/OrderRegistryStore.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellPromptState.h"
#include "ui/ToastManager.h"

#include "FixAcceptor.h"
#include "ShellTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace veltrane {
namespace {

constexpr char kFirst[] = "veltrane-000001";
constexpr char kSecond[] = "veltrane-000002";

class RestoredBrokerOrdersTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(acceptor.listen());
        startShell();
    }

    void TearDown() override
    {
        shell.reset();
        ToastManager::instance().setRecorder({});
        ShellFixture::TearDown();
    }

    // A new window on the same data folder, as the terminal starts again.
    void startShell()
    {
        shell.reset();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->orderState->inBackgroundProbe = [] { return false; };
        shell->orderState->clOrdNumberFile = dir.filePath(QStringLiteral("clordid_seq.dat"));
        shell->promptState->runModalBox = [this](QWidget* widget) {
            if (auto* box = qobject_cast<QMessageBox*>(widget))
                boxTitles.append(box->windowTitle());
            widget->deleteLater();
        };
        ToastManager::instance().setRecorder([this](int level, const QString& text) {
            if (level == ToastManager::Warning)
                toasts.append(text);
        });
    }

    void goOnline(bool checkTheBook)
    {
        FixSessionConfig config;
        config.port = acceptor.port();
        config.sequenceFile = dir.filePath(QStringLiteral("broker_seq.dat"));
        config.heartBtIntSecs = 30;
        config.reconcileOnLogon = checkTheBook;
        shell->setupFixSession(config, true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shell->fixOnline; }, 5000)) << "never online";
        // The counter's block asked at logon has landed, as it has long before a trader's first order.
        flushClOrdNumbers(shell.get());
    }

    // A limit buy sent through the ticket's broker road and acknowledged as working.
    void placeWorkingBuy(const char* id, int qty, double price)
    {
        const int before = acceptor.count("D");
        ASSERT_TRUE(shell->routeTicketToBroker(QStringLiteral("ES"), QStringLiteral("BUY"), qty, price, 0,
                                               QStringLiteral("LIMIT"), QStringLiteral("GTC"), 0, 0));
        ASSERT_TRUE(acceptor.waitFor("D", before + 1));
        ASSERT_EQ(acceptor.last("D")->value(11), QByteArray(id));
        acceptor.sendExecutionReport(id, '0', '0', 0, 0, 0, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return row(id) && row(id)->status == OrdersModel::Working; }, 5000));
    }

    // The first run: two working buys of ES, then the window goes away.
    void firstRunLeavesTwoWorkingBuys()
    {
        ASSERT_NO_FATAL_FAILURE(goOnline(false));
        ASSERT_NO_FATAL_FAILURE(placeWorkingBuy(kFirst, 2, 4990));
        ASSERT_NO_FATAL_FAILURE(placeWorkingBuy(kSecond, 1, 4980));
        startShell();
        ASSERT_TRUE(acceptor.waitForDisconnect());
    }

    const OrderRow* row(const char* id) const { return orderRegistry(shell.get()).find(QString::fromLatin1(id)); }

    // The start's one alarm that the orders of the last run are not known, and why.
    void expectTheLastRunsOrdersUnknown(const QString& because) const
    {
        ASSERT_EQ(toasts.size(), 1);
        EXPECT_TRUE(toasts[0].startsWith(QStringLiteral("Broker orders — The stored list of working broker orders (")))
            << toasts[0].toStdString();
        EXPECT_TRUE(toasts[0].contains(because)) << toasts[0].toStdString();
        EXPECT_TRUE(toasts[0].contains(QStringLiteral("are not counted by the caps nor cancelled by the lockout")));
    }

    QStringList cancelsSent() const
    {
        QStringList ids;
        for (const testing::Inbound& cancel : acceptor.received("F"))
            ids.append(QString::fromUtf8(cancel.value(41)));
        return ids;
    }

    QTemporaryDir dir;
    // Orders are answered only as each test scripts it: they stay working.
    testing::FixAcceptor acceptor;
    std::unique_ptr<MainShellWindow> shell;
    QStringList toasts;
    QStringList boxTitles;
};

TEST_F(RestoredBrokerOrdersTest, AWorkingOrderOfTheLastRunIsCountedByTheCapAndCancelledByTheLockout)
{
    ASSERT_NO_FATAL_FAILURE(firstRunLeavesTwoWorkingBuys());
    testing_support::TestSettings().setValue(QStringLiteral("risk/max_position_qty"), 4);

    EXPECT_TRUE(shell->refuseIfOverRiskCaps(QStringLiteral("ES"), true, 2));
    EXPECT_EQ(toasts, QStringList{QStringLiteral(
                          "RISK CAP — Position would reach 5 ES — max position is 4 (Settings → Risk).")})
        << "the three working lots of the last run count as filled";

    ASSERT_NO_FATAL_FAILURE(goOnline(false));
    shell->engageRiskLockout(-600.0, 500.0, false);
    ASSERT_TRUE(acceptor.waitFor("F", 2));
    EXPECT_EQ(cancelsSent(), (QStringList{QString::fromLatin1(kFirst), QString::fromLatin1(kSecond)}));
    EXPECT_EQ(row(kFirst)->status, OrdersModel::PendingCancel);
}

TEST_F(RestoredBrokerOrdersTest, ALockoutEngagedBeforeTheSessionIsUpCancelsOnceItIs)
{
    ASSERT_NO_FATAL_FAILURE(firstRunLeavesTwoWorkingBuys());
    shell->engageRiskLockout(-600.0, 500.0, true);
    ASSERT_EQ(acceptor.count("F"), 0);

    ASSERT_NO_FATAL_FAILURE(goOnline(false));

    ASSERT_TRUE(acceptor.waitFor("F", 2));
    EXPECT_EQ(cancelsSent(), (QStringList{QString::fromLatin1(kFirst), QString::fromLatin1(kSecond)}));
}

TEST_F(RestoredBrokerOrdersTest, TheBrokersListAfterLogonConfirmsOneAndEndsTheOther)
{
    ASSERT_NO_FATAL_FAILURE(firstRunLeavesTwoWorkingBuys());
    testing::BrokerOrderRow stillThere;
    stillThere.clOrdId = kFirst;
    stillThere.symbol = "ES";
    stillThere.orderQty = 2;
    stillThere.leavesQty = 1;
    stillThere.price = 4990;
    acceptor.setBrokerWorkingOrders({stillThere});
    shell->engageRiskLockout(-600.0, 500.0, true);

    ASSERT_NO_FATAL_FAILURE(goOnline(true));

    ASSERT_TRUE(QTest::qWaitFor([&] { return row(kSecond) == nullptr; }, 5000))
        << "the order the broker no longer holds leaves the book";
    ASSERT_NE(row(kFirst), nullptr);
    EXPECT_DOUBLE_EQ(row(kFirst)->filled, 1) << "one of its two lots filled while we were away";
    EXPECT_TRUE(logged("order registry: veltrane-000002 of the last run is not working at the broker"));
    EXPECT_EQ(shell->statusBar()->currentMessage(),
              QStringLiteral("Broker book checked — 1 order(s) from before the restart no longer work at the broker "
                             "and are off the book"));
    ASSERT_TRUE(acceptor.waitFor("F", 1)) << "the locked day cancels what the broker still holds";
    EXPECT_EQ(cancelsSent(), QStringList{QString::fromLatin1(kFirst)});
    EXPECT_FALSE(boxTitles.contains(QStringLiteral("Broker book check")))
        << "an order taken off the book is no difference left to show";
}

// What filled of an order before the restart stays booked once: the broker's report of it
// again, under an ExecID of its own, adds nothing; the next lot is new.
TEST_F(RestoredBrokerOrdersTest, APartFilledBeforeTheRestartIsNotBookedAgain)
{
    ASSERT_NO_FATAL_FAILURE(goOnline(false));
    ASSERT_NO_FATAL_FAILURE(placeWorkingBuy(kFirst, 2, 4990));
    const auto fill = [this](double cumQty, const char* execId) {
        testing::ExecReport report;
        report.clOrdId = kFirst;
        report.execType = 'F';
        report.ordStatus = cumQty >= 2 ? '2' : '1';
        report.cumQty = cumQty;
        report.avgPx = 4990;
        report.lastQty = 1;
        report.lastPx = 4990;
        report.execId = QByteArray(execId);
        acceptor.sendExecutionReport(report);
    };
    fill(1, "X-1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->liveFillBook.value(QStringLiteral("ES")).qty == 1; }, 5000));
    startShell();
    ASSERT_TRUE(acceptor.waitForDisconnect());
    ASSERT_NE(row(kFirst), nullptr);
    ASSERT_EQ(shell->liveFillBook.value(QStringLiteral("ES")).qty, 1);
    ASSERT_NO_FATAL_FAILURE(goOnline(false));

    fill(1, "X-1-again");
    fill(2, "X-2");

    ASSERT_TRUE(QTest::qWaitFor([&] { return row(kFirst) == nullptr; }, 5000)) << "the order filled";
    // The row ends with the report; the lot reaches the live book once the journal has it.
    settleLiveFills(shell.get());
    EXPECT_EQ(shell->liveFillBook.value(QStringLiteral("ES")).qty, 2);
}

TEST_F(RestoredBrokerOrdersTest, AnUnreadableStoreIsReportedAndSetAside)
{
    const QString path = OrderRegistryStore::defaultPath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"version":1,"orders":[{"clOrdId":"veltrane-000001")");
    file.close();

    EXPECT_EQ(orderRegistry(shell.get()).count(), 0);

    ASSERT_NO_FATAL_FAILURE(expectTheLastRunsOrdersUnknown(QStringLiteral("could not be read and was set aside")));
    EXPECT_TRUE(logged("ERROR"));
    EXPECT_FALSE(QFileInfo::exists(path));
    const QStringList aside =
        QFileInfo(path).absoluteDir().entryList({QStringLiteral("order_registry.json.damaged-*")});
    EXPECT_EQ(aside.size(), 1);
}

// The file gone after a run stored its orders: the next start says the orders of the last
// run are not known, as for a file it cannot read, instead of starting on an empty book.
TEST_F(RestoredBrokerOrdersTest, AStoreGoneAfterARunIsReportedAndNotTakenForAnEmptyBook)
{
    ASSERT_NO_FATAL_FAILURE(firstRunLeavesTwoWorkingBuys());
    shell.reset();
    ASSERT_TRUE(QFile::remove(OrderRegistryStore::defaultPath()));
    startShell();
    toasts.clear();

    EXPECT_EQ(orderRegistry(shell.get()).count(), 0);

    ASSERT_NO_FATAL_FAILURE(expectTheLastRunsOrdersUnknown(QStringLiteral("is missing although it was written before")));
    EXPECT_TRUE(logged("WARN"));
}

// An order whose row does not reach the disk is not sent: the broker never gets it, and
// the trader is told where the save failed.
TEST_F(RestoredBrokerOrdersTest, AnOrderWhoseRowCannotBeSavedIsNotSent)
{
    ASSERT_NO_FATAL_FAILURE(goOnline(false));
    ASSERT_EQ(orderRegistry(shell.get()).count(), 0);
    // A folder where the file goes: every write of the list fails from here on.
    ASSERT_TRUE(QDir().mkpath(OrderRegistryStore::defaultPath()));

    ASSERT_TRUE(shell->routeTicketToBroker(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 4990, 0,
                                           QStringLiteral("LIMIT"), QStringLiteral("GTC"), 0, 0));
    const QString refusal = QStringLiteral("Order NOT sent — I could not save the working broker orders to ");
    ASSERT_TRUE(testing_support::waitFor([&] { return shell->statusBar()->currentMessage().startsWith(refusal); }))
        << shell->statusBar()->currentMessage().toStdString();

    EXPECT_EQ(acceptor.count("D"), 0) << "the broker got an order the terminal could not store";
    EXPECT_EQ(orderRegistry(shell.get()).count(), 0);
    EXPECT_TRUE(logged("NOT sent: its row did not reach"));
}

// The lockout engages while a new order's row is still on its way to the disk: the frame
// that waits for it goes out only as an exit. One that adds to the position is ended here
// by the lockout's cancel; one that reduces it passes the ticket's gate at the send.
TEST_F(RestoredBrokerOrdersTest, AnOrderTheLockoutCatchesBeforeItsFrameGoesOutIsSentOnlyAsAnExit)
{
    struct Case {
        std::string name;
        const char* side;
        bool sent;
    };
    const std::vector<Case> cases = {
        {"a buy that adds to the long", "BUY", false},
        {"a sell that reduces it", "SELL", true},
    };
    const QString refusal = QStringLiteral("Broker order refused — daily loss limit hit");
    ASSERT_NO_FATAL_FAILURE(goOnline(false));
    shell->liveFillBook.insert(QStringLiteral("ES"), LiveBookEntry{2, 5000.0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell->releaseRiskLockout();
        toasts.clear();
        const std::size_t logFrom = logText().size();

        ASSERT_TRUE(shell->routeTicketToBroker(QStringLiteral("ES"), QString::fromLatin1(c.side), 1, 4990, 0,
                                               QStringLiteral("LIMIT"), QStringLiteral("GTC"), 0, 0));
        ASSERT_EQ(orderRegistry(shell.get()).count(), 1) << "the row waits for the disk";
        // No turn of the event loop yet: the row's landing has not come back to the window.
        shell->engageRiskLockout(-600.0, 500.0, false);

        if (c.sent) {
            ASSERT_TRUE(acceptor.waitFor("D")) << "the exit was refused under the lockout";
            EXPECT_EQ(orderRegistry(shell.get()).count(), 1);
        } else {
            ASSERT_TRUE(testing_support::waitFor([&] { return orderRegistry(shell.get()).count() == 0; }));
            EXPECT_EQ(acceptor.count("D"), 0) << "an entry went out under the lockout";
        }
        EXPECT_EQ(logged("ended before it was sent", logFrom), !c.sent) << logText().substr(logFrom);
        EXPECT_EQ(toasts.filter(refusal).size(), 0) << toasts.join('\n').toStdString();
    }
}

} // namespace
} // namespace veltrane

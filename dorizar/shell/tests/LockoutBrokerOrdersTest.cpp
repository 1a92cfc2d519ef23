// The lockout's hold on the orders working at the broker, on the live route over a real
// socket: an exit larger than the live position is replaced by one of its size, and a
// cancel the broker refuses is sent again, then left to the trader with a warning.

#include "shell/MainShellWindow.h"
#include "shell/ShellOrderHelpers.h"

#include "fix/FixSession.h"
#include "journal/TradeStore.h"
#include "shell/OrderRegistry.h"
#include "shell/ShellOrderState.h"
#include "ui/ToastManager.h"

#include "FixAcceptor.h"
#include "ShellTestSupport.h"

#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

namespace veltrane {
namespace {

constexpr auto kBrokerTrimToast = "RISK LOCKED — Asked the broker to cut %1 working exit order(s) down to the open "
                                  "position: filled whole they would have reversed it.";
constexpr auto kCancelFlagToast = "RISK LOCKED — The broker refused to cancel %1: BUY 2 ES still works and would add "
                                  "risk (too late to cancel). Cancel it with the broker.";

class LockoutBrokerOrdersTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        freshShell();
    }

    void TearDown() override
    {
        ToastManager::instance().setRecorder({});
        shell.reset();
        ShellFixture::TearDown();
    }

    // A new shell over empty books and a new broker, logged on: each session starts its
    // own numbers, as a first logon does.
    void freshShell()
    {
        shell.reset();
        acceptor = std::make_unique<testing::FixAcceptor>();
        dir = std::make_unique<QTemporaryDir>();
        TradeStore::instance().clearTradesForTests();
        testing_support::forgetSavedPaperBooks();
        testing_support::forgetStoredBrokerOrders();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->orderState->inBackgroundProbe = [] { return false; };
        shell->orderState->clOrdNumberFile = dir->filePath(QStringLiteral("clordid_seq.dat"));
        shell->orderState->liveFillBookPath = dir->filePath(QStringLiteral("live_fills.json"));
        shell->liveFillBook.clear();
        // The shell takes the toast host when it is built: the recorder goes in after it.
        toasts.clear();
        ToastManager::instance().setRecorder([this](int, const QString& text) { toasts.append(text); });
        ASSERT_TRUE(acceptor->listen());
        FixSessionConfig config;
        config.port = acceptor->port();
        config.sequenceFile = dir->filePath(QStringLiteral("broker_seq.dat"));
        config.reconnectInitialBackoffSecs = 30;  // no surprise reconnects inside a test
        shell->setupFixSession(config, true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shell->fixOnline; }, 5000));
    }

    // Everything the acceptor sent before is handled, and everything the shell sent
    // before its answer has arrived, once the session answers this.
    void caughtUp()
    {
        const QByteArray id = "caught-up-" + QByteArray::number(++requests);
        acceptor->sendTestRequest(id);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (const testing::Inbound& heartbeat : acceptor->received("0"))
                if (heartbeat.value(112) == id)
                    return true;
            return false;
        }, 5000));
    }

    // A ticket order at the broker; its ClOrdID.
    QByteArray route(const char* symbol, bool buy, int qty, double limit, double stop = 0.0)
    {
        const int before = acceptor->count("D");
        EXPECT_TRUE(shell->routeTicketToBroker(QString::fromLatin1(symbol), buy ? QStringLiteral("BUY") : QStringLiteral("SELL"),
                                               qty, limit, stop, stop > 0 ? QStringLiteral("STOP") : QStringLiteral("LIMIT"),
                                               QStringLiteral("DAY"), 0.0, 0.0));
        EXPECT_TRUE(acceptor->waitFor("D", before + 1));
        return acceptor->last("D")->value(11);
    }

    // A live position the broker filled at 5000, booked as the terminal books it.
    void holdLive(const char* symbol, int qty)
    {
        const QByteArray id = route(symbol, qty > 0, std::abs(qty), 5000.0);
        acceptor->sendExecutionReport(id, 'F', '2', std::abs(qty), 5000, std::abs(qty), 5000);
        caughtUp();
        settleLiveFills(shell.get());
        ASSERT_EQ(shell->netPositionQty(QString::fromLatin1(symbol)), qty);
    }

    // A working order at the broker, acknowledged.
    QByteArray working(const char* symbol, bool buy, int qty, double limit, double stop = 0.0)
    {
        const QByteArray id = route(symbol, buy, qty, limit, stop);
        acceptor->sendExecutionReport(id, '0', '0', 0, 0, 0, 0);
        return id;
    }

    const OrderRow* row(const QByteArray& id) const { return orderRegistry(shell.get()).find(QString::fromUtf8(id)); }

    void lock()
    {
        caughtUp();
        toasts.clear();
        shell->checkDailyLossLimit(-600.0, 0.0);
        ASSERT_TRUE(shell->riskLocked);
    }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<testing::FixAcceptor> acceptor;
    std::unique_ptr<MainShellWindow> shell;
    QStringList toasts;
    int requests = 0;
};

TEST_F(LockoutBrokerOrdersTest, ABrokerExitLargerThanThePositionIsReplacedByOneOfItsSize)
{
    struct Case {
        const char* name;
        const char* symbol;
        int held;       // the live position
        bool stop;      // a stop, else a limit
        int qty;        // the exit's quantity
        int filled;     // of it, before the lockout
        std::optional<int> replacedBy;  // the replace's OrderQty; none: left as it is
    };
    const std::vector<Case> cases = {
        {"sell 3 against long 1", "ES", 1, false, 3, 0, 1},
        {"a stop of 3 against long 2", "NQ", 2, true, 3, 0, 2},
        {"an exact exit stays", "YM", 1, false, 1, 0, std::nullopt},
        {"a part-filled exit keeps its fill: 1 of 5 filled against long 3", "RTY", 3, false, 5, 1, 3},
        {"buy 2 against short 1", "CL", -1, false, 2, 0, 1},
    };
    // Exits on the far side of the market: a stop 10 points away, a limit 10 points into profit.
    const auto limit = [](const Case& c) { return c.stop ? 0.0 : c.held < 0 ? 4990.0 : 5010.0; };
    const auto stop = [](const Case& c) { return !c.stop ? 0.0 : c.held < 0 ? 5010.0 : 4990.0; };
    std::vector<QByteArray> exits;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        holdLive(c.symbol, c.held);
        ASSERT_FALSE(HasFatalFailure());
        exits.push_back(working(c.symbol, c.held < 0, c.qty, limit(c), stop(c)));
        if (c.filled > 0)
            acceptor->sendExecutionReport(exits.back(), 'F', '1', c.filled, limit(c), c.filled, limit(c));
    }
    caughtUp();
    settleLiveFills(shell.get());
    const int replaced = int(std::count_if(cases.begin(), cases.end(), [](const Case& c) { return bool(c.replacedBy); }));

    lock();
    caughtUp();

    EXPECT_TRUE(toasts.contains(QString::fromUtf8(kBrokerTrimToast).arg(replaced))) << toasts.join(" | ").toStdString();
    EXPECT_EQ(acceptor->count("G"), replaced);
    EXPECT_EQ(acceptor->count("F"), 0) << "an exit is never cancelled by the lockout";
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        std::optional<testing::Inbound> replace;
        for (const testing::Inbound& frame : acceptor->received("G"))
            if (frame.value(41) == exits[i])
                replace = frame;
        ASSERT_EQ(replace.has_value(), c.replacedBy.has_value());
        if (!replace) {
            EXPECT_EQ(row(exits[i])->status, OrdersModel::Working) << "an exit that fits is left alone";
            continue;
        }
        EXPECT_EQ(replace->value(38), QByteArray::number(*c.replacedBy));
        EXPECT_EQ(replace->value(54), QByteArray(c.held < 0 ? "1" : "2"));
        EXPECT_DOUBLE_EQ(replace->value(c.stop ? 99 : 44).toDouble(), c.stop ? stop(c) : limit(c)) << "the price stays";
        EXPECT_EQ(row(exits[i])->status, OrdersModel::PendingModify);

        // The broker takes it: the row now works for the position's size.
        testing::ExecReport ack;
        ack.clOrdId = replace->value(11);
        ack.origClOrdId = exits[i];
        ack.execType = '5';
        ack.ordStatus = c.filled > 0 ? '1' : '0';
        ack.cumQty = c.filled;
        ack.avgPx = c.filled > 0 ? 5010 : 0;
        acceptor->sendExecutionReport(ack);
        caughtUp();
        const OrderRow* now = orderRegistry(shell.get()).find(QString::fromUtf8(ack.clOrdId));
        ASSERT_NE(now, nullptr);
        EXPECT_DOUBLE_EQ(now->quantity - now->filled, std::abs(c.held - (c.held > 0 ? c.filled : -c.filled)));
    }
}

TEST_F(LockoutBrokerOrdersTest, ACancelTheBrokerRefusesUnderTheLockIsSentAgainThenLeftToTheTraderWithAWarning)
{
    struct Case {
        const char* name;
        bool locked;
        int held;             // live ES position; the order is a buy of 2 at 4990
        bool tradersCancel;   // the trader cancels first (before the lock, when locked)
        int refusals;         // cancel rejects the broker sends, one per cancel it is sent
        bool takesTheLast;    // after them the broker cancels the order
        int cancelsSent;
        bool flagged;
    };
    const std::vector<Case> cases = {
        {"refused at every try: sent three times, then the trader is told", true, 0, false, 3, false, 3, true},
        {"the broker takes the second cancel", true, 0, false, 1, true, 2, false},
        {"a trader's cancel in flight when the lock came, then refused, is sent again", true, 0, true, 1, true, 2, false},
        {"unlocked: a refused cancel is the trader's to send again", false, 0, true, 1, false, 1, false},
        {"under the lock, a protective exit's refused cancel stays the trader's", true, -2, true, 1, false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshShell();
        ASSERT_FALSE(HasFatalFailure());
        if (c.held != 0)
            holdLive("ES", c.held);
        const QByteArray id = working("ES", true, 2, 4990.0);
        caughtUp();
        if (c.tradersCancel) {
            ASSERT_TRUE(shell->onOrderCancelRequested(QString::fromUtf8(id)));
        }
        if (c.locked)
            lock();
        ASSERT_TRUE(acceptor->waitFor("F", 1));

        for (int refused = 1; refused <= c.refusals; ++refused) {
            if (!acceptor->waitFor("F", refused)) {
                ADD_FAILURE() << "cancel " << refused << " never went out";
                break;
            }
            acceptor->sendCancelReject(acceptor->last("F")->value(11), id, "too late to cancel");
            caughtUp();
        }
        if (c.takesTheLast) {
            testing::ExecReport cancelled;
            cancelled.clOrdId = acceptor->last("F")->value(11);
            cancelled.origClOrdId = id;
            cancelled.execType = cancelled.ordStatus = '4';
            acceptor->sendExecutionReport(cancelled);
            caughtUp();
            EXPECT_EQ(row(id), nullptr) << "the order is gone once the broker cancelled it";
        } else {
            ASSERT_NE(row(id), nullptr);
            EXPECT_EQ(row(id)->status, OrdersModel::Working) << "the broker's refusal leaves it working";
        }
        EXPECT_EQ(acceptor->count("F"), c.cancelsSent);
        for (const testing::Inbound& cancel : acceptor->received("F"))
            EXPECT_EQ(cancel.value(41), id);
        const QString flag = QString::fromUtf8(kCancelFlagToast).arg(QString::fromUtf8(id));
        EXPECT_EQ(toasts.count(flag), c.flagged ? 1 : 0) << toasts.join(" | ").toStdString();
        if (c.flagged) {
            EXPECT_EQ(shell->statusBar()->currentMessage(), flag.mid(flag.indexOf(QStringLiteral("The broker"))));
        }
    }
}

} // namespace
} // namespace veltrane

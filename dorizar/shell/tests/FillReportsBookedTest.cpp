// Every fill the broker reports over the live route is booked whatever OrdStatus it comes
// with, and a report with a quantity the shell cannot book raises the session's alarm:
// the session's inbound mark moves past it either way, so nothing may go unsaid.

#include "shell/MainShellWindow.h"

#include "fix/FixSession.h"
#include "journal/TradeStore.h"
#include "shell/OrderRegistry.h"
#include "shell/ShellOrderHelpers.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellPromptState.h"

#include "FixAcceptor.h"
#include "ShellTestSupport.h"

#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace veltrane {
namespace {

// Runs a shell whose FIX session is logged on to an acceptor inside the test, so a report crosses
// the session's own receive path instead of being emitted as a signal. A test sends a report
// through the acceptor and waits in caughtUp(); only then does it read the live book, the journal,
// the registry row and the recorded box texts, since before that the report may still be under
// way.
class FillReportsBookedTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        TradeStore::instance().clearTradesForTests();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->orderState->inBackgroundProbe = [] { return false; };
        // The constructor has run by now, so the new path governs later saves and the clear drops
        // whatever the book held before it.
        shell->orderState->liveFillBookPath = dir.filePath(QStringLiteral("live_fills.json"));
        shell->liveFillBook.clear();
        // Stands in for the modal loop, which would block the test; it keeps the text and disposes
        // of the box itself.
        shell->promptState->runModalBox = [this](QWidget* box) {
            if (const auto* message = qobject_cast<QMessageBox*>(box))
                boxes.append(message->text());
            box->deleteLater();
        };
        ASSERT_TRUE(acceptor.listen());
        FixSessionConfig config;
        config.port = acceptor.port();
        config.sequenceFile = dir.filePath(QStringLiteral("broker_seq.dat"));
        // Longer than the 5-second waits, so a session that drops stays down and fails the test
        // rather than reconnecting unnoticed.
        config.reconnectInitialBackoffSecs = 30;
        shell->setupFixSession(config, true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shell->fixSession->state() == FixSession::Online; }, 5000));
    }

    void TearDown() override
    {
        // boxes is declared after shell and would be destroyed first, while the shell still holds
        // a lambda that appends to it; the reset here ends the shell before that.
        shell.reset();
        ShellFixture::TearDown();
    }

    // A working broker order: BUY 3 ESZ5 at 5000.
    void addBrokerRow(const QString& id)
    {
        OrderRow row;
        row.orderId = id;
        row.symbol = QStringLiteral("ESZ5");
        row.status = OrdersModel::Working;
        row.quantity = 3;
        row.limitPrice = 5000;
        orderRegistry(shell.get()).append(row);
    }

    // Everything sent before has been handled once the session answers this.
    bool caughtUp(const QByteArray& testReqId)
    {
        acceptor.sendTestRequest(testReqId);
        return QTest::qWaitFor(
            [&] {
                for (const testing::Inbound& heartbeat : acceptor.received("0"))
                    if (heartbeat.value(112) == testReqId)
                        return true;
                return false;
            },
            5000);
    }

    // The first lot of an order: cumulative and last quantity are both 1, average and last price
    // both 5000. ExecType and OrdStatus are free, so a trade can be paired with a status that does
    // not fit it.
    static testing::ExecReport oneLot(const QByteArray& clOrdId, char execType, char ordStatus)
    {
        testing::ExecReport report;
        report.clOrdId = clOrdId;
        report.execType = execType;
        report.ordStatus = ordStatus;
        report.cumQty = report.lastQty = 1;
        report.avgPx = report.lastPx = 5000;
        return report;
    }

    // Open trades are included because these buys are never closed. Only entry fills are summed,
    // so a lot that closed a position would not count.
    static int journaledQty()
    {
        TradeFilter filter;
        filter.includeOpen = true;
        int total = 0;
        for (const JournalTrade& trade : TradeStore::instance().trades(filter))
            for (const JournalFill& fill : trade.entryFills)
                total += fill.qty;
        return total;
    }

    int liveQty() const { return shell->liveFillBook.value(QStringLiteral("ESZ5")).qty; }
    const OrderRow* row(const QString& id) const { return orderRegistry(shell.get()).find(id); }

    QTemporaryDir dir;
    testing::FixAcceptor acceptor;
    std::unique_ptr<MainShellWindow> shell;
    QStringList boxes;
};

TEST_F(FillReportsBookedTest, AFillUnderAnOrdStatusOutsideTheTableIsBookedAndItsOrderShownPartFilled)
{
    // Each status gets an order of its own in the same symbol, so both books grow by one lot per
    // pass: after 'A', the third, they hold 3. Each row has 1 of its 3 lots filled, hence Partial.
    const std::vector<char> statuses = {'7', '9', 'A', 'B', 'D'};
    int booked = 0;
    for (const char status : statuses) {
        SCOPED_TRACE(std::string("OrdStatus ") + status);
        const QString id = QStringLiteral("ODD-%1").arg(QLatin1Char(status));
        addBrokerRow(id);
        acceptor.sendExecutionReport(oneLot(id.toUtf8(), 'F', status));
        ASSERT_TRUE(caughtUp("odd-" + QByteArray(1, status)));
        ++booked;
        EXPECT_EQ(liveQty(), booked);
        EXPECT_EQ(journaledQty(), booked);
        ASSERT_NE(row(id), nullptr);
        EXPECT_EQ(row(id)->status, OrdersModel::Partial);
        EXPECT_DOUBLE_EQ(row(id)->filled, 1.0);
        EXPECT_TRUE(logged("is none this terminal knows; its fill is booked and the order shown part filled"));
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_F(FillReportsBookedTest, AReportWithAQuantityThatCannotBeBookedIsLoggedAndAlarmed)
{
    struct Case {
        std::string name;
        testing::ExecReport report;
        bool heldOrder;
        std::string logLine;
    };
    // AvgPx stays 5000, so the case also shows that the average is not taken in place of the
    // missing last price.
    testing::ExecReport noPrice = oneLot("NOPX-1", 'F', '1');
    noPrice.lastPx = 0;
    testing::ExecReport unknownOrder = oneLot("veltrane-000099", 'F', '1');
    const std::vector<Case> cases = {
        {"a fill without a price", noPrice, true, "ERROR fill report for NOPX-1 NOT BOOKED: the report's LastPx is 0"},
        {"a fill taken back", oneLot("BUST-1", 'H', '1'), true,
         "ERROR fill report for BUST-1 NOT BOOKED: the broker corrected or took back a fill (ExecType H)"},
        {"a fill of an order nothing names", unknownOrder, false, "ERROR fill for veltrane-000099 NOT BOOKED"},
    };
    QSignalSpy alarms(shell->fixSession.data(), &FixSession::sessionAlarm);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alarms.clear();
        boxes.clear();
        if (c.heldOrder)
            addBrokerRow(QString::fromUtf8(c.report.clOrdId));
        const std::size_t logFrom = logText().size();
        acceptor.sendExecutionReport(c.report);
        ASSERT_TRUE(caughtUp("bad-" + c.report.clOrdId));

        EXPECT_TRUE(logged(c.logLine, logFrom)) << logText().substr(logFrom);
        ASSERT_EQ(alarms.count(), 1);
        EXPECT_EQ(alarms.at(0).at(0).value<FixSession::Alarm>(), FixSession::FillNotBooked);
        const QString text = alarms.at(0).at(1).toString();
        EXPECT_TRUE(text.startsWith(QStringLiteral("A fill for order ") + QString::fromUtf8(c.report.clOrdId)
                                    + QStringLiteral(" could not be booked"))) << text.toStdString();
        // The box may come up after the signal, hence the wait; its text must equal the alarm's.
        EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.contains(text); }, 5000)) << "the user is shown the alarm";
        EXPECT_EQ(liveQty(), 0);
        EXPECT_EQ(journaledQty(), 0);
    }
}

} // namespace
} // namespace veltrane

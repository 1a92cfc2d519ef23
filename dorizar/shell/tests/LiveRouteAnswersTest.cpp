// The shell's live route against the scripted acceptor on 127.0.0.1: what the broker's
// answers do to the order rows, the live book and the journal, what the logon check is
// given as the terminal's own book, and a session replaced by new settings.

#include "shell/MainShellWindow.h"
#include "shell/ShellOrderHelpers.h"
#include "shell/ShellTradeDockState.h"

#include "audio/SoundEngine.h"
#include "fix/FixSession.h"
#include "fix/StoredNumberFile.h"
#include "journal/TradeStore.h"
#include "journal/TradeStoreTestHooks.h"
#include "shell/OrderRegistry.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellPromptState.h"
#include "ui/Translate.h"
#include "voice/tests/SquawkTestVoice.h"
#include "zorevav/PositionsModel.h"
#include "zorevav/PositionsWindow.h"

#include "FixAcceptor.h"
#include "ShellTestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStatusBar>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltrane {
namespace {

class LiveRouteAnswersTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        TradeStore::instance().clearTradesForTests();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->orderState->inBackgroundProbe = [] { return false; };
        shell->orderState->clOrdNumberFile = dir.filePath(QStringLiteral("clordid_seq.dat"));
        shell->orderState->liveFillBookPath = dir.filePath(QStringLiteral("live_fills.json"));
        shell->liveFillBook.clear();
        ASSERT_TRUE(acceptor.listen());
    }

    void TearDown() override
    {
        shell.reset();
        ShellFixture::TearDown();
    }

    FixSessionConfig config() const
    {
        FixSessionConfig c;
        c.port = acceptor.port();
        c.sequenceFile = dir.filePath(QStringLiteral("broker_seq.dat"));
        c.reconnectInitialBackoffSecs = 30; // no surprise reconnects inside a test
        return c;
    }

    // Spins the event loop until `done` holds; false after five seconds.
    template <typename Done>
    static bool settles(Done done)
    {
        return QTest::qWaitFor(done, 5000);
    }

    bool goOnline(const FixSessionConfig& c)
    {
        shell->setupFixSession(c, true);
        const bool online =
            settles([&] { return shell->fixSession && shell->fixSession->state() == FixSession::Online; });
        // The counter's block asked at logon has landed, as it has long before a trader's first order.
        flushClOrdNumbers(shell.get());
        return online;
    }

    // Everything the acceptor sent before has been handled once the session answers this.
    bool sessionCaughtUp(const QByteArray& testReqId)
    {
        acceptor.sendTestRequest(testReqId);
        return settles([&] {
            for (const testing::Inbound& heartbeat : acceptor.received("0"))
                if (heartbeat.value(112) == testReqId)
                    return true;
            return false;
        });
    }

    // A broker order the shell sent before: BUY 3 ESZ5 at 5000.
    void addBrokerRow(const QString& id, uint8_t status, uint8_t timeInForce = 0)
    {
        OrderRow row;
        row.orderId = id;
        row.symbol = QStringLiteral("ESZ5");
        row.side = 0;
        row.status = status;
        row.timeInForce = timeInForce;
        row.quantity = 3;
        row.limitPrice = 5000;
        orderRegistry(shell.get()).append(row);
    }

    const OrderRow* row(const QString& id) const { return orderRegistry(shell.get()).find(id); }
    int liveQty() const { return shell->liveFillBook.value(QStringLiteral("ESZ5")).qty; }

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

    QTemporaryDir dir;
    testing::FixAcceptor acceptor;
    std::unique_ptr<MainShellWindow> shell;
};

TEST_F(LiveRouteAnswersTest, EveryFinalOrderStatusEndsItsRowAndThePendingOnesHoldIt)
{
    struct Case {
        const char* name;
        const char* id;
        uint8_t timeInForce;
        char status;                   // sent as both ExecType and OrdStatus
        std::optional<uint8_t> after;  // nullopt: the row is gone
    };
    const Case cases[] = {
        {"expired", "EXP-1", 0, 'C', std::nullopt},
        {"done for the day, a day order", "DFD-1", 0, '3', std::nullopt},
        {"done for the day, good till cancel: it works again next session", "DFD-2", 1, '3', OrdersModel::Working},
        {"pending cancel", "PCX-1", 0, '6', OrdersModel::PendingCancel},
        {"pending replace", "PRP-1", 0, 'E', OrdersModel::PendingModify},
    };
    ASSERT_TRUE(goOnline(config()));
    for (const Case& c : cases) {
        addBrokerRow(QString::fromLatin1(c.id), OrdersModel::Working, c.timeInForce);
        acceptor.sendExecutionReport(c.id, c.status, c.status, 0, 0, 0, 0);
    }
    ASSERT_TRUE(sessionCaughtUp("statuses"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OrderRow* found = row(QString::fromLatin1(c.id));
        if (!c.after) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->status, *c.after);
    }

    // A pending cancel the broker then refuses goes back to working, as after the terminal's own.
    acceptor.sendCancelReject("cxl-PCX-1-1", "PCX-1", "too late");
    EXPECT_TRUE(settles([&] { return row(QStringLiteral("PCX-1"))->status == OrdersModel::Working; }));
}

TEST_F(LiveRouteAnswersTest, FillsBelowHalfAUnitAddUpAndAreBookedOnceTheyMakeOne)
{
    struct Step {
        double cumQty;
        double lastQty;
        int booked;  // in the live book and the journal after the report
    };
    const Step steps[] = {{0.4, 0.4, 0}, {0.8, 0.4, 1}, {1.2, 0.4, 1}, {2.0, 0.8, 2}};
    ASSERT_TRUE(goOnline(config()));
    addBrokerRow(QStringLiteral("FRAC-1"), OrdersModel::Working);
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.cumQty);
        acceptor.sendExecutionReport("FRAC-1", 'F', '1', step.cumQty, 5000, step.lastQty, 5000);
        ASSERT_TRUE(sessionCaughtUp("fill-" + QByteArray::number(++n)));
        EXPECT_EQ(liveQty(), step.booked);
        EXPECT_EQ(journaledQty(), step.booked);
    }
    ASSERT_NE(row(QStringLiteral("FRAC-1")), nullptr);
    EXPECT_DOUBLE_EQ(row(QStringLiteral("FRAC-1"))->filled, 2.0);
}

// One lot at 5000 of a working order, as the broker reports it.
testing::ExecReport oneLot(const QByteArray& clOrdId, char execType, char ordStatus)
{
    testing::ExecReport report;
    report.clOrdId = clOrdId;
    report.execType = execType;
    report.ordStatus = ordStatus;
    report.cumQty = report.lastQty = 1;
    report.avgPx = report.lastPx = 5000;
    return report;
}

// The session's inbound mark moves past every report, so a fill is booked whatever
// OrdStatus it comes with, and one with a quantity the shell cannot book is alarmed.
TEST_F(LiveRouteAnswersTest, AFillUnderAnOrdStatusOutsideTheTableIsBookedAndItsOrderShownPartFilled)
{
    const std::vector<char> statuses = {'7', '9', 'A', 'B', 'D'};
    ASSERT_TRUE(goOnline(config()));
    int booked = 0;
    for (const char status : statuses) {
        SCOPED_TRACE(std::string("OrdStatus ") + status);
        const QString id = QStringLiteral("ODD-%1").arg(QLatin1Char(status));
        addBrokerRow(id, OrdersModel::Working);
        acceptor.sendExecutionReport(oneLot(id.toUtf8(), 'F', status));
        ASSERT_TRUE(sessionCaughtUp("odd-" + QByteArray(1, status)));
        ++booked;
        EXPECT_EQ(liveQty(), booked);
        EXPECT_EQ(journaledQty(), booked);
        ASSERT_NE(row(id), nullptr);
        EXPECT_EQ(row(id)->status, OrdersModel::Partial);
        EXPECT_DOUBLE_EQ(row(id)->filled, 1.0);
        EXPECT_TRUE(logged("is none this terminal knows; its fill is booked and the order shown part filled"));
    }
}

TEST_F(LiveRouteAnswersTest, AReportWithAQuantityThatCannotBeBookedIsLoggedAndAlarmed)
{
    struct Case {
        std::string name;
        testing::ExecReport report;
        bool heldOrder;
        std::string logLine;
    };
    testing::ExecReport noPrice = oneLot("NOPX-1", 'F', '1');
    noPrice.lastPx = 0;
    testing::ExecReport unknownOrder = oneLot("veltrane-000099", 'F', '1');
    const std::vector<Case> cases = {
        {"a fill without a price", noPrice, true, "ERROR fill report for NOPX-1 NOT BOOKED: the report's LastPx is 0"},
        {"a fill taken back", oneLot("BUST-1", 'H', '1'), true,
         "ERROR fill report for BUST-1 NOT BOOKED: the broker corrected or took back a fill (ExecType H)"},
        {"a fill of an order nothing names", unknownOrder, false, "ERROR fill for veltrane-000099 NOT BOOKED"},
    };
    QStringList boxes;
    shell->promptState->runModalBox = [&boxes](QWidget* box) {
        if (const auto* message = qobject_cast<QMessageBox*>(box))
            boxes.append(message->text());
        box->deleteLater();
    };
    ASSERT_TRUE(goOnline(config()));
    QSignalSpy alarms(shell->fixSession.data(), &FixSession::sessionAlarm);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alarms.clear();
        boxes.clear();
        if (c.heldOrder)
            addBrokerRow(QString::fromUtf8(c.report.clOrdId), OrdersModel::Working);
        const std::size_t logFrom = logText().size();
        acceptor.sendExecutionReport(c.report);
        ASSERT_TRUE(sessionCaughtUp("bad-" + c.report.clOrdId));

        EXPECT_TRUE(logged(c.logLine, logFrom)) << logText().substr(logFrom);
        ASSERT_EQ(alarms.count(), 1);
        EXPECT_EQ(alarms.at(0).at(0).value<FixSession::Alarm>(), FixSession::FillNotBooked);
        const QString text = alarms.at(0).at(1).value<TraderText>().english();
        EXPECT_TRUE(text.startsWith(QStringLiteral("A fill for order ") + QString::fromUtf8(c.report.clOrdId)
                                    + QStringLiteral(" could not be booked"))) << text.toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.contains(text); }, 5000)) << "the user is shown the alarm";
        EXPECT_EQ(liveQty(), 0);
        EXPECT_EQ(journaledQty(), 0);
    }
}

// The trader reads why a fill could not be booked in the language shown, the broker's own
// field names kept; the log line stays English.
TEST_F(LiveRouteAnswersTest, WhyAFillCouldNotBeBookedReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* language;
        const char* noPrice;
        const char* takenBack;
    };
    const Case cases[] = {
        {"de", "der LastPx der Meldung ist 0", "der Broker hat einen Fill korrigiert oder zurückgenommen (ExecType H)"},
        {"ja", "レポートの LastPx が 0 です", "ブローカーが約定を訂正または取り消しました (ExecType H)"},
        {"ar", "قيمة LastPx في التقرير 0", "صحّح الوسيط تنفيذًا أو سحبه (ExecType H)"},
    };
    QStringList boxes;
    shell->promptState->runModalBox = [&boxes](QWidget* box) {
        if (const auto* message = qobject_cast<QMessageBox*>(box))
            boxes.append(message->text());
        box->deleteLater();
    };
    ASSERT_TRUE(goOnline(config()));
    QSignalSpy alarms(shell->fixSession.data(), &FixSession::sessionAlarm);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        const QByteArray noPriceId = "LNOPX-" + QByteArray::number(++n);
        const QByteArray bustId = "LBUST-" + QByteArray::number(n);
        testing::ExecReport noPrice = oneLot(noPriceId, 'F', '1');
        noPrice.lastPx = 0;
        const struct {
            testing::ExecReport report;
            const char* reason;
            std::string logLine;
        } reports[] = {
            {noPrice, c.noPrice, "NOT BOOKED: the report's LastPx is 0"},
            {oneLot(bustId, 'H', '1'), c.takenBack, "NOT BOOKED: the broker corrected or took back a fill (ExecType H)"},
        };
        for (const auto& r : reports) {
            alarms.clear();
            boxes.clear();
            addBrokerRow(QString::fromUtf8(r.report.clOrdId), OrdersModel::Working);
            const std::size_t logFrom = logText().size();
            acceptor.sendExecutionReport(r.report);
            ASSERT_TRUE(sessionCaughtUp("lang-" + r.report.clOrdId));
            ASSERT_EQ(alarms.count(), 1);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.isEmpty(); }, 5000)) << "the user is shown the alarm";
            EXPECT_TRUE(boxes.front().contains(QString::fromUtf8(r.reason))) << boxes.front().toStdString();
            EXPECT_TRUE(logged(r.logLine, logFrom)) << logText().substr(logFrom);
        }
    }
}

// The broker session's alarms read in the language shown, on the status line and in the box,
// with the counts the broker's numbers give; the log keeps its English line.
TEST_F(LiveRouteAnswersTest, TheSessionsAlarmsReadInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* language;
        const char* skipped; // status line: a gap fill over 3 numbers
        const char* jumped;  // box: a reset past 40 numbers
    };
    const Case cases[] = {
        {"de", "aber 3 Nachrichten übersprungen, ohne zu sagen", "und 40 Nachrichten übersprungen, ohne sie zu senden"},
        {"ja", "3 件のメッセージを内容を示さずに飛ばしました", "40 件のメッセージを送らずに飛ばしました"},
        {"ar", "لكنه تخطّى 3 رسائل دون أن يذكر ما فيها", "وتخطّى 40 رسالةً دون إرسالها"},
    };
    QStringList boxes;
    shell->promptState->runModalBox = [&boxes](QWidget* box) {
        if (const auto* message = qobject_cast<QMessageBox*>(box))
            boxes.append(message->text());
        box->deleteLater();
    };
    ASSERT_TRUE(goOnline(config()));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        boxes.clear();
        const std::size_t logFrom = logText().size();

        // Its own number is the one the session expects next, so exactly three are stepped over.
        acceptor.sendSequenceReset(acceptor.nextSeqNum() + 3, true);
        ASSERT_TRUE(sessionCaughtUp("gap-" + QByteArray::number(++n)));
        EXPECT_TRUE(settles([&] { return shell->statusBar()->currentMessage().contains(QString::fromUtf8(c.skipped)); }))
            << shell->statusBar()->currentMessage().toStdString();

        acceptor.sendSequenceReset(acceptor.nextSeqNum() + 40, false);
        ASSERT_TRUE(sessionCaughtUp("reset-" + QByteArray::number(n)));
        ASSERT_TRUE(settles([&] { return !boxes.isEmpty(); })) << "the user is shown the alarm";
        EXPECT_TRUE(boxes.front().contains(QString::fromUtf8(c.jumped))) << boxes.front().toStdString();
        EXPECT_FALSE(boxes.front().contains(QStringLiteral("Your broker"))) << boxes.front().toStdString();

        EXPECT_TRUE(logged("(3 skipped)", logFrom)) << logText().substr(logFrom);
        EXPECT_TRUE(logged("(40 stepped over)", logFrom)) << logText().substr(logFrom);
    }
}

// The cue of a broker fill and its spoken line wait for the journal's writer to commit it;
// what the report changes on the order's row does not.
TEST_F(LiveRouteAnswersTest, AFillSoundsAndIsSpokenOnlyOnceTheJournalHoldsIt)
{
    struct Case {
        std::string name;
        testing::ExecReport report;
        SoundEvent cue;
        bool spoken; // the order's last fill is spoken
    };
    testing::ExecReport last = oneLot("CUE-2", 'F', '2');
    last.cumQty = last.lastQty = 3;
    const std::vector<Case> cases = {
        {"a part fill", oneLot("CUE-1", 'F', '1'), SoundEvent::order_partial, false},
        {"the order's last fill", last, SoundEvent::order_fill, true},
    };
    TradeStore& journal = TradeStore::instance();
    const WriterRunningForTest writer(journal);
    ASSERT_TRUE(goOnline(config()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clearTradesForTests();
        shell->liveFillBook.clear();
        addBrokerRow(QString::fromUtf8(c.report.clOrdId), OrdersModel::Working);
        SoundEngine::instance().clearRaisedEvents();
        testing_support::SquawkTestRig squawk;
        const auto spokenFills = [&squawk] {
            QStringList fills;
            for (const QString& line : squawk.drain()) {
                if (testing_support::isFillCallout(line))
                    fills.append(line);
            }
            return fills;
        };

        TradeStoreTestHooks::holdWriter(journal, true);
        acceptor.sendExecutionReport(c.report);
        const bool handled = sessionCaughtUp("cue-" + c.report.clOrdId);
        const bool rowMoved = row(QString::fromUtf8(c.report.clOrdId)) == nullptr
                              || row(QString::fromUtf8(c.report.clOrdId))->status == OrdersModel::Partial;
        const bool cueBeforeDisk = SoundEngine::instance().raisedEvents().contains(c.cue);
        const QStringList spokenBeforeDisk = spokenFills();
        TradeStoreTestHooks::holdWriter(journal, false);
        ASSERT_TRUE(handled);

        EXPECT_TRUE(rowMoved) << "the row follows the report at once";
        EXPECT_EQ(journaledQty(), int(c.report.lastQty)) << "booked in the journal's memory";
        EXPECT_FALSE(cueBeforeDisk) << "the fill sounded before the journal held it";
        EXPECT_TRUE(spokenBeforeDisk.isEmpty()) << spokenBeforeDisk.join(u'|').toStdString();

        settleLiveFills(shell.get());
        EXPECT_EQ(SoundEngine::instance().raisedEvents().count(c.cue), 1);
        EXPECT_EQ(spokenFills().size(), c.spoken ? 1 : 0);
        EXPECT_EQ(liveQty(), int(c.report.lastQty));
    }
}

// Noon in New York on that date: inside its own trade day.
int64_t tradeDayNoonMs(const QDate& date)
{
    return QDateTime(date, QTime(12, 0), QTimeZone(QByteArrayLiteral("America/New_York"))).toMSecsSinceEpoch();
}

// A broker sends again a fill the journal booked on an earlier trade day. The live book
// keeps the keys of today and of the last earlier day it took fills on: a fill of a day
// before that is taken as in the book, one of a day it still keeps and lacks was lost
// between the journal and the live book, and the book takes it now.
TEST_F(LiveRouteAnswersTest, AFillSentAgainAfterTheLiveBookForgotItsKeyIsNotAppliedAgain)
{
    struct Case {
        std::string name;
        int bookedOn;     // days after the first, when the journal booked it
        bool inLiveBook;  // the live book took it then
        int liveQtyAfter; // ESZ5 in the live book after the resend
        std::string logLine;
    };
    const std::vector<Case> cases = {
        {"booked two trade days back, its key since forgotten", 0, true, 1,
         "was booked before the trade days the live fill book keeps its keys of"},
        {"booked yesterday, never in the live book", 1, false, 1,
         "is in the journal but not in the live fill book — applied to the live book"},
    };
    const QDate first(2027, 1, 4);
    const auto pinTradeDay = [](const QDate& date) {
        const int64_t ms = tradeDayNoonMs(date);
        setTradeDayClock([ms] { return ms; });
    };
    const auto unpinTradeDay = qScopeGuard([] { setTradeDayClock({}); });
    ASSERT_TRUE(goOnline(config()));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray orderId = "veltrane-00007" + QByteArray::number(++n);
        const QByteArray execId = "E-" + QByteArray::number(n);
        const QString key = liveFillKey(orderId, execId);
        TradeStore::instance().clearTradesForTests();
        shell->liveFillBook.clear();
        shell->orderState->liveFillKeys.clear();
        const QDate bookedOn = first.addDays(c.bookedOn);
        ASSERT_TRUE(TradeStore::instance().recordFill(QStringLiteral("ESZ5"), QStringLiteral("BUY"), 1, 5000, 0,
                                                      QString::fromUtf8(orderId), 0, QStringLiteral("LIVE"),
                                                      tradeDayNoonMs(bookedOn), QString(), key, 0, QString()));
        TradeStore::instance().flushWrites();
        if (c.inLiveBook) {
            pinTradeDay(bookedOn);
            applyFillToBook(&shell->liveFillBook, QStringLiteral("ESZ5"), true, 1, 5000);
            rememberLiveFillKey(&shell->orderState->liveFillKeys, key);
        }
        // Fills of other markets on the next two days.
        for (int day = 1; day <= 2; ++day) {
            pinTradeDay(first.addDays(day));
            rememberLiveFillKey(&shell->orderState->liveFillKeys, QStringLiteral("other|%1").arg(day));
        }
        ASSERT_EQ(shell->orderState->liveFillKeys.contains(key), c.inLiveBook && c.bookedOn > 0);
        const std::size_t logFrom = logText().size();

        testing::ExecReport resent = oneLot(orderId, 'F', '2');
        resent.execId = execId;
        resent.symbol = "ESZ5";
        resent.side = '1';
        acceptor.sendExecutionReport(resent);
        ASSERT_TRUE(sessionCaughtUp("resent-" + execId));
        settleLiveFills(shell.get());

        EXPECT_EQ(liveQty(), c.liveQtyAfter);
        EXPECT_EQ(journaledQty(), 1) << "the journal books it once";
        EXPECT_TRUE(logged(c.logLine, logFrom)) << logText().substr(logFrom);
    }
}

// The broker counts a fill in its replace ack before that fill's own report arrives.
TEST_F(LiveRouteAnswersTest, AFillTheReplaceAckAlreadyCountsIsBookedWhenItsReportComes)
{
    ASSERT_TRUE(goOnline(config()));
    ASSERT_TRUE(shell->routeTicketToBroker(QStringLiteral("ESZ5"), QStringLiteral("BUY"), 3, 5000, 0,
                                           QStringLiteral("LIMIT"), QStringLiteral("DAY"), 0, 0));
    ASSERT_TRUE(acceptor.waitFor("D"));
    const QByteArray orderId = acceptor.last("D")->value(11);
    acceptor.sendExecutionReport(orderId, '0', '0', 0, 0, 0, 0);
    ASSERT_TRUE(settles([&] { return row(QString::fromUtf8(orderId))->status == OrdersModel::Working; }));

    shell->orderState->askModifyPrice = [](const QString&, double) { return std::optional<double>(4990); };
    shell->onOrderModifyRequested(QString::fromUtf8(orderId));
    ASSERT_TRUE(acceptor.waitFor("G"));
    const QByteArray replaceId = acceptor.last("G")->value(11);

    testing::ExecReport replaced;
    replaced.clOrdId = replaceId;
    replaced.origClOrdId = orderId;
    replaced.execType = '5';
    replaced.ordStatus = '1';
    replaced.cumQty = 1;
    replaced.avgPx = 5000;
    acceptor.sendExecutionReport(replaced);
    ASSERT_TRUE(settles([&] { return row(QString::fromUtf8(replaceId)) != nullptr; }));
    EXPECT_EQ(liveQty(), 0) << "an ack is no fill";

    acceptor.sendExecutionReport(replaceId, 'F', '1', 1, 5000, 1, 5000);
    ASSERT_TRUE(sessionCaughtUp("after-fill"));
    EXPECT_EQ(liveQty(), 1);
    EXPECT_EQ(journaledQty(), 1);
    EXPECT_TRUE(acceptor.violations().isEmpty()) << acceptor.violations().join(QLatin1Char('\n')).toStdString();
}

// The engine refuses a cancel of a finished order only when it is told the order's status.
TEST_F(LiveRouteAnswersTest, ACancelIsCheckedAgainstEachRowsOwnStatus)
{
    ASSERT_TRUE(goOnline(config()));
    addBrokerRow(QStringLiteral("DONE-1"), OrdersModel::Filled);
    addBrokerRow(QStringLiteral("PART-1"), OrdersModel::Partial);

    EXPECT_FALSE(shell->onOrderCancelRequested(QStringLiteral("DONE-1")));
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Cancel rejected for DONE-1 — order already complete"));
    EXPECT_EQ(row(QStringLiteral("DONE-1"))->status, OrdersModel::Filled);

    EXPECT_TRUE(shell->onOrderCancelRequested(QStringLiteral("PART-1")));
    ASSERT_TRUE(acceptor.waitFor("F"));
    ASSERT_TRUE(sessionCaughtUp("after-cancels"));
    EXPECT_EQ(acceptor.count("F"), 1);
    EXPECT_EQ(acceptor.last("F")->value(41), QByteArray("PART-1"));
}

// The Positions table holds a paper position beside the live one; the broker knows only
// the live one, and the logon check finds the books in agreement.
TEST_F(LiveRouteAnswersTest, TheLogonCheckHoldsTheBrokersPositionsAgainstTheLiveBookOnly)
{
    shell->liveFillBook.insert(QStringLiteral("ESZ5"), LiveBookEntry{2, 5000.0});
    shell->createPositionsDock();
    shell->onPaperFilled(QStringLiteral("NQ"), true, 1, 18000.0, QStringLiteral("MKT"), false);
    ASSERT_GE(shell->tradeDockState->positionsWindow->model()->rowForSymbol(QStringLiteral("NQ")), 0);
    int boxes = 0;
    shell->promptState->runModalBox = [&boxes](QWidget* box) {
        ++boxes;
        box->deleteLater();
    };
    acceptor.setBrokerPositions({{"ESZ5", 2}});

    FixSessionConfig c = config();
    c.reconcileOnLogon = true;
    c.brokerAccount = QStringLiteral("ACC-1");
    c.positionsClearingDate = QDateTime::currentDateTimeUtc().date().toString(QStringLiteral("yyyyMMdd"));
    shell->setupFixSession(c, true);
    std::optional<FixSession::ReconcileReport> report;
    QObject::connect(shell->fixSession, &FixSession::reconciliationCompleted,
                     [&report](const FixSession::ReconcileReport& r) { report = r; });
    ASSERT_TRUE(settles([&] { return report.has_value(); }));

    EXPECT_EQ(report->verdict(), FixSession::VerifiedClean);
    EXPECT_TRUE(report->posMismatch.isEmpty());
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Broker book checked — it matches mine"));
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes, 0);
}

// New settings replace the session. The old one has handled messages whose place it had
// not stored yet: the new one must start from there, not ask the broker for them again,
// and the old one must not write over the stores once the new one uses them.
TEST_F(LiveRouteAnswersTest, AReplacedSessionHandsItsPlaceInBothStreamsToTheNewOne)
{
    ASSERT_TRUE(goOnline(config()));
    for (const QByteArray id : {"OTHER-1", "OTHER-2", "OTHER-3"})
        acceptor.sendExecutionReport(id, '0', '0', 0, 0, 0, 0);
    ASSERT_TRUE(sessionCaughtUp("before-replace"));
    const FixSession* old = shell->fixSession;

    ASSERT_TRUE(goOnline(config()));
    ASSERT_NE(shell->fixSession, old);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(sessionCaughtUp("after-replace"));

    EXPECT_EQ(acceptor.count("2"), 0) << "no ResendRequest for what the old session handled";
    EXPECT_EQ(acceptor.connectionCount(), 2);
    EXPECT_TRUE(acceptor.violations().isEmpty()) << acceptor.violations().join(QLatin1Char('\n')).toStdString();
    const StoredNumber outbound = readStoredNumber(config().sequenceFile);
    ASSERT_EQ(outbound.status, StoredNumberStatus::Read);
    EXPECT_EQ(outbound.value, acceptor.expectedInboundSeqNum()) << "the new session's next number stays stored";
}

} // namespace
} // namespace veltrane

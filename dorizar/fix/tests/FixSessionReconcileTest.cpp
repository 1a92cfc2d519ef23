/*
 * Tests how a session checks its own orders and positions against the broker's after logon. A pass
 * has an orders leg and a positions leg, and it yields one report once both are closed by an
 * answer, a refusal, the deadline or a dropped connection. Most tests start a pass through the
 * probe and hand it parsed messages directly, then read the report, the alarms and the log that
 * the fixture collects. The last two run the same exchange over a socket against a scripted
 * acceptor. The recurring rule is that a leg that was not fully answered or not compared must not
 * count as a match.
 */
#include "fix/FixSession.h"
#include "fix/FixWire.h"
#include "ui/Translate.h"

#include "FixAcceptor.h"
#include "IsolatedHomeFixture.h"
#include "FixTestApp.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace veltrane {

// Drives the broker-book check of a session that is never connected: the answers are
// handed to the handlers the inbound dispatch would call.
struct FixSessionReconcileProbe {
    static void start(FixSession& s) { s.startReconciliation(); }
    static void orderStatus(FixSession& s, const FixFields& m) { s.handleOrderStatusReport(m); }
    static void positionsAck(FixSession& s, const FixFields& m) { s.handleRequestForPositionsAck(m); }
    static void positionReport(FixSession& s, const FixFields& m) { s.handlePositionReport(m); }
    static void deadline(FixSession& s) { s.onReconcileDeadline(); }
    static void executionReport(FixSession& s, const FixFields& m) { s.handleExecutionReport(m); }
    static void dropped(FixSession& s) { s.abortReconciliationOnDisconnect(); }
    // Replaces the session's source of the current date, so the clearing-date rules give the same
    // result on whatever day the tests run.
    static void pinToday(FixSession& s, QDate today) { s.reconcileTodayUtc = [today] { return today; }; }

    static bool active(const FixSession& s) { return s.reconcileActive; }
    static bool ordersDone(const FixSession& s) { return s.ordersLegDone; }
    static bool posDone(const FixSession& s) { return s.posLegDone; }
    static QByteArray posReqId(const FixSession& s) { return s.posReqId; }
    static QByteArray massStatusReqId(const FixSession& s) { return s.massStatusReqId; }
    // Known ids and working rows are separate counts. A filled order adds an id but no row, and a
    // report that names a replaced order adds two ids.
    static qsizetype knownIds(const FixSession& s) { return s.snapshotKnownIds.size(); }
    static qsizetype workingRows(const FixSession& s) { return s.snapshotOrders.size(); }
    static int deadlineMs(const FixSession& s) { return s.reconcileDeadlineTimer->interval(); }
    static bool deadlineRunning(const FixSession& s) { return s.reconcileDeadlineTimer->isActive(); }
    static uint64_t nextOutbound(const FixSession& s) { return s.nextOutboundSeqNum; }

    // Puts an entry straight into the ledger of unacknowledged orders, without sending anything.
    // The carried flag matters: a pass settles entries that were carried across a disconnect and
    // leaves the others alone.
    static void carryUnacked(FixSession& s, const QByteArray& clOrdId, bool carried = true)
    {
        FixSession::UnackedOrder order;
        order.clOrdId = clOrdId;
        order.carriedAcrossDisconnect = carried;
        s.unackedOrders.append(order);
    }
    static QList<QByteArray> unacked(const FixSession& s)
    {
        QList<QByteArray> ids;
        for (const auto& order : s.unackedOrders)
            ids.append(order.clOrdId);
        return ids;
    }
};

namespace {

using Report = FixSession::ReconcileReport;

// Same day as positionsClearingDate in config(), so the default settings pass the clearing-date
// check.
const QDate kToday(2026, 12, 17);

// An order-status report as the broker answers the mass status request.
FixFields statusReport(QByteArrayView clOrdId, QByteArrayView ordStatus = "0", QByteArrayView total = {},
                       bool last = false, QByteArrayView origClOrdId = {})
{
    // The tags are MsgType 8 (execution report), ExecType I (order status), ClOrdID, OrdStatus,
    // Symbol, Side and OrderQty. The optional ones are 41 for the id that was replaced, 911 for
    // the declared number of reports and 912=Y for the last report of the list.
    FixFields m{{35, "8"}, {150, "I"}, {11, clOrdId}, {39, ordStatus}, {55, "ESZ6"}, {54, "1"}, {38, "1"}};
    if (!origClOrdId.isEmpty())
        m.set(41, origClOrdId);
    if (!total.isEmpty())
        m.set(911, total);
    if (last)
        m.set(912, "Y");
    return m;
}

// Runs the event loop until the condition holds or the time is up.
bool settle(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the clock, and once more after the loop, so a result that
    // arrives with the last batch of events still counts.
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Leaves out BeginString, BodyLength, CheckSum and MsgType, and keeps the rest in the order
// received. Comparing with a fixed list therefore checks the field order as well as the presence
// of each field.
QList<int> tagsAfterHeader(const testing::Inbound& message)
{
    QList<int> tags;
    for (const auto& field : message.fields) {
        if (field.first != 8 && field.first != 9 && field.first != 10 && field.first != 35)
            tags << field.first;
    }
    return tags;
}

class FixSessionReconcileTest : public testing_support::IsolatedHomeFixture {
protected:
    using Probe = FixSessionReconcileProbe;

    FixSessionReconcileTest() { ensureFixTestApp(); }

    FixSessionConfig config() const
    {
        FixSessionConfig c;
        c.host = QStringLiteral("127.0.0.1");
        // The tests that go over a socket replace this port with the acceptor's. The others do not
        // call connectToBroker.
        c.port = 9;
        c.reconnectInitialBackoffSecs = 30;
        c.reconcileOnLogon = true;
        c.sequenceFile = temp_.filePath(QStringLiteral("broker_seq.dat"));
        // The spaces around the account exercise trimming: the wire test expects the request to
        // carry ACC-1 without them.
        c.brokerAccount = QStringLiteral(" ACC-1 ");
        c.positionsClearingDate = QStringLiteral("20261217");
        return c;
    }

    // A session whose books are empty lists unless a test says otherwise.
    FixSession& session(FixSessionConfig c, bool providers = true)
    {
        // Assigning here destroys the session of an earlier call, so a reference returned by that
        // call must not be used any more.
        fix = std::make_unique<FixSession>(std::move(c));
        Probe::pinToday(*fix, kToday);
        if (providers) {
            // The providers read the fixture's lists when the session asks for them. A test can
            // therefore fill localOrders or localPositions after creating the session, as long as
            // it does so before the comparison.
            fix->setWorkingOrdersProvider([this] { return localOrders; });
            fix->setPositionsProvider([this] { return localPositions; });
        }
        QObject::connect(fix.get(), &FixSession::reconciliationCompleted,
                         [this](const Report& report) { reports.push_back(report); });
        fix_test::collectAlarms(*fix, alarms);
        return *fix;
    }
    FixSession& session() { return session(config()); }

    // The report of a pass without a positions account whose orders leg read `orderReports`.
    Report ordersLegReport(const std::vector<FixFields>& orderReports)
    {
        // Without an account the positions leg closes as soon as the pass starts, so the report
        // that completes the orders leg also ends the pass. The check on the count is an EXPECT
        // because an ASSERT cannot be used in a function that returns a value. If no report came,
        // the caller gets a default one.
        reports.clear();
        FixSessionConfig cfg = config();
        cfg.brokerAccount.clear();
        FixSession& s = session(cfg);
        Probe::start(s);
        for (const FixFields& report : orderReports)
            Probe::orderStatus(s, report);
        EXPECT_EQ(reports.size(), 1u);
        return reports.empty() ? Report{} : reports.back();
    }

    // A pass whose orders leg is complete and empty; the positions leg is still open.
    FixSession& passWithOrdersDone()
    {
        // The single report is a filled order marked as the last one. It completes the orders leg
        // and leaves no working row, so what follows depends on the positions leg alone.
        FixSession& s = session();
        Probe::start(s);
        Probe::orderStatus(s, statusReport("DONE-1", "2", {}, true));
        EXPECT_TRUE(Probe::ordersDone(s));
        EXPECT_FALSE(Probe::posDone(s));
        return s;
    }

    std::vector<FixSession::Alarm> alarmKinds() const
    {
        std::vector<FixSession::Alarm> kinds;
        for (const fix_test::Alarm& alarm : alarms)
            kinds.push_back(alarm.kind);
        return kinds;
    }

    std::unique_ptr<FixSession> fix;
    QList<FixSession::LocalWorkingOrder> localOrders;
    QList<FixSession::LocalPosition> localPositions;
    std::vector<Report> reports;
    std::vector<fix_test::Alarm> alarms;
};

TEST_F(FixSessionReconcileTest, DeadlineIsTheSettingButNeverBelowFiveSeconds)
{
    // The interval is the larger of the setting and five seconds: 2 and 0 both give 5000 ms, while
    // 7 gives 7000 ms.
    for (const auto& [secs, ms] : std::vector<std::pair<int, int>>{{2, 5000}, {20, 20000}, {0, 5000}, {7, 7000}}) {
        FixSessionConfig c = config();
        c.reconcileTimeoutSecs = secs;
        FixSession& s = session(c);
        Probe::start(s);
        EXPECT_TRUE(Probe::deadlineRunning(s)) << secs;
        EXPECT_EQ(Probe::deadlineMs(s), ms) << secs;
    }
}

TEST_F(FixSessionReconcileTest, PassIdsCarryThePassNumberAndOneTime)
{
    FixSession& s = session();
    Probe::start(s);
    // The two ids of a pass differ only in their prefix. "ms-1-" is five characters long, so
    // mid(5) is the tail that the positions id must repeat.
    const QByteArray ms = Probe::massStatusReqId(s);
    const QByteArray ps = Probe::posReqId(s);
    ASSERT_TRUE(ms.startsWith("ms-1-")) << ms.toStdString();
    EXPECT_EQ(ps, "ps-1-" + ms.mid(5));
    // The deadline closes the first pass, so the next start opens a new one and the number in the
    // id goes from 1 to 2.
    Probe::deadline(s);
    Probe::start(s);
    EXPECT_TRUE(Probe::massStatusReqId(s).startsWith("ms-2-"));
}

TEST_F(FixSessionReconcileTest, NoAnswerAtTheDeadlineIsNeverVerifiedClean)
{
    FixSession& s = session();
    Probe::start(s);
    Probe::deadline(s);

    ASSERT_EQ(reports.size(), 1u);
    const Report& r = reports[0];
    // Silence makes both legs unavailable. The verdict is then NotVerified, although there is no
    // difference to show either.
    EXPECT_FALSE(r.ordersAvail);
    EXPECT_FALSE(r.posAvail);
    EXPECT_EQ(r.ordersReason.english(), QStringLiteral("your broker never answered"));
    EXPECT_EQ(r.posReason.english(), QStringLiteral("your broker never answered"));
    EXPECT_EQ(r.verdict(), FixSession::NotVerified);
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0].kind, FixSession::ReconcileUnavailable);
    EXPECT_EQ(alarms[0].text,
              QStringLiteral("I could not check your book against the broker's: open orders (your broker never "
                             "answered) and positions (your broker never answered). What you see here is what I "
                             "have, not what they have — if the session has just come back after a drop, verify "
                             "against the broker's own screen before you trade."));
    EXPECT_TRUE(logged("reconciliation incomplete (timedOut=1 brokerFault=1)"));
    EXPECT_TRUE(logged("VERDICT=NOT-VERIFIED (timedOut=true ordersAvail=false posAvail=false"));
    EXPECT_FALSE(Probe::active(s));
    EXPECT_FALSE(Probe::deadlineRunning(s));

    // A deadline that fires after the pass has ended must do nothing, or the user would get a
    // second report for the same pass.
    Probe::deadline(s);
    EXPECT_EQ(reports.size(), 1u) << "a finished pass is not finished twice";
}

TEST_F(FixSessionReconcileTest, PartialAnswersAtTheDeadlineSaySoInsteadOfNoAnswer)
{
    FixSession& s = session();
    Probe::start(s);
    // One order without a total or an end marker, and one position without a count. Both legs have
    // data but no proof of completeness, so the reasons differ from those for a broker that did
    // not answer.
    Probe::orderStatus(s, statusReport("W-1"));
    Probe::positionReport(s, FixFields{{55, "ES"}, {704, "1"}});
    Probe::deadline(s);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].ordersReason.english(), QStringLiteral("your broker sent part of the list and never marked it "
                                                      "finished, so I can't tell if I have all of it"));
    EXPECT_EQ(reports[0].posReason.english(), QStringLiteral("your broker sent some positions and never said how many to "
                                                   "expect, so I can't tell if I have all of them"));
}

TEST_F(FixSessionReconcileTest, CompletionCountsReportsNotIds)
{
    FixSessionConfig c = config();
    c.brokerAccount.clear(); // the positions leg closes at once, so the orders leg ends the pass
    FixSession& s = session(c);
    Probe::start(s);
    // The first two reports each add two ids, their own and the one they replaced, and the third
    // adds one. That makes five ids after three reports. With a declared total of 5, counting ids
    // would close the leg two reports too early.
    Probe::orderStatus(s, statusReport("B-1", "0", "5", false, "A-1"));
    Probe::orderStatus(s, statusReport("B-2", "1", "5", false, "A-2"));
    Probe::orderStatus(s, statusReport("C-3", "0", "5"));
    EXPECT_EQ(Probe::knownIds(s), 5);
    EXPECT_FALSE(Probe::ordersDone(s));
    // This report declares no total, and the 5 from the earlier ones stays in force. Status A
    // (pending new) counts as working, and so does E (pending replace) in the next report.
    Probe::orderStatus(s, statusReport("C-4", "A"));
    EXPECT_FALSE(Probe::ordersDone(s));
    EXPECT_TRUE(reports.empty());
    Probe::orderStatus(s, statusReport("C-5", "E"));

    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].ordersAvail);
    EXPECT_EQ(reports[0].brokerOrders.size(), 5);
    EXPECT_TRUE(logged("order snapshot complete — 5 report(s) (declared 5), 5 working, 7 known ids"));
}

TEST_F(FixSessionReconcileTest, OrdersLegOutcomes)
{
    // The rows expected here are working orders only. An incomplete list hands over none, even if
    // a working order was received.
    struct Case {
        std::string name;
        std::vector<FixFields> reports;
        bool avail;
        QString reason;
        int workingRows;
    };
    // The leg closes when the number of reports reaches the declared total or when a report is
    // marked last. A marker that comes before the total is reached makes the list unusable, as
    // with 1 of 4. The latest total counts: after 9 is restated as 2, the second report completes
    // the list. A total that is not a number is treated as absent, so that list ends by its
    // marker.
    const std::vector<Case> cases = {
        {"declared 4, finished after 1",
         {statusReport("W-1", "0", "4", true)},
         false,
         QStringLiteral("your broker said there would be 4 order records and finished after 1, so I can't tell if I "
                        "have the whole list"),
         0},
        {"one report marked last, no count", {statusReport("W-1", "0", {}, true)}, true, {}, 1},
        {"declared 0 completes with the first report", {statusReport("F-1", "2", "0")}, true, {}, 0},
        {"filled, cancelled and rejected add no rows",
         {statusReport("F-1", "2", "3"), statusReport("C-1", "4"), statusReport("R-1", "8")},
         true,
         {},
         0},
        {"a later report restates the count",
         {statusReport("W-1", "0", "9"), statusReport("W-2", "0", "2")},
         true,
         {},
         2},
        {"an unreadable count is no count", {statusReport("W-1", "0", "two"), statusReport("W-2", "0", {}, true)},
         true, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Report report = ordersLegReport(c.reports);
        EXPECT_EQ(report.ordersAvail, c.avail);
        EXPECT_EQ(report.ordersReason.english(), c.reason);
        EXPECT_EQ(report.brokerOrders.size(), c.workingRows);
        if (!c.avail) {
            EXPECT_FALSE(report.hasDifferences()) << "an incomplete list reports no order difference";
        }
    }
}

// The declared count of a list cut short takes its number form where the window shows it.
TEST_F(FixSessionReconcileTest, AShortOrderListCountsItsRecordsInTheLanguagesNumberForm)
{
    // The language is shared by the whole process, so it has to be put back to English however
    // this test ends. Other tests compare English texts.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    // Arabic has different noun forms for two, for a few (5), for many (11) and for round hundreds
    // (100). The form for two contains no digit at all.
    const struct {
        const char* code;
        int declared;
        const char* part;
    } cases[] = {
        {"de", 2, "dein Broker hat 2 Order-Einträge angekündigt und nach 1 aufgehört"},
        {"ar", 2, "قال وسيطك إن هناك سجلَّي أوامر وانتهى بعد 1،"},
        {"ar", 5, "هناك 5 سجلات أوامر وانتهى بعد 1،"},
        {"ar", 11, "هناك 11 سجلَّ أوامر وانتهى بعد 1،"},
        {"ar", 100, "هناك 100 سجل أوامر وانتهى بعد 1،"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declared);
        // One report marked as last against a larger declared total gives the reason with both
        // numbers in it.
        const Report report = ordersLegReport({statusReport("W-1", "0", QByteArray::number(c.declared), true)});
        // The language changes after the report was built. The reason keeps its text and numbers
        // apart until filled() is called, so it appears in the language in use when it is shown.
        setLanguage(QString::fromLatin1(c.code));
        const QString shown = report.ordersReason.filled(translate);
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.part))) << c.code << ": " << shown.toStdString();
        setLanguage(QStringLiteral("en"));
    }
}

TEST_F(FixSessionReconcileTest, ReportAfterTheListWasFinishedWithdrawsTheOrdersLeg)
{
    // The open positions leg keeps the pass alive after the orders list was finished, so a late
    // order record can still reach it.
    FixSession& s = passWithOrdersDone();
    Probe::orderStatus(s, statusReport("LATE-1"));
    EXPECT_TRUE(logged("order snapshot continued past its own completion marker — orders leg withdrawn"));
    EXPECT_TRUE(reports.empty()) << "the withdrawal finishes nothing by itself";

    // Result 2 in tag 728 means that no positions were found, which completes the positions leg
    // and ends the pass. The orders leg has to stay unavailable although it had been complete
    // once.
    Probe::positionsAck(s, FixFields{{710, Probe::posReqId(s)}, {728, "2"}});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].ordersAvail);
    EXPECT_FALSE(reports[0].ordersCompared);
    EXPECT_EQ(reports[0].ordersReason.english(), QStringLiteral("your broker sent more order records after telling me the list "
                                                      "was finished, so I can't tell where the list ends"));
    EXPECT_EQ(alarmKinds(), std::vector{FixSession::ReconcileUnavailable});
}

TEST_F(FixSessionReconcileTest, StatusReportWithoutAPassIsTooLateAndChangesNothing)
{
    FixSession& s = session();
    // No pass was started. Even a report marked as last must neither close a leg nor leave a row
    // behind for the next pass.
    Probe::orderStatus(s, statusReport("W-1", "0", {}, true));
    EXPECT_TRUE(logged("WARN  fix_session: order-status snapshot arrived outside a reconciliation pass, ignoring "
                       "(too late to use)"));
    EXPECT_FALSE(Probe::ordersDone(s));
    EXPECT_EQ(Probe::workingRows(s), 0);
    EXPECT_TRUE(reports.empty());
}

TEST_F(FixSessionReconcileTest, PositionRequestIsOnlySentWithAnAccountAndAUsableClearingDate)
{
    struct Case {
        std::string name;
        QString account;
        QString date;
        QString reason; // empty: the request goes out
    };
    // A clearing date is accepted from one day before to one day after the pinned 17 December,
    // with surrounding spaces ignored, so the 15th is refused. In the account with the control
    // byte, the literal is split because a hex escape would otherwise take in the following 1.
    // Byte 0x01 separates fields in FIX, so sending it would turn "1=X" into a field of its own.
    const std::vector<Case> cases = {
        {"account and today", QStringLiteral("ACC-1"), QStringLiteral("20261217"), {}},
        {"yesterday", QStringLiteral("ACC-1"), QStringLiteral(" 20261216 "), {}},
        {"tomorrow", QStringLiteral("ACC-1"), QStringLiteral("20261218"), {}},
        {"blank account", QStringLiteral("  "), QStringLiteral("20261217"),
         QStringLiteral("no broker account number is configured, so I cannot ask for your positions")},
        {"no clearing date", QStringLiteral("ACC-1"), {},
         QStringLiteral("I don't know which clearing session your broker would answer for, so I won't ask a question "
                        "whose answer I can't scope")},
        {"two days before today", QStringLiteral("ACC-1"), QStringLiteral("20261215"),
         QStringLiteral("the clearing session date in your broker settings (20261215) isn't one I can use today, so I "
                        "won't ask for positions under it")},
        {"not a date", QStringLiteral("ACC-1"), QStringLiteral("17.12.2026"),
         QStringLiteral("the clearing session date in your broker settings (17.12.2026) isn't one I can use today, so "
                        "I won't ask for positions under it")},
        {"control byte in the account", QStringLiteral("ACC\x01" "1=X"), QStringLiteral("20261217"),
         QStringLiteral("the broker account number in your broker settings holds a character I can't send, so I "
                        "cannot ask for your positions")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        FixSessionConfig cfg = config();
        cfg.brokerAccount = c.account;
        cfg.positionsClearingDate = c.date;
        FixSession& s = session(cfg);
        s.flushSequenceStores(); // what the set-up read from the store is in
        const uint64_t before = Probe::nextOutbound(s);
        Probe::start(s);
        // The number of requests is read from the outbound sequence counter: 2 for orders and
        // positions, 1 if only the orders were asked for. The counter moves even though the
        // session is not connected.
        const uint64_t taken = Probe::nextOutbound(s) - before;
        EXPECT_EQ(taken, c.reason.isEmpty() ? 2u : 1u) << "each request takes one MsgSeqNum";
        // A request that is not sent closes the positions leg at once, while one that went out
        // leaves it waiting for an answer.
        EXPECT_EQ(Probe::posDone(s), !c.reason.isEmpty());
        EXPECT_TRUE(Probe::active(s)) << "the pass still waits for the orders leg";
        // This completes the orders leg. If the positions request went out, the pass has to stay
        // open; otherwise the report comes now.
        Probe::orderStatus(s, statusReport("W-1", "0", {}, true));
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(reports.empty());
            continue;
        }
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].posReason.english(), c.reason);
        // Marks the cause as one in the user's settings, not a fault of the broker. Such a reason
        // raises its alarm once per session.
        EXPECT_TRUE(reports[0].posSetupReason);
    }
}

TEST_F(FixSessionReconcileTest, PositionsLegOutcomes)
{
    struct Case {
        std::string name;
        // A function rather than a fixed list, because the request id exists only after the pass
        // has started.
        std::function<std::vector<FixFields>(const QByteArray& posReqId)> answers;
        bool finished;
        bool avail;
        QString reason;
        QStringList rows; // "symbol netQty"
    };
    // Tag 710 is the request id, 727 the number of reports to expect, 728 the result, 704 the long
    // and 705 the short quantity, and 715 the clearing date. The leg closes with a usable list
    // once as many reports have arrived as were declared. A refusal, or a report that cannot be
    // read or belongs to another clearing date, closes it as unavailable straight away.
    const std::vector<Case> cases = {
        {"no positions found",
         [](const QByteArray& id) { return std::vector<FixFields>{{{710, id}, {728, "2"}}}; }, true, true, {}, {}},
        {"declined without text",
         [](const QByteArray& id) { return std::vector<FixFields>{{{710, id}, {728, "3"}}}; }, true, false,
         QStringLiteral("your broker declined the position request"), {}},
        {"declined with text",
         [](const QByteArray& id) { return std::vector<FixFields>{{{710, id}, {728, "4"}, {58, "not entitled"}}}; },
         true, false, QStringLiteral("not entitled"), {}},
        {"answer to another request is ignored",
         [](const QByteArray&) { return std::vector<FixFields>{{{710, "ps-0-1"}, {728, "2"}}}; }, false, false, {},
         {}},
        {"count 0 completes at once",
         [](const QByteArray& id) { return std::vector<FixFields>{{{710, id}, {728, "0"}, {727, "0"}}}; }, true, true,
         {}, {}},
        {"ack then two reports",
         [](const QByteArray& id) {
             // The net quantity is long minus short, with a missing side taken as zero: 5 - 2
             // gives ES 3, and 0 - 4 gives NQ -4. The second report carries no request id and
             // still counts.
             return std::vector<FixFields>{{{710, id}, {728, "0"}, {727, "2"}},
                                           {{710, id}, {55, "ES"}, {704, "5"}, {705, "2"}, {715, "20261217"}},
                                           {{55, "NQ"}, {705, "4"}}};
         },
         true, true, {}, {"ES 3", "NQ -4"}},
        {"reports before the ack that counts them",
         [](const QByteArray& id) {
             // The acknowledgement may come after the reports. Its count of 1 is met by the report
             // already received, so the leg closes on the acknowledgement itself.
             return std::vector<FixFields>{{{55, "ES"}, {704, "1"}}, {{710, id}, {727, "1"}}};
         },
         true, true, {}, {"ES 1"}},
        {"count in the report itself",
         [](const QByteArray&) { return std::vector<FixFields>{{{55, "CL"}, {704, "2"}, {727, "1"}}}; }, true, true,
         {}, {"CL 2"}},
        {"no quantity",
         [](const QByteArray&) { return std::vector<FixFields>{{{55, "ES"}, {704, "lots"}}}; }, true, false,
         QStringLiteral("your broker sent a position in ES with no quantity I can read, so I can't line the list up "
                        "against yours"),
         {}},
        {"no symbol",
         [](const QByteArray&) { return std::vector<FixFields>{{{704, "1"}}}; }, true, false,
         QStringLiteral("your broker sent a position I can't tell the instrument for, so I can't line the list up "
                        "against yours"),
         {}},
        {"another clearing session",
         [](const QByteArray&) { return std::vector<FixFields>{{{55, "ES"}, {704, "1"}, {715, "20261216"}}}; }, true,
         false,
         QStringLiteral("your broker answered for a different clearing session (20261216) than the one I asked about "
                        "(20261217), so those numbers aren't comparable to what's on screen"),
         {}},
        {"report saying no positions ends the list",
         [](const QByteArray&) {
             // The second message only ends the list. It adds no row, and the ES position received
             // before it stays.
             return std::vector<FixFields>{{{55, "ES"}, {704, "1"}}, {{728, "2"}}};
         },
         true, true, {}, {"ES 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        FixSession& s = passWithOrdersDone();
        for (const FixFields& answer : c.answers(Probe::posReqId(s))) {
            // The test picks the handler from the fields, as these messages have no type. A symbol
            // or long quantity means a position report, and so does a result without a request id,
            // which is the shape of the message that ends a list. The rest are acknowledgements.
            if (answer.contains(55) || answer.contains(704) || (answer.contains(728) && !answer.contains(710)))
                Probe::positionReport(s, answer);
            else
                Probe::positionsAck(s, answer);
        }
        // An answer to another request must not end the pass, so no report is expected in that
        // case.
        ASSERT_EQ(reports.size(), c.finished ? 1u : 0u);
        if (!c.finished)
            continue;
        EXPECT_EQ(reports[0].posAvail, c.avail);
        EXPECT_EQ(reports[0].posReason.english(), c.reason);
        EXPECT_FALSE(reports[0].posSetupReason);
        QStringList rows;
        for (const auto& p : reports[0].brokerPositions)
            rows << QStringLiteral("%1 %2").arg(p.symbol).arg(p.netQty);
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(FixSessionReconcileTest, ThePositionRowPastTheLimitClosesTheLeg)
{
    FixSession& s = passWithOrdersDone();
    // No count was declared, so the 4096 rows are held while the leg stays open. Row 4097 closes
    // it as unavailable instead of handing over a shortened list.
    for (int i = 0; i < 4096; ++i)
        Probe::positionReport(s, FixFields{{55, "ES"}, {704, "1"}});
    EXPECT_TRUE(reports.empty());
    Probe::positionReport(s, FixFields{{55, "ES"}, {704, "1"}});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].posAvail);
    EXPECT_EQ(reports[0].posReason.english(), QStringLiteral("your broker sent more positions than I can check in one pass"));
}

TEST_F(FixSessionReconcileTest, DroppedConnectionEndsThePassWithBothLegsUnavailable)
{
    FixSession& s = session();
    Probe::start(s);
    // A disconnect ends the pass immediately instead of leaving it to the deadline. It is logged
    // with the same flags as a timeout, and a second disconnect adds no report.
    Probe::dropped(s);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].ordersReason.english(), QStringLiteral("the connection dropped mid-check"));
    EXPECT_EQ(reports[0].posReason.english(), QStringLiteral("the connection dropped mid-check"));
    EXPECT_TRUE(logged("reconciliation incomplete (timedOut=1 brokerFault=1)"));
    Probe::dropped(s);
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(FixSessionReconcileTest, BrokerOnlyOrderRaisesMismatchAndAMatchingBookIsVerifiedClean)
{
    FixSession& s = session();
    // The books are set up to differ in one place only. MINE-2 names MINE-1 as the order it
    // replaced, so it counts as the local order, and "es " matches ES because case and spaces are
    // ignored. THEIRS-9 is left as the one order the local side does not have.
    localOrders = {{"MINE-1", QStringLiteral("ES"), 2.0}};
    localPositions = {{QStringLiteral("es "), 2.0}};
    Probe::start(s);
    Probe::orderStatus(s, statusReport("THEIRS-9", "0", "2"));
    Probe::orderStatus(s, statusReport("MINE-2", "0", "2", true, "MINE-1"));
    Probe::positionsAck(s, FixFields{{710, Probe::posReqId(s)}, {727, "1"}});
    Probe::positionReport(s, FixFields{{710, Probe::posReqId(s)}, {55, "ES"}, {704, "2"}});

    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].verdict(), FixSession::Differences);
    ASSERT_EQ(reports[0].brokerOnly.size(), 1);
    EXPECT_EQ(reports[0].brokerOnly[0].clOrdId, "THEIRS-9");
    EXPECT_TRUE(reports[0].localOnly.isEmpty()) << "MINE-1 was replaced by MINE-2";
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0].kind, FixSession::ReconcileMismatch);
    EXPECT_EQ(alarms[0].text,
              QStringLiteral("Your broker's book and mine disagree: 1 working order(s) at the broker that I don't "
                             "have. I have not changed anything on my side — nothing was adopted and nothing was "
                             "dropped. Look at both screens before you trade."));
    EXPECT_TRUE(logged("CRIT  fix_session: ALARM[12] reconciliation mismatch"));

    reports.clear();
    alarms.clear();
    // With THEIRS-9 added, both sides hold the same two ids. Orders are matched by id here: the
    // local rows say ES while the reports say ESZ6, and the result is still a match.
    localOrders << FixSession::LocalWorkingOrder{"THEIRS-9", QStringLiteral("ES"), 1.0};
    Probe::start(s);
    Probe::orderStatus(s, statusReport("THEIRS-9", "0", "2"));
    Probe::orderStatus(s, statusReport("MINE-1", "0", "2", true));
    // This acknowledgement carries no request id and is accepted for the current pass. Only an id
    // that is present and different makes an answer be ignored.
    Probe::positionsAck(s, FixFields{{728, "0"}, {727, "1"}});
    Probe::positionReport(s, FixFields{{55, "ES"}, {704, "2"}, {705, "0"}});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].verdict(), FixSession::VerifiedClean);
    EXPECT_TRUE(alarms.empty());
    EXPECT_TRUE(logged("fix_session: broker book matches ours (both legs answered AND both were compared)"));
}

TEST_F(FixSessionReconcileTest, CarriedUnackedOrdersLeaveTheLedgerOnlyWhenTheSnapshotAnswered)
{
    FixSession& s = session();
    // Two orders were carried across a disconnect and one was not. The first pass shows that an
    // unanswered orders leg settles nothing, the second that a complete one settles the carried
    // orders.
    Probe::carryUnacked(s, "FILLED-1");
    Probe::carryUnacked(s, "LOST-2");
    Probe::carryUnacked(s, "FRESH-3", false);

    Probe::start(s);
    Probe::deadline(s); // orders leg unanswered
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].unackedSeen.isEmpty());
    EXPECT_TRUE(reports[0].unackedUnknown.isEmpty());
    EXPECT_EQ(Probe::unacked(s), (QList<QByteArray>{"FILLED-1", "LOST-2", "FRESH-3"}));

    reports.clear();
    Probe::start(s);
    // A filled order is no working order, but its id proves that the broker knows it, so FILLED-1
    // counts as seen. LOST-2 is missing from a complete list and is reported as unknown, which is
    // enough for the verdict Differences.
    Probe::orderStatus(s, statusReport("FILLED-1", "2", {}, true));
    Probe::positionsAck(s, FixFields{{728, "2"}});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].unackedSeen, QList<QByteArray>{"FILLED-1"});
    EXPECT_EQ(reports[0].unackedUnknown, QList<QByteArray>{"LOST-2"});
    EXPECT_EQ(reports[0].verdict(), FixSession::Differences);
    // Both carried orders have been judged and leave the ledger. FRESH-3 stays, as it was not
    // carried across a disconnect.
    EXPECT_EQ(Probe::unacked(s), QList<QByteArray>{"FRESH-3"});
}

TEST_F(FixSessionReconcileTest, SettingsReasonIsAnnouncedOncePerSession)
{
    FixSessionConfig c = config();
    c.brokerAccount.clear();
    FixSession& s = session(c);
    // The local order matches the broker's, so the missing account is the only thing that keeps
    // the book unverified.
    localOrders = {{"W-1", QStringLiteral("ES"), 1.0}};
    Probe::start(s);
    Probe::orderStatus(s, statusReport("W-1", "0", {}, true));
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(alarmKinds(), std::vector{FixSession::ReconcileUnavailable}) << "the first time";
    EXPECT_TRUE(logged("reconciliation incomplete (timedOut=0 brokerFault=0)"));

    Probe::start(s);
    Probe::orderStatus(s, statusReport("W-1", "0", {}, true));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(alarms.size(), 1u) << "the next pass only logs";
    EXPECT_TRUE(logged("reconciliation still unverified for setup reasons (positions (no broker account number is "
                       "configured, so I cannot ask for your positions)) — notice already given this session"));

    // This time the orders leg is not answered. The setup notice given earlier must not silence an
    // alarm about the broker.
    Probe::start(s);
    Probe::deadline(s);
    EXPECT_EQ(alarms.size(), 2u) << "a broker fault always raises the alarm";
}

// Both legs are answered completely, but the session has no lists of its own to compare. The
// verdict stays NotVerified, and THEIRS-9 is kept among the broker's orders without being called a
// difference.
TEST_F(FixSessionReconcileTest, WithoutProvidersBothAnsweredLegsStayUncompared)
{
    FixSession& s = session(config(), false);
    Probe::start(s);
    Probe::orderStatus(s, statusReport("THEIRS-9", "0", {}, true));
    Probe::positionsAck(s, FixFields{{728, "2"}});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].verdict(), FixSession::NotVerified);
    EXPECT_EQ(reports[0].brokerOrders.size(), 1);
    EXPECT_TRUE(reports[0].brokerOnly.isEmpty());
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_NE(alarms[0].text.indexOf(QStringLiteral(
                  "open orders (I got their list but had nothing of my own to check it against) and positions (I got "
                  "their numbers but had nothing of my own to check them against)")),
              -1);
}

TEST_F(FixSessionReconcileTest, DuringAPassStatusReportsAndReportsOfThePassJoinTheSnapshot)
{
    FixSessionConfig c = config();
    c.brokerAccount.clear();
    FixSession& s = session(c);
    Probe::start(s);
    // The id the session made for this pass. A report that repeats it in tag 584 belongs to the
    // snapshot whatever its ExecType is.
    const QByteArray own = Probe::massStatusReqId(s);
    struct Case {
        std::string name;
        FixFields report;
        qsizetype rowsAfter;
    };
    const std::vector<Case> cases = {
        {"another ExecType without the pass id goes its usual way",
         FixFields{{11, "N-1"}, {17, "E-1"}, {150, "0"}, {39, "0"}}, 0},
        {"another ExecType with the pass id joins", FixFields{{11, "N-2"}, {17, "E-2"}, {150, "0"}, {39, "0"}, {584, own}},
         1},
        {"ExecType I with another id joins", FixFields{{11, "N-3"}, {150, "I"}, {39, "1"}, {584, "ms-0-1"}}, 2},
        {"ExecType I without an id joins", FixFields{{11, "N-4"}, {150, "I"}, {39, "0"}}, 3},
    };
    for (const Case& c : cases) {
        Probe::executionReport(s, c.report);
        EXPECT_EQ(Probe::workingRows(s), c.rowsAfter) << c.name;
    }
    // A filled order adds no row, but its end marker completes the leg. As there is no account,
    // that ends the pass with the three rows collected above.
    Probe::executionReport(s, FixFields{{11, "N-5"}, {150, "I"}, {39, "2"}, {912, "Y"}});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].ordersAvail);
    EXPECT_EQ(reports[0].brokerOrders.size(), 3);
}

TEST_F(FixSessionReconcileTest, EachLogonAsksBothQuestionsOnTheWireAndABrokerOnlyOrderRaisesMismatch)
{
    testing::FixAcceptor acceptor;
    ASSERT_TRUE(acceptor.listen());
    testing::BrokerOrderRow theirs;
    theirs.clOrdId = "THEIRS-9";
    theirs.symbol = "ESZ6";
    theirs.orderQty = theirs.leavesQty = 2;
    theirs.price = 5000;
    acceptor.setBrokerWorkingOrders({theirs});
    acceptor.setBrokerPositions({{"ESZ6", 1}});
    // The position agrees with the acceptor's and there are no local orders, so THEIRS-9 is the
    // only difference the pass can find.
    localPositions = {{QStringLiteral("ESZ6"), 1.0}};

    FixSessionConfig c = config();
    c.port = acceptor.port();
    c.heartBtIntSecs = 1;
    FixSession& s = session(c);
    s.connectToBroker();
    ASSERT_TRUE(settle([&] { return !reports.empty(); }));

    ASSERT_EQ(acceptor.count("AF"), 1);
    const testing::Inbound af = *acceptor.last("AF");
    // AF is the order mass status request. Its own fields are the request id (584) and the request
    // type (585), where 7 asks for the status of all orders.
    EXPECT_EQ(tagsAfterHeader(af), (QList<int>{49, 56, 34, 52, 584, 585}));
    EXPECT_TRUE(af.value(584).startsWith("ms-1-"));
    EXPECT_EQ(af.value(585), "7");
    ASSERT_EQ(acceptor.count("AN"), 1);
    const testing::Inbound an = *acceptor.last("AN");
    // AN is the request for positions. The values checked below ask for positions (724=0) as a
    // single snapshot without updates (263=0), for one account and one clearing date.
    EXPECT_EQ(tagsAfterHeader(an), (QList<int>{49, 56, 34, 52, 710, 724, 263, 1, 581, 715, 60}));
    // The positions question follows the orders question directly, with no message numbered in
    // between.
    EXPECT_EQ(an.seqNum, af.seqNum + 1);
    EXPECT_EQ(an.value(710), "ps-1-" + af.value(584).mid(5));
    EXPECT_EQ(an.value(724), "0");
    EXPECT_EQ(an.value(263), "0");
    EXPECT_EQ(an.value(1), "ACC-1") << "the account goes out trimmed";
    EXPECT_EQ(an.value(581), "1");
    EXPECT_EQ(an.value(715), "20261217");
    EXPECT_TRUE(acceptor.violations().isEmpty()) << acceptor.violations().join(QLatin1Char('\n')).toStdString();

    const Report& r = reports[0];
    EXPECT_EQ(r.verdict(), FixSession::Differences);
    ASSERT_EQ(r.brokerOnly.size(), 1);
    EXPECT_EQ(r.brokerOnly[0].clOrdId, "THEIRS-9");
    EXPECT_EQ(r.brokerOnly[0].symbol, QStringLiteral("ESZ6"));
    EXPECT_TRUE(r.posCompared);
    EXPECT_TRUE(r.posMismatch.isEmpty());
    EXPECT_EQ(alarmKinds(), std::vector{FixSession::ReconcileMismatch});
}

TEST_F(FixSessionReconcileTest, MatchingBookOnTheWireIsVerifiedClean)
{
    testing::FixAcceptor acceptor;
    ASSERT_TRUE(acceptor.listen());
    testing::BrokerOrderRow mine;
    mine.clOrdId = "veltrane-000001";
    mine.symbol = "ESZ6";
    mine.orderQty = mine.leavesQty = 2;
    mine.price = 5000;
    acceptor.setBrokerWorkingOrders({mine});
    // A short position is a negative quantity on both sides. The local symbol is in lower case, so
    // this also covers matching regardless of case with answers that came over the wire.
    acceptor.setBrokerPositions({{"ESZ6", -3}});
    localOrders = {{"veltrane-000001", QStringLiteral("ESZ6"), 2.0}};
    localPositions = {{QStringLiteral("esz6"), -3.0}};

    FixSessionConfig c = config();
    c.port = acceptor.port();
    c.heartBtIntSecs = 1;
    FixSession& s = session(c);
    s.connectToBroker();
    // The wait ends when the session delivers its report, which needs both answers. The event loop
    // has to run meanwhile, because the session and the acceptor share this thread.
    ASSERT_TRUE(settle([&] { return !reports.empty(); }));
    EXPECT_EQ(reports[0].verdict(), FixSession::VerifiedClean);
    EXPECT_TRUE(alarms.empty());
}

} // namespace
} // namespace veltrane

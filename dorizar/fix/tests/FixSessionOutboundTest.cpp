#include "fix/FixSession.h"
#include "fix/FixWire.h"
#include "ui/Translate.h"

#include "FixAcceptor.h"
#include "IsolatedHomeFixture.h"

#include "veltrane/fix.h"
#include "FixTestApp.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace veltrane {

// Reaches the sending half of a session: its state, ledger and watchdogs.
struct FixSessionOutboundProbe {
    static void setState(FixSession& s, FixSession::State state) { s.state_ = state; }
    static uint64_t nextOutbound(const FixSession& s) { return s.nextOutboundSeqNum; }
    static void record(FixSession& s, const QByteArray& clOrdId, uint64_t seq) { s.recordUnackedOrder(clOrdId, seq); }
    static void clear(FixSession& s, const QByteArray& clOrdId, const QByteArray& orig)
    {
        s.clearUnackedOrder(clOrdId, orig);
    }
    static QList<QByteArray> ledger(const FixSession& s)
    {
        QList<QByteArray> ids;
        for (const FixSession::UnackedOrder& order : s.unackedOrders)
            ids << order.clOrdId;
        return ids;
    }
    static void ackTick(FixSession& s) { s.onAckWatchdogTick(); }
    static void openGap(FixSession& s, uint64_t from, uint64_t highWater)
    {
        s.gapOpen = true;
        s.resendFrom = from;
        s.gapHighWater = highWater;
    }
    static void disconnected(FixSession& s) { s.onSocketDisconnected(); }
    static uint64_t resumeMark(const FixSession& s) { return s.resumeMark; }
};

namespace {

using fix_test::Alarm;
using fix_test::collectAlarms;
using fix_test::newOrderFrame;
using testing::FixAcceptor;
using testing::FixAcceptorOptions;

QByteArray requestFrame(const char* msgType, const QByteArray& clOrdId)
{
    return buildFixFrame(msgType, {{49, "VELTRANE"}, {56, "BROKER"}, {34, "9"}, {52, fixSendingTime()},
                                   {11, "cxl-" + clOrdId}, {41, clOrdId}, {55, "ESZ6"}, {54, "1"}});
}

class FixSessionOutboundTest : public testing_support::IsolatedHomeFixture {
protected:
    FixSessionOutboundTest() { ensureFixTestApp(); }

    FixSessionConfig config(quint16 port = 9) const
    {
        FixSessionConfig c;
        c.port = port;
        c.sequenceFile = temp_.filePath(QStringLiteral("broker_seq.dat"));
        return c;
    }

    QByteArray readStore() const
    {
        QFile file(temp_.filePath(QStringLiteral("broker_seq.dat")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(FixSessionOutboundTest, OrdersGoOutUnderConsecutiveSessionNumbers)
{
    FixAcceptor acceptor;
    ASSERT_TRUE(acceptor.listen());
    FixSession session(config(acceptor.port()));
    session.connectToBroker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.state() == FixSession::Online; }, 5000))
        << "session.state() never became FixSession::Online";

    const uint64_t first = FixSessionOutboundProbe::nextOutbound(session);
    for (int i = 1; i <= 3; ++i) {
        const QByteArray clOrdId = "veltrane-00000" + QByteArray::number(i);
        ASSERT_TRUE(session.sendOrderFrame(newOrderFrame(clOrdId.constData()), clOrdId));
        session.flushSequenceStores();
        EXPECT_EQ(readStore(), QByteArray::number(qulonglong(first + i)) + '\n');
    }
    ASSERT_TRUE(acceptor.waitFor("D", 3));
    const QList<testing::Inbound> orders = acceptor.received("D");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(orders.at(i).seqNum, first + i);
        EXPECT_EQ(orders.at(i).value(49), "VELTRANE");
        EXPECT_EQ(orders.at(i).value(56), "BROKER");
    }
    EXPECT_EQ(orders.at(0).value(11), "veltrane-000001");
    // The acceptor checks BodyLength, CheckSum, header order and the rising numbers.
    EXPECT_TRUE(acceptor.violations().isEmpty()) << acceptor.violations().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(FixSessionOutboundProbe::ledger(session).size(), 3);
}

TEST_F(FixSessionOutboundTest, FramesAreRefusedWhileTheLinkIsDown)
{
    struct Case {
        const char* name;
        FixSession::State state;
        const char* msgType;
        QByteArray clOrdId;
        bool alarmed;
        FixSession::Alarm kind;
        const char* text;
    };
    const Case cases[] = {
        {"order while reconnecting", FixSession::Reconnecting, "D", "ORD-1", true, FixSession::OrderRefusedSessionDown,
         "I did not send that order (ORD-1) — the broker link was still coming up. Nothing is queued; send it again "
         "when the session is online."},
        {"order while logging in", FixSession::LoggingIn, "D", "ORD-1", true, FixSession::OrderRefusedSessionDown,
         "I did not send that order (ORD-1) — the broker link was still coming up."},
        {"cancel while offline", FixSession::OffLine, "F", "ORD-1", true, FixSession::CancelRefusedOrderStillLive,
         "I did not send that cancel (ORD-1) — the broker link is down. YOUR ORDER IS STILL WORKING AT THE BROKER."},
        {"cancel without ClOrdID", FixSession::OffLine, "F", "", true, FixSession::CancelRefusedOrderStillLive,
         "I did not send that cancel — the broker link is down."},
        {"change while the circuit is open", FixSession::CircuitOpen, "G", "ORD-2", true,
         FixSession::CancelRefusedOrderStillLive,
         "I did not send that change (ORD-2) — the broker link is down. THE ORIGINAL ORDER IS UNCHANGED AND STILL "
         "WORKING AT THE BROKER."},
        {"order while offline", FixSession::OffLine, "D", "ORD-1", false, {}, ""},
        {"order while the circuit is open", FixSession::CircuitOpen, "D", "ORD-1", false, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixSession session(config());
        std::vector<Alarm> alarms;
        collectAlarms(session, alarms);
        FixSessionOutboundProbe::setState(session, c.state);
        const QByteArray frame = QByteArray(c.msgType) == "D" ? newOrderFrame("ORD-1") : requestFrame(c.msgType, c.clOrdId);

        EXPECT_FALSE(session.sendOrderFrame(frame, c.clOrdId));
        EXPECT_EQ(FixSessionOutboundProbe::nextOutbound(session), 1u); // no number taken
        EXPECT_TRUE(FixSessionOutboundProbe::ledger(session).isEmpty());
        ASSERT_EQ(alarms.size(), c.alarmed ? 1u : 0u);
        if (c.alarmed) {
            EXPECT_EQ(alarms.front().kind, c.kind);
            EXPECT_TRUE(alarms.front().text.startsWith(QString::fromUtf8(c.text))) << alarms.front().text.toStdString();
        }
    }
}

TEST_F(FixSessionOutboundTest, OrderRefusedWhileReconnectingIsNeverSentLater)
{
    FixAcceptor acceptor;
    ASSERT_TRUE(acceptor.listen());
    FixSession session(config(acceptor.port()));
    FixSessionOutboundProbe::setState(session, FixSession::Reconnecting);
    EXPECT_FALSE(session.sendOrderFrame(newOrderFrame("ORD-1"), "ORD-1"));

    session.connectToBroker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.state() == FixSession::Online; }, 5000))
        << "session.state() never became FixSession::Online";
    ASSERT_TRUE(session.sendOrderFrame(newOrderFrame("ORD-2"), "ORD-2"));
    ASSERT_TRUE(acceptor.waitFor("D"));
    EXPECT_EQ(acceptor.count("D"), 1);
    EXPECT_EQ(acceptor.last("D")->value(11), "ORD-2");
}

// The write outcome is the answer: Online without a connected socket sends nothing.
TEST_F(FixSessionOutboundTest, UnwrittenOrderIsReportedAsNotSent)
{
    FixSession session(config());
    FixSessionOutboundProbe::setState(session, FixSession::Online);
    EXPECT_FALSE(session.sendOrderFrame(newOrderFrame("ORD-1"), "ORD-1"));
    EXPECT_EQ(FixSessionOutboundProbe::nextOutbound(session), 2u); // the number stays consumed
    EXPECT_TRUE(FixSessionOutboundProbe::ledger(session).isEmpty());
    EXPECT_FALSE(session.sendOrderFrame({}, "ORD-1"));
}

// An overdue order's seconds and the orders a drop cut off, as the window showing the alarm
// renders them: the count's form, and the order's id or the list kept in its place.
TEST_F(FixSessionOutboundTest, OverdueSecondsAndOrdersCutOffReadInTheLanguagesNumberForm)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const auto overdue = [this](int seconds) {
        FixSessionConfig cfg = config();
        cfg.orderAckTimeoutSecs = 1;
        FixSession session(cfg);
        QSignalSpy alarms(&session, &FixSession::sessionAlarm);
        int64_t now = 1'700'000'000'000;
        session.setNowMsSource([&now] { return now; });
        FixSessionOutboundProbe::record(session, "ORD-7", 5);
        now += seconds * 1000;
        FixSessionOutboundProbe::ackTick(session);
        return alarms.isEmpty() ? QString() : alarms.back().at(1).value<TraderText>().filled(translate);
    };
    const auto cutOff = [this](int orders) {
        FixSession session(config());
        QSignalSpy alarms(&session, &FixSession::sessionAlarm);
        for (int i = 0; i < orders; ++i)
            FixSessionOutboundProbe::record(session, "O" + QByteArray::number(i + 1), uint64_t(i + 5));
        FixSessionOutboundProbe::disconnected(session);
        return alarms.isEmpty() ? QString() : alarms.back().at(1).value<TraderText>().filled(translate);
    };
    const struct {
        const char* code;
        int count;
        const char* overduePart;
        const char* cutOffPart;
    } cases[] = {
        {"de", 1, "Order ORD-7 hat seit 1 Sekunde keine", "während 1 Order unbeantwortet war: O1. Von"},
        {"de", 2, "seit 2 Sekunden keine", "während 2 Orders unbeantwortet waren: O1, O2. Von"},
        {"de", 11, "seit 11 Sekunden keine", "während 11 Orders unbeantwortet waren: O1,"},
        {"ar", 1, "الأمر ORD-7 بلا رد من الوسيط منذ ثانية واحدة.", "انقطع الاتصال بالوسيط وأمر واحد بلا رد: O1. "},
        {"ar", 2, "منذ ثانيتين.", "وأمران بلا رد: O1, O2. "},
        {"ar", 5, "منذ 5 ثوانٍ.", "و5 أوامر بلا رد: O1,"},
        {"ar", 11, "منذ 11 ثانيةً.", "و11 أمرًا بلا رد: O1,"},
        {"ar", 100, "منذ 100 ثانية.", "و100 أمر بلا رد: O1,"},
    };
    for (const auto& c : cases) {
        setLanguage(QString::fromLatin1(c.code));
        const QString late = overdue(c.count);
        EXPECT_TRUE(late.contains(QString::fromUtf8(c.overduePart))) << c.code << " " << c.count << ": " << late.toStdString();
        const QString dropped = cutOff(c.count);
        EXPECT_TRUE(dropped.contains(QString::fromUtf8(c.cutOffPart)))
            << c.code << " " << c.count << ": " << dropped.toStdString();
    }
}

TEST_F(FixSessionOutboundTest, OverdueOrderIsAlarmedOnceThenClearedByItsAnswer)
{
    FixSession session(config());
    std::vector<Alarm> alarms;
    collectAlarms(session, alarms);
    int64_t now = 1'700'000'000'000;
    session.setNowMsSource([&now] { return now; });
    FixSessionOutboundProbe::record(session, "ORD-1", 5);
    FixSessionOutboundProbe::record(session, "ORD-2", 6);

    now += 9999;
    FixSessionOutboundProbe::ackTick(session);
    EXPECT_TRUE(alarms.empty());
    now += 1;
    FixSessionOutboundProbe::ackTick(session);
    ASSERT_EQ(alarms.size(), 2u);
    EXPECT_EQ(alarms[0].kind, FixSession::OrderAckOverdue);
    EXPECT_EQ(alarms[0].text, QStringLiteral("Order ORD-1 has had no answer from the broker for 10 seconds. I don't "
                                             "know whether it reached the duza — check the broker's own screen before "
                                             "you send it again."));
    EXPECT_TRUE(logged("fix_session: alarm[4] no ExecutionReport for ClOrdID=ORD-1 after 10000 ms"));
    now += 60000;
    FixSessionOutboundProbe::ackTick(session);
    EXPECT_EQ(alarms.size(), 2u);

    // A cancel's answer names the order as OrigClOrdID.
    FixSessionOutboundProbe::clear(session, "cxl-9", "ORD-2");
    FixSessionOutboundProbe::clear(session, "ORD-1", {});
    EXPECT_TRUE(FixSessionOutboundProbe::ledger(session).isEmpty());
}

TEST_F(FixSessionOutboundTest, LedgerOffWatchesNothingAndDropsRaiseNoInFlightAlarm)
{
    FixSessionConfig c = config();
    c.orderAckTimeoutSecs = 0;
    FixSession session(c);
    std::vector<Alarm> alarms;
    collectAlarms(session, alarms);
    FixSessionOutboundProbe::record(session, "ORD-1", 5);
    EXPECT_TRUE(FixSessionOutboundProbe::ledger(session).isEmpty());
    FixSessionOutboundProbe::setState(session, FixSession::Online);
    FixSessionOutboundProbe::disconnected(session);
    EXPECT_TRUE(std::none_of(alarms.begin(), alarms.end(),
                             [](const Alarm& a) { return a.kind == FixSession::OrderInFlightAtDisconnect; }));
}

TEST_F(FixSessionOutboundTest, FullLedgerStopsWatchingTheOldestOrder)
{
    FixSession session(config());
    for (int i = 1; i <= FixSession::kMaxUnackedOrders + 1; ++i)
        FixSessionOutboundProbe::record(session, "ORD-" + QByteArray::number(i), uint64_t(i));
    const QList<QByteArray> ledger = FixSessionOutboundProbe::ledger(session);
    EXPECT_EQ(ledger.size(), FixSession::kMaxUnackedOrders);
    EXPECT_EQ(ledger.first(), "ORD-2");
    EXPECT_TRUE(logged("fix_session: un-acked order ledger overflowed, stopped watching clOrdId=ORD-1\n"));
    FixSessionOutboundProbe::record(session, {}, 9);
    EXPECT_TRUE(logged("fix_session: order sent with no ClOrdID — it cannot be named by the ack watchdog"));
}

TEST_F(FixSessionOutboundTest, DropWithTenUnansweredOrdersNamesEightAndCountsTheRest)
{
    struct Case {
        const char* name;
        bool reconcileOnLogon;
        const char* followUp;
    };
    const Case cases[] = {
        {"check on", true,
         "I'll ask the broker as soon as the session is back — check the broker's own screen in the meantime."},
        {"check off", false,
         "The broker-book check is switched off, so I will NOT be able to resolve them for you — check the broker's "
         "own screen."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixAcceptor acceptor;
        ASSERT_TRUE(acceptor.listen());
        FixSessionConfig cfg = config(acceptor.port());
        cfg.reconcileOnLogon = c.reconcileOnLogon;
        FixSession session(cfg);
        std::vector<Alarm> alarms;
        collectAlarms(session, alarms);
        session.connectToBroker();
        ASSERT_TRUE(QTest::qWaitFor([&] { return session.state() == FixSession::Online; }, 5000))
            << "session.state() never became FixSession::Online";
        QStringList ids;
        for (int i = 1; i <= 10; ++i) {
            ids << QStringLiteral("O%1").arg(i);
            ASSERT_TRUE(session.sendOrderFrame(newOrderFrame(ids.last().toUtf8().constData()), ids.last().toUtf8()));
        }
        ASSERT_TRUE(acceptor.waitFor("D", 10));
        alarms.clear();
        acceptor.dropConnection();
        ASSERT_TRUE(QTest::qWaitFor([&] { return session.state() == FixSession::Reconnecting; }, 5000))
            << "session.state() never became FixSession::Reconnecting";

        const auto inFlight = std::find_if(alarms.begin(), alarms.end(), [](const Alarm& a) {
            return a.kind == FixSession::OrderInFlightAtDisconnect;
        });
        ASSERT_NE(inFlight, alarms.end());
        EXPECT_EQ(inFlight->text, QStringLiteral("The broker link dropped with 10 order(s) unanswered: O1, O2, O3, O4, "
                                                 "O5, O6, O7, O8 and 2 more. I cannot tell from here whether they "
                                                 "reached the duza. ")
                                      + QString::fromUtf8(c.followUp));
        EXPECT_TRUE(logged("fix_session: ALARM[5] disconnect with 10 un-acked order(s): "
                           + ids.join(QLatin1Char(',')).toStdString()));
        EXPECT_EQ(FixSessionOutboundProbe::ledger(session).size(), 10); // kept for the next logon
    }
}

TEST_F(FixSessionOutboundTest, DropWithGapOpenReportsTheLossAndLeavesNoResumeMark)
{
    FixSession session(config());
    std::vector<Alarm> alarms;
    collectAlarms(session, alarms);
    FixSessionOutboundProbe::setState(session, FixSession::Online);
    FixSessionOutboundProbe::openGap(session, 102, 107);
    FixSessionOutboundProbe::disconnected(session);
    ASSERT_FALSE(alarms.empty());
    EXPECT_EQ(alarms.front().kind, FixSession::InboundGapUnrecovered);
    EXPECT_TRUE(logged("fix_session: ALARM[2] link dropped with gap open at seq 102 (high water 107)"));
    EXPECT_EQ(FixSessionOutboundProbe::resumeMark(session), 0u);
    EXPECT_EQ(session.state(), FixSession::Reconnecting);
}

} // namespace
} // namespace veltrane

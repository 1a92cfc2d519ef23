#include "brokers/IronbeamSession.h"
#include "BrokersTestApp.h"

#include "IronbeamStandin.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

using broker_test::kWaitMs;
using broker_test::texts;
using testing::IronbeamStandin;

// Compared as whole texts; the ellipsis is the single character U+2026, not three dots.
const QString kIbConnecting = QStringLiteral("Connecting\u2026");
const QString kIbLive = QStringLiteral("Live");
const QString kIbOffline = QStringLiteral("Offline");

// A level as the session emits it, with "price" and "size"; on the wire the same values are called
// "p" and "sz".
QJsonObject ironbeamLevel(double price, double size)
{
    return QJsonObject{{"price", price}, {"size", size}};
}

class IronbeamSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApp();
        IronbeamStandin::trustTestCaInQt();
        IronbeamSession::Endpoint endpoint;
        endpoint.host = QString::fromStdString(standin.host());
        endpoint.requestTimeoutMs = kWaitMs;
        endpoint.socketConnectTimeoutMs = kWaitMs;
        // Reconnects wait for the test, which reads the delay each one asked for.
        endpoint.scheduleReconnect = [this](int delayMs, std::function<void()> reconnect) {
            delays.push_back(delayMs);
            // Holds just the latest request, while `delays` keeps the whole history.
            pendingReconnect = std::move(reconnect);
        };
        session.setEndpointForTesting(endpoint);
    }

    void connectWith(const char* password = IronbeamStandin::kPassword)
    {
        session.connectToBroker(QString::fromLatin1(IronbeamStandin::kUsername), QString::fromLatin1(password),
                                QString::fromLatin1(IronbeamStandin::kApiKey), true);
    }

    // The spy accumulates over the whole test, so `count` is a running total: waiting for a second
    // Live after a reconnect needs 2, since 1 would be met at once by the first.
    bool waitForStatus(const QString& state, qsizetype count = 1)
    {
        return QTest::qWaitFor([&] { return texts(statuses).count(state) >= count; }, kWaitMs);
    }

    // Runs the reconnect the session asked for; false when it asked for none.
    bool runPendingReconnect()
    {
        if (!pendingReconnect)
            return false;
        // The slot is emptied before the call. The callback may fail and ask for another
        // reconnect, and clearing the slot afterwards would throw that new request away.
        auto reconnect = std::exchange(pendingReconnect, nullptr);
        reconnect();
        return true;
    }

    // Symbols are set before connecting because the session subscribes whatever the list holds
    // once the stream is open. The return type is void because ASSERT_ macros need it.
    void goLive(const QStringList& symbols)
    {
        session.symbols = symbols;
        connectWith();
        ASSERT_TRUE(waitForStatus(kIbLive));
    }

    bool sendStream(const QJsonObject& message)
    {
        return standin.sendStreamText(QJsonDocument(message).toJson(QJsonDocument::Compact).toStdString());
    }

    IronbeamStandin standin;
    IronbeamSession session;
    std::vector<int> delays;
    std::function<void()> pendingReconnect;
    QSignalSpy statuses{&session, &IronbeamSession::statusChanged};
    QSignalSpy errors{&session, &IronbeamSession::errorOccurred};
    QSignalSpy depths{&session, &IronbeamSession::marketDepthReceived};
};

TEST_F(IronbeamSessionTest, SignInCreatesTheStreamOpensItsSocketAndSubscribesTheSymbols)
{
    goLive({"XCME:ES.Z25", "XCME:NQ.Z25"});
    ASSERT_TRUE(standin.waitForSubscriptions(1, std::chrono::milliseconds(kWaitMs)));

    EXPECT_EQ(texts(statuses), (QStringList{kIbConnecting, kIbLive}));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(standin.signIns(), 1);
    EXPECT_EQ(standin.streamCreations(), 1);
    EXPECT_EQ(session.currentStreamId(), QString::fromLatin1(IronbeamStandin::kStreamId));
    EXPECT_EQ(standin.lastStreamToken(), standin.issuedToken()) << "the socket opens with the sign-in's token";
    // All symbols travel in a single request, joined by commas.
    EXPECT_EQ(standin.subscriptions(), std::vector<std::string>{"XCME:ES.Z25,XCME:NQ.Z25"});
    EXPECT_TRUE(session.isWebSocketConnected());
}

TEST_F(IronbeamSessionTest, EachDepthEntryOfAStreamMessageBecomesOneBookInMessageOrder)
{
    goLive({"XCME:ES.Z25"});
    // Three entries, two books: the one with an empty symbol is skipped. The last entry has no "b"
    // key and still yields a book, with an empty bids array.
    const QJsonObject message{
        {"d", QJsonArray{QJsonObject{{"s", "XCME:ES.Z25"},
                                     {"b", QJsonArray{QJsonObject{{"p", 5000.25}, {"sz", 3}},
                                                      QJsonObject{{"p", 5000.0}, {"sz", 0}}}},
                                     {"a", QJsonArray{QJsonObject{{"p", "5000.5"}, {"sz", 7}}}}},
                         QJsonObject{{"s", ""}, {"b", QJsonArray{QJsonObject{{"p", 1}, {"sz", 1}}}}},
                         QJsonObject{{"s", "XCME:NQ.H26"}, {"a", QJsonArray{QJsonObject{{"p", 18000}, {"sz", 2}}}}}}},
        {"other", 1}};
    ASSERT_TRUE(sendStream(message));
    ASSERT_TRUE(QTest::qWaitFor([&] { return depths.count() == 2; }, kWaitMs));

    EXPECT_EQ(depths.at(0).at(0).toString(), QStringLiteral("ESZ5"));
    // Zero sizes stay, a price sent as text reads as 0, and the record holds nothing else.
    EXPECT_EQ(depths.at(0).at(1).toJsonObject(),
              (QJsonObject{{"bids", QJsonArray{ironbeamLevel(5000.25, 3), ironbeamLevel(5000.0, 0)}},
                           {"asks", QJsonArray{ironbeamLevel(0, 7)}}}));
    EXPECT_EQ(depths.at(1).at(0).toString(), QStringLiteral("NQH6"));
    EXPECT_EQ(depths.at(1).at(1).toJsonObject(),
              (QJsonObject{{"bids", QJsonArray{}}, {"asks", QJsonArray{ironbeamLevel(18000, 2)}}}));
}

TEST_F(IronbeamSessionTest, StreamMessagesWithoutADepthArrayAreIgnored)
{
    goLive({"XCME:ES.Z25"});
    // Three messages that must yield nothing, then one valid message as a fence. The socket keeps
    // their order, so once the fourth has produced its book the first three have been handled too.
    // The second has a "d", but as an object instead of an array.
    ASSERT_TRUE(standin.sendStreamText("not json"));
    ASSERT_TRUE(sendStream(QJsonObject{{"d", QJsonObject{{"s", "XCME:ES.Z25"}}}}));
    ASSERT_TRUE(sendStream(QJsonObject{{"h", 1}}));
    ASSERT_TRUE(sendStream(QJsonObject{{"d", QJsonArray{QJsonObject{{"s", "ES"}}}}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return depths.count() >= 1; }, kWaitMs));
    EXPECT_EQ(depths.count(), 1) << "only the last message holds a depth array";
    EXPECT_EQ(texts(statuses).last(), kIbLive);
}

TEST_F(IronbeamSessionTest, ARefusedSignInReportsTheBrokersReasonAndDoesNotRetry)
{
    connectWith("wrong");
    ASSERT_TRUE(waitForStatus(kIbOffline));
    EXPECT_EQ(texts(errors), QStringList{"Invalid credentials"});
    EXPECT_EQ(texts(statuses), (QStringList{kIbConnecting, kIbOffline}));
    EXPECT_TRUE(delays.empty());
    EXPECT_EQ(standin.streamCreations(), 0);
}

TEST_F(IronbeamSessionTest, ASignInAnsweredUnauthorizedOrForbiddenStopsWithoutResendingTheCredentials)
{
    for (const unsigned status : {401u, 403u}) {
        SCOPED_TRACE(status);
        IronbeamStandin refusing;
        refusing.failSignIn(status);
        IronbeamSession::Endpoint endpoint;
        endpoint.host = QString::fromStdString(refusing.host());
        std::vector<int> scheduled;
        endpoint.scheduleReconnect = [&scheduled](int delayMs, std::function<void()>) { scheduled.push_back(delayMs); };
        IronbeamSession refused;
        refused.setEndpointForTesting(endpoint);
        QSignalSpy refusedStatuses(&refused, &IronbeamSession::statusChanged);
        QSignalSpy refusedErrors(&refused, &IronbeamSession::errorOccurred);
        refused.connectToBroker("trader", "wrong", "key-1", false);

        ASSERT_TRUE(QTest::qWaitFor([&] { return texts(refusedStatuses).contains(kIbOffline); }, kWaitMs));
        EXPECT_EQ(texts(refusedErrors),
                  QStringList{QStringLiteral("Ironbeam refused the login \u2014 check user and password")});
        EXPECT_EQ(texts(refusedStatuses), (QStringList{kIbConnecting, kIbOffline}));
        EXPECT_TRUE(scheduled.empty()) << "no reconnect sends the same credentials again";
        EXPECT_EQ(refusing.signIns(), 1);
    }
}

TEST_F(IronbeamSessionTest, ASignInAnswerWithoutTokenOrMessageSaysAuthFailed)
{
    // The answer is an HTTP success that carries neither token nor message. With no broker text to
    // pass on, the session uses its own, and it treats the refusal as final: no reconnect is asked
    // for.
    standin.failSignIn(200);
    connectWith();
    ASSERT_TRUE(waitForStatus(kIbOffline));
    EXPECT_EQ(texts(errors), QStringList{"auth failed"});
    EXPECT_TRUE(delays.empty());
}

TEST_F(IronbeamSessionTest, FailuresBeforeTheSocketOpensReconnectAfterASecond)
{
    // These failures may pass by themselves, so each one asks for a reconnect. A null `reason`
    // means the error text is not compared, just the number of errors. The refused socket reports
    // no error at all, and Offline is its only sign.
    const struct {
        const char* name;
        std::function<void(IronbeamStandin&)> arrange;
        bool reportsError;
        const char* reason;
    } cases[] = {
        {"sign-in answered with an HTTP error", [](IronbeamStandin& s) { s.failSignIn(503); }, true, nullptr},
        {"stream created without an id", [](IronbeamStandin& s) { s.omitStreamId(true); }, true, "no streamId"},
        {"stream socket refused", [](IronbeamStandin& s) { s.refuseStream(true); }, false, nullptr},
    };
    for (const auto& c : cases) {
        IronbeamStandin standinForCase;
        c.arrange(standinForCase);
        IronbeamSession::Endpoint endpoint;
        endpoint.host = QString::fromStdString(standinForCase.host());
        std::vector<int> scheduled;
        endpoint.scheduleReconnect = [&scheduled](int delayMs, std::function<void()>) { scheduled.push_back(delayMs); };
        IronbeamSession caseSession;
        caseSession.setEndpointForTesting(endpoint);
        QSignalSpy caseStatuses(&caseSession, &IronbeamSession::statusChanged);
        QSignalSpy caseErrors(&caseSession, &IronbeamSession::errorOccurred);
        caseSession.connectToBroker("trader", "pa55word", "key-1", false);

        ASSERT_TRUE(QTest::qWaitFor([&] { return texts(caseStatuses).contains(kIbOffline); }, kWaitMs)) << c.name;
        // Exactly one request with the first back-off step; a failure counted twice would show up
        // as a second entry.
        EXPECT_EQ(scheduled, std::vector<int>{1000}) << c.name;
        EXPECT_EQ(caseErrors.count(), c.reportsError ? 1 : 0) << c.name;
        if (c.reason) {
            EXPECT_EQ(texts(caseErrors), QStringList{c.reason}) << c.name;
        }
        EXPECT_EQ(texts(caseStatuses), (QStringList{kIbConnecting, kIbOffline})) << c.name;
    }
}

TEST_F(IronbeamSessionTest, ReconnectWaitsDoubleUpToThirtySecondsAndRestartOnceTheSocketOpens)
{
    standin.failSignIn(503);
    connectWith();
    ASSERT_TRUE(waitForStatus(kIbOffline));
    // connectWith() was attempt 1 and gave the first Offline, so attempt n waits for the nth. The
    // delay recorded after attempt 5 is 16000; doubling again would give 32000, which the cap
    // turns into 30000 for attempts 6 and 7.
    for (int attempt = 2; attempt <= 7; ++attempt) {
        ASSERT_TRUE(runPendingReconnect()) << attempt;
        ASSERT_TRUE(waitForStatus(kIbOffline, attempt)) << attempt;
    }
    EXPECT_EQ(delays, (std::vector<int>{1000, 2000, 4000, 8000, 16000, 30000, 30000}));
    EXPECT_EQ(standin.signIns(), 7) << "every attempt signs in again";

    // Zero turns the failure off, so the next sign-in succeeds.
    standin.failSignIn(0);
    ASSERT_TRUE(runPendingReconnect());
    ASSERT_TRUE(waitForStatus(kIbLive));
    ASSERT_TRUE(standin.dropStream());
    // Seven failed sign-ins gave seven Offline reports, and the dropped stream adds the eighth.
    ASSERT_TRUE(waitForStatus(kIbOffline, 8));
    EXPECT_EQ(delays.back(), 1000) << "an open socket restarts the back-off";

    // Without a further failure this attempt goes Live for the second time, over a second socket.
    ASSERT_TRUE(runPendingReconnect());
    ASSERT_TRUE(waitForStatus(kIbLive, 2));
    EXPECT_EQ(standin.streamConnections(), 2) << "the reconnect opens a new stream socket";
}

TEST_F(IronbeamSessionTest, WithoutAUserNameAFailedAttemptSchedulesNoReconnect)
{
    // The attempt itself is still made and its failure reported once. What the empty user name
    // prevents is the automatic retry, although a 503 would otherwise ask for one.
    standin.failSignIn(503);
    session.connectToBroker(QString(), "pa55word", "key-1", true);
    ASSERT_TRUE(waitForStatus(kIbOffline));
    EXPECT_EQ(errors.count(), 1);
    EXPECT_TRUE(delays.empty());
}

TEST_F(IronbeamSessionTest, OnlyTheFirstTenSymbolsAreSubscribedInListOrder)
{
    // S1 to S12: two more than the limit, so S11 and S12 must be missing from the request.
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << QStringLiteral("S%1").arg(i);
    goLive(twelve);
    ASSERT_TRUE(standin.waitForSubscriptions(1, std::chrono::milliseconds(kWaitMs)));
    EXPECT_EQ(standin.subscriptions(), std::vector<std::string>{"S1,S2,S3,S4,S5,S6,S7,S8,S9,S10"});
}

TEST_F(IronbeamSessionTest, AnOpenStreamTakesANewSymbolListAtOnceAndAnEmptyListSubscribesNothing)
{
    // Replaces the whole endpoint from SetUp, including its reconnect hook and timeouts. The 20 ms
    // interval brings two pings quickly.
    IronbeamSession::Endpoint endpoint;
    endpoint.host = QString::fromStdString(standin.host());
    endpoint.pingIntervalMs = 20;
    session.setEndpointForTesting(endpoint);
    goLive({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return standin.streamPings() >= 2; }, kWaitMs)) << "the open stream is pinged";
    session.subscribeDepth();
    session.symbols = QStringList{"XCME:CL.F26"};
    session.subscribeDepth();
    ASSERT_TRUE(standin.waitForSubscriptions(1, std::chrono::milliseconds(kWaitMs)));
    EXPECT_EQ(standin.subscriptions(), std::vector<std::string>{"XCME:CL.F26"});
}

TEST_F(IronbeamSessionTest, AFailedSubscriptionIsReportedAndTheStreamStaysLive)
{
    standin.failSubscriptions(500);
    goLive({"XCME:ES.Z25"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.count() == 1; }, kWaitMs));
    // A status change or retry that must not happen cannot be waited for, so the loop runs a
    // little longer to give one time to appear.
    QTest::qWait(50);
    EXPECT_EQ(texts(statuses), (QStringList{kIbConnecting, kIbLive})) << "the status is left as it was";
    EXPECT_TRUE(delays.empty()) << "nothing is retried";
    EXPECT_TRUE(session.isWebSocketConnected());
}

TEST_F(IronbeamSessionTest, ASymbolWithAControlByteIsRefusedBeforeAnythingIsSent)
{
    goLive({});
    session.symbols = QStringList{"ES\nZ5"};
    session.subscribeDepth();
    // Checked without a wait: the refusal is reported inside subscribeDepth(), before it returns.
    EXPECT_EQ(texts(errors), QStringList{"Ironbeam depth subscription refused: a symbol contains control characters"});
    EXPECT_TRUE(standin.subscriptions().empty());
}

TEST_F(IronbeamSessionTest, ANewRequestWhileLiveReplacesTheSocketWithoutCountingTheOldOneAsADrop)
{
    goLive({"XCME:ES.Z25"});
    // Connecting again while live closes the first socket. Were that close treated as a drop, an
    // extra Offline and a reconnect delay would be recorded.
    connectWith();
    ASSERT_TRUE(waitForStatus(kIbLive, 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return standin.streamConnections() == 2; }, kWaitMs));
    QTest::qWait(50);
    EXPECT_EQ(texts(statuses), (QStringList{kIbConnecting, kIbLive, kIbConnecting, kIbLive}));
    EXPECT_TRUE(delays.empty()) << "closing the replaced socket schedules no reconnect";

    // An entry with a symbol but no levels still counts as one book, which is enough to prove that
    // the new socket is being read.
    ASSERT_TRUE(sendStream(QJsonObject{{"d", QJsonArray{QJsonObject{{"s", "XCME:ES.Z25"}}}}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return depths.count() == 1; }, kWaitMs)) << "the new socket is read";
}

TEST_F(IronbeamSessionTest, AStreamFrameAnnouncedPastTheMessageCapDropsTheSocketBeforeItsBodyArrives)
{
    goLive({"XCME:ES.Z25"});
    // A final text frame whose head announces 1 GiB, followed by a few bytes of it only.
    std::string head{char(0x81), char(127)};
    // Length marker 127 means that a 64-bit big-endian length follows. The loop writes it from the
    // top byte down: 1 << 30 becomes 00 00 00 00 40 00 00 00.
    for (int shift = 56; shift >= 0; shift -= 8)
        head.push_back(char((quint64(1) << 30) >> shift & 0xff));
    ASSERT_TRUE(standin.gateway().sendRaw(head + R"({"d":[)"));

    ASSERT_TRUE(waitForStatus(kIbOffline)) << "the frame is refused by its head, not buffered";
    EXPECT_FALSE(session.isWebSocketConnected());
    EXPECT_EQ(delays.size(), 1u) << "the dropped stream reconnects like any drop";
    EXPECT_EQ(depths.count(), 0);
}

TEST(IronbeamSymbolsTest, TheTerminalSymbolDropsTheExchangeAndKeepsTheContractMonth)
{
    // The part up to the first colon is dropped, then the part from the dot on. A month letter
    // with a year is put back with the year's last digit: "XCME:ES.H26" gives "ESH6". Any other
    // suffix is lost, as in "ES.SPREAD", and a second colon stays: "A:B:C.D" gives "B:C".
    const struct {
        const char* broker;
        const char* terminal;
    } cases[] = {
        {"XCME:ES.Z25", "ESZ5"}, {"ES.Z25", "ESZ5"}, {"XCME:ES.H26", "ESH6"}, {"XCME:NQ.Z5", "NQZ5"},
        {"ES", "ES"},            {"XCME:ES", "ES"},  {"ES.SPREAD", "ES"},     {"A:B:C.D", "B:C"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ironbeamTerminalSymbol(QString::fromLatin1(c.broker)), QString::fromLatin1(c.terminal)) << c.broker;
}

TEST(IronbeamSymbolsTest, LevelsKeepTheirOrderAndDropOnlyNegativeSizes)
{
    // Five items in, four out: only size -1 is dropped. A missing price or a size given as text
    // reads as 0, and the bare 7, which is no object, becomes a level of 0 and 0.
    const QJsonArray levels{QJsonObject{{"p", 2.5}, {"sz", 4}}, QJsonObject{{"p", 2.25}, {"sz", -1}},
                            QJsonObject{{"sz", 1}}, QJsonObject{{"p", 2.0}, {"sz", "x"}}, QJsonValue(7)};
    EXPECT_EQ(convertDepthLevels(levels),
              (QJsonArray{ironbeamLevel(2.5, 4), ironbeamLevel(0, 1), ironbeamLevel(2.0, 0), ironbeamLevel(0, 0)}));
}

} // namespace
} // namespace veltrane

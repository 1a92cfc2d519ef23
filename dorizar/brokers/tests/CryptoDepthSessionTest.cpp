#include "brokers/CryptoDepthSession.h"
#include "BrokersTestApp.h"

#include "IsolatedHomeFixture.h"
#include "VenueStandin.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using broker_test::kWaitMs;
using broker_test::texts;
using testing::VenueStandin;

// Ends in the single ellipsis character, not three dots; the status is compared as exact text.
const QString kConnecting = QStringLiteral("Connecting\u2026");

// Trimming drops the line break at the end of the fixture file, so just the message itself is
// sent.
QString trimmedFixture(const char* name)
{
    return QString::fromUtf8(broker_test::fixture(name)).trimmed();
}

// A loopback port that nothing listens on.
QString refusedAuthority()
{
    // Listening without a port lets the system pick a free one. The number is read while the probe
    // still listens, and the port closes when the probe is destroyed on return.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
}

// Member order matters: the spies are built on the session and so come after it, and the session
// is destroyed before the venue it is connected to.
class CryptoDepthSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApp();
        VenueStandin::trustTestCa();
        session.setHostOverride(venue.authority());
        // The long keep-alive keeps pings out of the exact lists of received messages. The short
        // reconnect delays let the whole back-off play out within a test.
        session.setTiming({.keepAliveMs = 60000, .firstReconnectDelayMs = 20, .maxReconnectDelayMs = 100});
    }

    // Counts every matching status since the spy was last cleared, so a second "Live" needs count
    // 2; with 1 the wait would return at once on the old entry.
    bool waitForStatus(const QString& state, int count = 1)
    {
        return QTest::qWaitFor([&] { return texts(statuses).count(state) >= count; }, kWaitMs);
    }

    // Looked up by object name, so the name must stay the same in the session, or this returns
    // null.
    QTimer* reconnectTimer() { return session.findChild<QTimer*>("cryptoReconnect"); }

    VenueStandin venue;
    CryptoDepthSession session;
    QSignalSpy statuses{&session, &CryptoDepthSession::statusChanged};
    QSignalSpy errors{&session, &CryptoDepthSession::errorOccurred};
    QSignalSpy depths{&session, &CryptoDepthSession::marketDepthReceived};
};

TEST_F(CryptoDepthSessionTest, BybitTrimsSymbolsGoesLiveAndSubscribes)
{
    // Blanks are trimmed, the empty entry is dropped and letters are raised, so " btcusdt " is
    // subscribed as BTCUSDT.
    session.connectToVenue(1, {" btcusdt ", "", "ethusdt"});
    // Read before the event loop runs, so the status must be sent from within connectToVenue
    // itself.
    EXPECT_EQ(texts(statuses), QStringList{kConnecting}) << "before anything is opened";
    ASSERT_TRUE(venue.waitForConnections(1, kWaitMs));
    EXPECT_EQ(venue.requestPaths(), QStringList{"/v5/public/linear"});
    ASSERT_TRUE(waitForStatus("Live"));
    ASSERT_TRUE(venue.waitForReceived(1, kWaitMs));
    // Both symbols go out in one message, and its keys are in sorted order.
    EXPECT_EQ(venue.received(),
              QStringList{R"({"args":["orderbook.50.BTCUSDT","orderbook.50.ETHUSDT"],"op":"subscribe"})"});
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(CryptoDepthSessionTest, BinanceSubscribesThroughItsUrl)
{
    session.connectToVenue(0, {"BTCUSDT", "ethusdt"});
    ASSERT_TRUE(venue.waitForConnections(1, kWaitMs));
    // Stream names are lower case whatever the input's case, and are joined by a slash.
    EXPECT_EQ(venue.requestPaths(), QStringList{"/stream?streams=btcusdt@depth20@100ms/ethusdt@depth20@100ms"});
    ASSERT_TRUE(waitForStatus("Live"));
}

TEST_F(CryptoDepthSessionTest, SomeVenuesSendNothingOnConnect)
{
    // Binance subscribes through its URL; dYdX and KuCoin wait for their greeting.
    const std::pair<int, const char*> cases[] = {{0, "BTCUSDT"}, {12, "BTC-USD"}, {16, "XBTUSDTM"}};
    for (const auto& [index, symbol] : cases) {
        VenueStandin quiet;
        CryptoDepthSession fresh;
        fresh.setHostOverride(quiet.authority());
        QSignalSpy live(&fresh, &CryptoDepthSession::statusChanged);
        fresh.connectToVenue(index, {symbol});
        // Waiting for "Live" first makes the silence below meaningful: the connection is up and
        // still nothing was sent.
        ASSERT_TRUE(QTest::qWaitFor([&] { return texts(live).contains("Live"); }, kWaitMs)) << index;
        EXPECT_FALSE(quiet.waitForReceived(1, 300)) << "venue " << index << " sent " << quiet.received().join(' ').toStdString();
    }
}

TEST_F(CryptoDepthSessionTest, RefusedRequestsKeepTheRunningConnection)
{
    session.connectToVenue(1, {"BTCUSDT"});
    ASSERT_TRUE(waitForStatus("Live"));
    // The address reflects both venue and symbols, so comparing it later shows that a refused
    // request replaced neither.
    const QString liveUrl = session.venueUrl();
    statuses.clear();

    const std::pair<const char*, QStringList> cases[] = {
        {"blank symbols only", {"   ", ""}},
        {"empty list", {}},
        {"space inside a symbol", {"BTC USDT"}},
        {"query characters", {"BTCUSDT&streams=x"}},
        {"control byte", {QStringLiteral("BTC\x01USDT")}},
        {"one bad symbol among good ones", {"ETHUSDT", "BTC?"}},
    };
    // Each case asks for venue 5 while venue 1 is live, so a half-accepted request would show in
    // the address. One bad symbol refuses the whole list, as with "ETHUSDT" next to "BTC?".
    for (const auto& [name, symbols] : cases) {
        errors.clear();
        session.connectToVenue(5, symbols);
        ASSERT_EQ(errors.size(), 1) << name;
        EXPECT_TRUE(statuses.isEmpty()) << name << ": no status change";
        EXPECT_EQ(session.venueUrl(), liveUrl) << name << ": venue and symbols kept";
    }
    errors.clear();
    session.connectToVenue(5, {"  "});
    EXPECT_EQ(texts(errors), QStringList{"no symbols"});
    session.connectToVenue(0, {"BTC&X"});
    EXPECT_TRUE(errors.last().at(0).toString().contains("BTC&X")) << "the reason names the symbol";
    EXPECT_EQ(venue.connections(), 1) << "nothing new is opened";
}

TEST_F(CryptoDepthSessionTest, BitfinexSymbolsKeepTheirCase)
{
    // Blanks are trimmed here as well, but the leading lower-case t is part of the venue's symbol
    // and would be lost if letters were raised as they are for Bybit.
    session.connectToVenue(13, {" tBTCF0:USTF0 "});
    ASSERT_TRUE(venue.waitForConnections(1, kWaitMs));
    EXPECT_EQ(venue.requestPaths(), QStringList{"/ws/2"});
    ASSERT_TRUE(venue.waitForReceived(1, kWaitMs));
    EXPECT_TRUE(venue.received().first().contains("\"tBTCF0:USTF0\"")) << venue.received().first().toStdString();
}

TEST_F(CryptoDepthSessionTest, DropsBackOffDoublingAndResetAfterLive)
{
    // The wait armed by each "Offline", read once the session has armed it.
    QList<int> waits;
    // The queued connection runs this after the code that sent the status has returned, when the
    // timer is armed; a direct call could read it too early. An "Offline" without an armed timer
    // records -1 and fails the comparison.
    QObject::connect(
        &session, &CryptoDepthSession::statusChanged, &session,
        [&](const QString& state) {
            if (state == "Offline")
                waits.append(reconnectTimer()->isActive() ? reconnectTimer()->interval() : -1);
        },
        Qt::QueuedConnection);

    session.connectToVenue(0, {"BTCUSDT"});
    ASSERT_TRUE(waitForStatus("Live"));
    // Refusing comes before dropping, or the first retry after 20 ms could get through and reset
    // the wait.
    venue.refuse();
    venue.dropClients();
    // Refused attempts must each end "Offline", never hang at "Connecting…".
    ASSERT_TRUE(QTest::qWaitFor([&] { return waits.size() >= 5; }, kWaitMs));
    // The first wait follows the drop and the others follow refused attempts. Each doubles the
    // last up to the limit: 20, 40, 80, then 160 cut to 100, and 100 again.
    EXPECT_EQ(waits.mid(0, 5), (QList<int>{20, 40, 80, 100, 100}));

    ASSERT_TRUE(venue.listenAgain());
    ASSERT_TRUE(waitForStatus("Live", 2));
    waits.clear();
    venue.dropClients();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !waits.isEmpty(); }, kWaitMs));
    EXPECT_EQ(waits.first(), 20) << "a live connection resets the wait";

    EXPECT_EQ(venue.requestPaths().last(), "/stream?streams=btcusdt@depth20@100ms") << "stored symbols reused";
    // Only the first six are compared, because the number of refused attempts before the venue
    // listens again varies.
    EXPECT_EQ(texts(statuses).mid(0, 6), (QStringList{kConnecting, "Live", "Offline", kConnecting, "Offline", kConnecting}));
}

TEST_F(CryptoDepthSessionTest, RefusedPortEndsOffline)
{
    // Replaces the address given in SetUp, so nothing answers at all.
    session.setHostOverride(refusedAuthority());
    session.connectToVenue(2, {"BTC-USDT-SWAP"});
    ASSERT_TRUE(waitForStatus("Offline"));
    // With a 20 ms delay further attempts may already have added statuses, so just the first two
    // are compared.
    EXPECT_EQ(texts(statuses).mid(0, 2), (QStringList{kConnecting, "Offline"}));
}

TEST_F(CryptoDepthSessionTest, HangingOpenTimesOutToOffline)
{
    QTcpServer silent;  // accepts TCP but never answers the TLS handshake
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    session.setHostOverride(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()));
    // The 50 ms limit ends the hanging attempt, while the 60 s delay keeps the reconnect timer
    // pending so that it can be checked.
    session.setTiming({.keepAliveMs = 60000, .firstReconnectDelayMs = 60000, .maxReconnectDelayMs = 60000,
                       .connectTimeoutMs = 50});
    session.connectToVenue(1, {"BTCUSDT"});
    ASSERT_TRUE(waitForStatus("Offline"));
    EXPECT_TRUE(reconnectTimer()->isActive());
}

TEST_F(CryptoDepthSessionTest, ConnectCancelsPendingReconnect)
{
    // A long delay, so the timer is still waiting when the second connect comes; a short one could
    // fire by itself and hide whether it was cancelled.
    session.setTiming({.keepAliveMs = 60000, .firstReconnectDelayMs = 60000, .maxReconnectDelayMs = 60000});
    session.connectToVenue(1, {"BTCUSDT"});
    ASSERT_TRUE(waitForStatus("Live"));
    venue.dropClients();
    ASSERT_TRUE(waitForStatus("Offline"));
    ASSERT_TRUE(reconnectTimer()->isActive());

    session.connectToVenue(1, {"ETHUSDT"});
    // Checked before the event loop runs again, so connectToVenue itself must have stopped the
    // timer.
    EXPECT_FALSE(reconnectTimer()->isActive()) << "one drop never starts two reconnections";
    ASSERT_TRUE(waitForStatus("Live", 2));
}

TEST_F(CryptoDepthSessionTest, ReplacedSocketIsSilenced)
{
    session.connectToVenue(0, {"BTCUSDT"});
    ASSERT_TRUE(waitForStatus("Live"));

    VenueStandin second;
    session.setHostOverride(second.authority());
    statuses.clear();
    session.connectToVenue(0, {"ETHUSDT"});
    ASSERT_TRUE(waitForStatus("Live"));
    venue.sendText(trimmedFixture("binance-depth-stream.json"));  // to the replaced socket, if it still listened
    second.sendText(trimmedFixture("binance-depth-stream.json"));
    ASSERT_TRUE(depths.wait(kWaitMs));
    // Gives a late frame or a close from the old socket time to show up before the counts are
    // taken.
    QTest::qWait(50);
    EXPECT_EQ(depths.size(), 1) << "the old socket's frames never reach the books";
    EXPECT_EQ(texts(statuses), (QStringList{kConnecting, "Live"})) << "its close is not a drop";
    EXPECT_FALSE(reconnectTimer()->isActive());
}

TEST_F(CryptoDepthSessionTest, FramesOfTheWrongKindChangeNothing)
{
    // HTX: text frames are not read, binary frames are inflated.
    session.connectToVenue(17, {"BTC-USDT"});
    ASSERT_TRUE(waitForStatus("Live"));
    EXPECT_EQ(venue.requestPaths(), QStringList{"/linear-swap-ws"});
    venue.sendText(R"({"ping":5})");
    venue.sendBinary("not gzip");
    venue.sendGzip(R"({"ping":1700000000000})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return venue.received().contains(R"({"pong":1700000000000})"); }, kWaitMs));
    EXPECT_EQ(venue.received().filter("pong"), QStringList{R"({"pong":1700000000000})"}) << "text pings unanswered";
    // The two statuses are "Connecting…" and "Live"; an "Offline" would make three.
    EXPECT_EQ(statuses.count(), 2) << "a broken frame keeps the socket open";

    // Binance: a binary frame is ignored, the same message as text is applied.
    VenueStandin binance;
    session.setHostOverride(binance.authority());
    session.connectToVenue(0, {"BTCUSDT"});
    // The spy still holds the "Live" of the first connection, so the second one is awaited.
    ASSERT_TRUE(waitForStatus("Live", 2));
    binance.sendBinary(trimmedFixture("binance-depth-stream.json").toUtf8());
    binance.sendGzip(trimmedFixture("binance-depth-stream.json").toUtf8());
    binance.sendText(trimmedFixture("binance-depth-stream.json"));
    ASSERT_TRUE(depths.wait(kWaitMs));
    EXPECT_EQ(depths.size(), 1);
}

TEST_F(CryptoDepthSessionTest, ConnectDropsEveryBook)
{
    // Levels can be stored without a connection, which puts a book in place for the connect to
    // drop. The emit then finds no book for the symbol and sends nothing, as for an unknown
    // symbol.
    session.applyLevels("BTCUSDT", {{100, 1}}, {}, true);
    session.connectToVenue(0, {"BTCUSDT"});
    session.emitDepth("BTCUSDT");
    EXPECT_TRUE(depths.isEmpty()) << "each connection starts without books";
}

// With the logger open in a home of its own.
class CryptoDepthSessionLoggedTest : public testing_support::IsolatedHomeFixture {
protected:
    CryptoDepthSessionLoggedTest()
    {
        ensureApp();
        VenueStandin::trustTestCa();
    }
};

TEST_F(CryptoDepthSessionLoggedTest, AMessageOverSixteenMebibytesClosesTheVenueSocketWithALogLine)
{
    // One mebibyte over the limit, so the message is refused for its size whether it is sent as
    // text or as binary.
    constexpr qsizetype kOverBound = 17 * 1024 * 1024;
    struct Case {
        const char* name;
        int venue;
        const char* symbol;
        bool binary;
    };
    const Case cases[] = {{"text, Bybit", 1, "BTCUSDT", false}, {"binary, HTX", 17, "BTC-USDT", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VenueStandin venue;
        CryptoDepthSession session;
        session.setHostOverride(venue.authority());
        // The long delays keep the session at "Offline" after the close, so no new attempt begins
        // while the log is read.
        session.setTiming({.keepAliveMs = 60000, .firstReconnectDelayMs = 60000, .maxReconnectDelayMs = 60000});
        QSignalSpy statuses(&session, &CryptoDepthSession::statusChanged);
        session.connectToVenue(c.venue, {c.symbol});
        ASSERT_TRUE(QTest::qWaitFor([&] { return texts(statuses).contains("Live"); }, kWaitMs));
        // Marks where the log ends now, so the line written in the first case cannot satisfy the
        // second.
        const std::size_t logFrom = logText().size();

        // The content is neither JSON nor gzip, but that alone is no reason to close: a short
        // broken binary frame leaves the HTX socket open in the test of wrong frames above.
        if (c.binary)
            venue.sendBinary(QByteArray(kOverBound, 'x'));
        else
            venue.sendText(QString(kOverBound, QLatin1Char('x')));
        ASSERT_TRUE(QTest::qWaitFor([&] { return texts(statuses).contains("Offline"); }, kWaitMs))
            << "the oversized message was taken";
        EXPECT_TRUE(logged("CryptoDepthSession: a message over 16 MiB from 127.0.0.1 closed the socket", logFrom))
            << logText().substr(logFrom);
    }
}

} // namespace
} // namespace veltrane

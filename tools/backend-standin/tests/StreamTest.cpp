#include "StandinTestSupport.h"
#include "StreamFrames.h"
#include "StreamSession.h"

#include <QJsonArray>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::StreamClient;
using testing::startStandin;
using testing::subscribe;
using testing::unsubscribe;

QJsonObject textPing()
{
    return {{QStringLiteral("type"), QStringLiteral("ping")}};
}

QJsonObject data(const QJsonObject& frame)
{
    return frame.value(QStringLiteral("data")).toObject();
}

QString reply(const QJsonObject& frame)
{
    return frame.value(QStringLiteral("type")).toString() + u' ' + frame.value(QStringLiteral("message")).toString();
}

double best(const QJsonArray& side, bool highest)
{
    double result = highest ? 0.0 : 1e300;
    for (const QJsonValue& level : side) {
        const double price = level.toObject().value(QStringLiteral("price")).toDouble();
        result = highest ? std::max(result, price) : std::min(result, price);
    }
    return result;
}

struct PrintText {
    double price;
    double size;
    QString side;
    bool operator==(const PrintText&) const = default;
};

// The first prints of "trades:ES" seen by a fresh subscriber of a fresh stand-in. Its clock
// starts at one set moment and runs on from there: a market's opening price follows the
// minute it starts in, and two stand-ins started on the wall clock may start a minute apart.
QList<PrintText> firstEsPrints(quint32 seed, int count)
{
    // The clock stands still while the stream subscribes, then moves on by what the count
    // takes: prints lie on the minute's path at their moments, so the tape begins at one moment.
    qint64 nowMs = 1'796'137'200'000;
    StandinOptions options;
    options.seed = seed;
    options.printsPerSecond = 5000.0;
    options.clockMs = [&nowMs] { return nowMs; };
    const auto standin = startStandin(options);
    StreamClient client(standin->wsUrl().toString() + QStringLiteral("/ws"));
    client.send(subscribe(QStringLiteral("trades:ES")));
    EXPECT_TRUE(client.waitForFrames(QStringLiteral("trades:ES"), 1));
    nowMs += 1000;
    EXPECT_TRUE(client.waitForFrames(QStringLiteral("trades:ES"), count));
    QList<PrintText> prints;
    for (const QJsonObject& frame : client.framesOn(QStringLiteral("trades:ES")).first(count)) {
        const QJsonObject print = data(frame);
        prints.append({print.value(QStringLiteral("price")).toDouble(), print.value(QStringLiteral("size")).toDouble(),
                       print.value(QStringLiteral("side")).toString()});
    }
    return prints;
}

class StreamTest : public ::testing::Test {
protected:
    StreamTest() : standin(startStandin(rated(200.0))) {}

    static StandinOptions rated(double printsPerSecond)
    {
        StandinOptions options;
        options.printsPerSecond = printsPerSecond;
        return options;
    }

    QUrl streamUrl(const QString& query = {}) const
    {
        return QUrl(standin->wsUrl().toString() + QStringLiteral("/ws") + query);
    }

    std::unique_ptr<BackendStandin> standin;
};

TEST_F(StreamTest, StreamsGridPricesAndUncrossedBooksWithRisingSeq)
{
    StreamClient client(streamUrl());
    ASSERT_TRUE(client.isConnected());
    client.send(subscribe(QStringLiteral("trades:ES")));
    client.send(subscribe(QStringLiteral("depth:ES")));
    ASSERT_TRUE(client.waitForFrames(QStringLiteral("trades:ES"), 100));
    ASSERT_TRUE(client.waitForFrames(QStringLiteral("depth:ES"), 5));

    static const QRegularExpression rfc3339(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z$)"));
    for (const QJsonObject& frame : client.framesOn(QStringLiteral("trades:ES"))) {
        const QJsonObject print = data(frame);
        const double price = print.value(QStringLiteral("price")).toDouble();
        EXPECT_EQ(print.value(QStringLiteral("symbol")).toString(), QStringLiteral("ES"));
        EXPECT_EQ(price * 4.0, std::round(price * 4.0)) << price;
        EXPECT_GT(print.value(QStringLiteral("size")).toDouble(), 0.0);
        EXPECT_TRUE(QStringList({QStringLiteral("buy"), QStringLiteral("sell")})
                        .contains(print.value(QStringLiteral("side")).toString()));
        EXPECT_TRUE(rfc3339.match(print.value(QStringLiteral("timestamp")).toString()).hasMatch());
    }
    double lastSeq = 0;
    for (const QJsonObject& frame : client.framesOn(QStringLiteral("depth:ES"))) {
        const QJsonObject book = data(frame);
        const QJsonArray bids = book.value(QStringLiteral("bids")).toArray();
        const QJsonArray asks = book.value(QStringLiteral("asks")).toArray();
        EXPECT_EQ(bids.size(), kBookDepth);
        EXPECT_EQ(asks.size(), kBookDepth);
        EXPECT_LT(best(bids, true), best(asks, false));
        EXPECT_GT(book.value(QStringLiteral("seq")).toDouble(), lastSeq);
        lastSeq = book.value(QStringLiteral("seq")).toDouble();
    }
}

// The clock steps one set interval at a time, and each step brings the next book: ten
// books a second at 100 ms, where the default would bring five.
TEST(StreamDepthRateTest, SetIntervalBringsABookPerStepOfTheClock)
{
    qint64 nowMs = 1'700'000'000'000;
    StandinOptions options;
    options.clockMs = [&nowMs] { return nowMs; };
    options.depthIntervalMs = 100;
    const auto standin = startStandin(options);
    StreamClient client(standin->wsUrl().toString() + QStringLiteral("/ws"));
    client.send(subscribe(QStringLiteral("depth:ES")));
    ASSERT_TRUE(client.waitForFrames(QStringLiteral("depth:ES"), 1));
    // The first round of the pump sends the book the channel has never had.
    ASSERT_TRUE(client.waitForFrames(QStringLiteral("depth:ES"), 2));
    for (int step = 1; step <= 10; ++step) {
        nowMs += 100;
        ASSERT_TRUE(client.waitForFrames(QStringLiteral("depth:ES"), 2 + step)) << "step " << step;
    }
    EXPECT_EQ(client.framesOn(QStringLiteral("depth:ES")).size(), 12);
}

TEST(StreamDeterminismTest, SameSeedGivesTheSameFirstThousandPrints)
{
    const QList<PrintText> first = firstEsPrints(20240817, 1000);
    ASSERT_EQ(first.size(), 1000);
    EXPECT_EQ(firstEsPrints(20240817, 1000), first);
    // Another seed is another market: it opens at another close.
    const QList<PrintText> other = firstEsPrints(7, 1000);
    ASSERT_EQ(other.size(), 1000);
    EXPECT_GT(std::abs(other.front().price - first.front().price), 10.0);
}

TEST_F(StreamTest, SymbolIsEchoedAsSubscribed)
{
    StreamClient client(streamUrl());
    client.send(subscribe(QStringLiteral("trades:ESZ5")));
    client.send(subscribe(QStringLiteral("depth:btc-perp")));
    ASSERT_TRUE(client.waitForFrames(QStringLiteral("trades:ESZ5"), 3));
    ASSERT_TRUE(client.waitForFrames(QStringLiteral("depth:btc-perp"), 1));
    EXPECT_EQ(data(client.framesOn(QStringLiteral("trades:ESZ5")).first()).value(QStringLiteral("symbol")).toString(),
              QStringLiteral("ESZ5"));
    EXPECT_EQ(data(client.framesOn(QStringLiteral("depth:btc-perp")).first()).value(QStringLiteral("symbol")).toString(),
              QStringLiteral("btc-perp"));
}

// One client, one message per case, exactly one reply each, in order.
TEST_F(StreamTest, AnswersEveryClientMessageAsTheTerminalExpects)
{
    const QString goodToken = QString::fromLatin1(standin->tokens().issueAccess(QStringLiteral("demo"), QStringLiteral("pro")));
    struct Case {
        const char* name;
        QString sent;
        QString expected;  // "<type> <message>"
    };
    const Case cases[] = {
        {"text ping", QStringLiteral(R"({"type":"ping"})"), QStringLiteral("pong ")},
        {"malformed JSON", QStringLiteral("{\"type\":"), QStringLiteral("error malformed JSON message")},
        {"not an object", QStringLiteral("[1,2]"), QStringLiteral("error malformed JSON message")},
        {"no type", QStringLiteral(R"({"channel":"trades:ES"})"), QStringLiteral("error message has no \"type\"")},
        {"unknown type", QStringLiteral(R"({"type":"dance"})"), QStringLiteral("error unknown message type: dance")},
        {"subscribe without channel", QStringLiteral(R"({"type":"subscribe"})"),
         QStringLiteral("error subscribe needs a \"channel\"")},
        {"subscribe to an unknown channel", QStringLiteral(R"({"type":"subscribe","channel":"quotes:ES"})"),
         QStringLiteral("error unknown channel: quotes:ES")},
        {"subscribe to an empty symbol", QStringLiteral(R"({"type":"subscribe","channel":"trades:"})"),
         QStringLiteral("error invalid symbol in channel: trades:")},
        {"user channel while a guest", QStringLiteral(R"({"type":"subscribe","channel":"user:demo"})"),
         QStringLiteral("error not authorized for channel user:demo")},
        {"auth with a forged token", QStringLiteral(R"({"token":"a.b.c","type":"auth"})"),
         QStringLiteral("error Invalid or expired token")},
        {"auth with an issued token", QStringLiteral(R"({"token":"%1","type":"auth"})").arg(goodToken),
         QStringLiteral("authenticated ")},
        {"user channel once signed in", QStringLiteral(R"({"type":"subscribe","channel":"user:demo"})"), QString()},
        {"unsubscribe without channel", QStringLiteral(R"({"type":"unsubscribe"})"),
         QStringLiteral("error unsubscribe needs a \"channel\"")},
    };
    StreamClient client(streamUrl());
    ASSERT_TRUE(client.isConnected());
    int expectedReplies = 0;
    for (const Case& c : cases) {
        client.sendRaw(c.sent);
        // A text ping after each case is the barrier: its pong comes after the case's answer.
        client.send(textPing());
        expectedReplies += c.expected.isEmpty() ? 1 : 2;
        ASSERT_TRUE(client.waitForReplies(expectedReplies)) << c.name;
        const QList<QJsonObject> replies = client.replies();
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(reply(replies[expectedReplies - 2]), c.expected) << c.name;
        }
        EXPECT_EQ(reply(replies.last()), QStringLiteral("pong ")) << c.name;
    }
    EXPECT_TRUE(client.isConnected()) << "bad messages never end the connection";
}

TEST_F(StreamTest, BinaryFramesGetAnErrorReply)
{
    StreamClient client(streamUrl());
    client.socket().sendBinaryMessage(QByteArray("\x01\x02", 2));
    ASSERT_TRUE(client.waitForReplies(1));
    EXPECT_EQ(reply(client.replies().first()), QStringLiteral("error binary frames are not supported"));
    EXPECT_TRUE(client.isConnected());
}

TEST(StreamPortTest, StreamCanListenOnAPortOfItsOwn)
{
    StandinOptions options;
    options.wsPort = 0;
    const auto standin = startStandin(options);
    ASSERT_NE(standin->wsPort(), standin->port());
    StreamClient client(QUrl(standin->wsUrl().toString() + QStringLiteral("/ws")));
    client.send(subscribe(QStringLiteral("trades:NQ")));
    EXPECT_TRUE(client.waitForFrames(QStringLiteral("trades:NQ"), 1));
}

TEST_F(StreamTest, QueryTokenAuthenticatesAndOpensTheUserChannel)
{
    const QByteArray token = standin->tokens().issueAccess(QStringLiteral("demo"), QStringLiteral("pro"));
    StreamClient client(streamUrl(QStringLiteral("?token=") + QString::fromLatin1(token)));
    ASSERT_TRUE(client.waitForReplies(1));
    EXPECT_EQ(reply(client.replies().first()), QStringLiteral("authenticated "));

    client.send(subscribe(QStringLiteral("user:demo")));
    client.send(textPing());
    ASSERT_TRUE(client.waitForReplies(2));
    standin->pushRoleChanged(QStringLiteral("demo"), QStringLiteral("free"), QStringLiteral("pro"));
    ASSERT_TRUE(client.waitForFrames(QStringLiteral("user:demo"), 1));
    const QJsonObject change = data(client.framesOn(QStringLiteral("user:demo")).first());
    EXPECT_EQ(change.value(QStringLiteral("type")).toString(), QStringLiteral("role_changed"));
    EXPECT_EQ(change.value(QStringLiteral("old_role")).toString(), QStringLiteral("free"));
    EXPECT_EQ(change.value(QStringLiteral("new_role")).toString(), QStringLiteral("pro"));
    EXPECT_EQ(change.value(QStringLiteral("source")).toString(), QStringLiteral("admin"));
}

TEST_F(StreamTest, ForgedQueryTokenGetsTheExpiredTokenErrorAndStaysAGuest)
{
    StreamClient client(streamUrl(QStringLiteral("?token=x.eyJleHAiOjF9.y")));
    ASSERT_TRUE(client.waitForReplies(1));
    EXPECT_EQ(reply(client.replies().first()), QStringLiteral("error Invalid or expired token"));
    client.send(subscribe(QStringLiteral("trades:NQ")));
    EXPECT_TRUE(client.waitForFrames(QStringLiteral("trades:NQ"), 1));
}

TEST_F(StreamTest, MessageOverOneMebibyteClosesThatConnectionOnly)
{
    StreamClient bystander(streamUrl());
    bystander.send(subscribe(QStringLiteral("trades:ES")));
    StreamClient offender(streamUrl());
    offender.sendRaw(QString(1024 * 1024 + 1, u'x'));
    ASSERT_TRUE(offender.waitForDisconnect());
    EXPECT_EQ(offender.socket().closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    EXPECT_EQ(offender.socket().closeReason(), QStringLiteral("message larger than 1 MiB"));

    const qsizetype before = bystander.framesOn(QStringLiteral("trades:ES")).size();
    EXPECT_TRUE(bystander.waitForFrames(QStringLiteral("trades:ES"), int(before) + 10));
    StreamClient newcomer(streamUrl());
    EXPECT_TRUE(newcomer.isConnected());
}

TEST_F(StreamTest, ControlPingsGoUnansweredWhileSilenced)
{
    StreamClient client(streamUrl());
    QSignalSpy pongs(&client.socket(), &QWebSocket::pong);
    standin->setAnswerControlPings(false);
    client.socket().ping();
    client.send(textPing());
    // The server handles frames in order: had it answered the ping, that pong would be here by now.
    ASSERT_TRUE(client.waitForReplies(1));
    EXPECT_EQ(pongs.count(), 0);
    ASSERT_EQ(standin->recorder().frames().size(), 2);
    EXPECT_EQ(standin->recorder().frames().first().kind, RecordedFrame::Kind::Ping);

    standin->setAnswerControlPings(true);
    client.socket().ping();
    EXPECT_TRUE(pongs.wait(testing::kWaitMs));
}

TEST_F(StreamTest, TextPingsGoUnansweredWhileSilenced)
{
    StreamClient client(streamUrl());
    standin->setAnswerTextPings(false);
    client.send(textPing());
    client.sendRaw(QStringLiteral(R"({"type":"dance"})"));
    ASSERT_TRUE(client.waitForReplies(1));
    EXPECT_EQ(reply(client.replies().first()), QStringLiteral("error unknown message type: dance"));
}

TEST_F(StreamTest, DroppedConnectionsEndWithoutACloseFrame)
{
    StreamClient client(streamUrl());
    ASSERT_TRUE(client.isConnected());
    standin->dropStreamConnections();
    ASSERT_TRUE(client.waitForDisconnect());
    EXPECT_TRUE(client.socket().closeReason().isEmpty());
    EXPECT_TRUE(testing::waitFor([&] { return standin->stream().sessionIds().isEmpty(); }));
}

TEST_F(StreamTest, ClosedConnectionsGetTheCodeAndReason)
{
    StreamClient client(streamUrl());
    ASSERT_TRUE(client.isConnected());
    standin->closeStreamConnections(4000, QStringLiteral("maintenance"));
    ASSERT_TRUE(client.waitForDisconnect());
    EXPECT_EQ(int(client.socket().closeCode()), 4000);
    EXPECT_EQ(client.socket().closeReason(), QStringLiteral("maintenance"));
}

TEST_F(StreamTest, RefusedHandshakesFailAndAreRecorded)
{
    standin->setRefuseStreamConnections(true);
    QWebSocket socket;
    QSignalSpy errors(&socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error));
    socket.open(streamUrl());
    ASSERT_TRUE(errors.wait(testing::kWaitMs));
    EXPECT_NE(socket.state(), QAbstractSocket::ConnectedState);
    ASSERT_EQ(standin->recorder().requests(QStringLiteral("/ws")).size(), 1);

    standin->setRefuseStreamConnections(false);
    StreamClient client(streamUrl());
    EXPECT_TRUE(client.isConnected());
}

TEST_F(StreamTest, RefusedConnectionsAreRefusedUntilResumed)
{
    HttpClient http;
    ASSERT_TRUE(standin->setRefuseConnections(true));
    EXPECT_EQ(http.get(testing::endpoint(*standin, QStringLiteral("/api/panels/market-status"))).error,
              QNetworkReply::ConnectionRefusedError);
    ASSERT_TRUE(standin->setRefuseConnections(false));
    EXPECT_EQ(http.get(testing::endpoint(*standin, QStringLiteral("/api/panels/market-status"))).status, 200);
}

TEST_F(StreamTest, RecordsWhatTheClientSentAndStopsAfterUnsubscribe)
{
    StreamClient client(streamUrl());
    StreamClient witness(streamUrl());
    witness.send(subscribe(QStringLiteral("trades:ES")));
    client.send(subscribe(QStringLiteral("trades:ES")));
    ASSERT_TRUE(client.waitForFrames(QStringLiteral("trades:ES"), 5));
    client.send(unsubscribe(QStringLiteral("trades:ES")));
    client.send(textPing());
    ASSERT_TRUE(client.waitForReplies(1));
    const qsizetype held = client.framesOn(QStringLiteral("trades:ES")).size();
    const qsizetype seen = witness.framesOn(QStringLiteral("trades:ES")).size();
    ASSERT_TRUE(witness.waitForFrames(QStringLiteral("trades:ES"), int(seen) + 20));
    EXPECT_EQ(client.framesOn(QStringLiteral("trades:ES")).size(), held);

    const QList<QByteArray> sent = standin->recorder().textFrames(standin->stream().sessionIds().first());
    EXPECT_TRUE(sent.contains(QByteArray(R"({"channel":"trades:ES","type":"subscribe"})")));
    EXPECT_TRUE(sent.contains(QByteArray(R"({"channel":"trades:ES","type":"unsubscribe"})")));
}

TEST_F(StreamTest, TwoHundredChannelsPerConnection)
{
    StreamClient client(streamUrl());
    for (int i = 0; i < StreamSession::kMaxChannels; ++i)
        client.send(subscribe(QStringLiteral("trades:SYM%1").arg(i)));
    client.send(subscribe(QStringLiteral("trades:ONEMORE")));
    ASSERT_TRUE(client.waitForReplies(1));
    EXPECT_EQ(reply(client.replies().first()),
              QStringLiteral("error Subscription limit reached (200 channels per connection). "
                             "Unsubscribe an existing channel."));
}

TEST_F(StreamTest, PushedFramesReachTheClientsAsSent)
{
    StreamClient client(streamUrl());
    ASSERT_TRUE(client.isConnected());
    standin->pushSessionExpired();
    standin->pushFrame(QByteArray(R"({"channel":"depth:_system","data":{"symbol":""}})"));
    ASSERT_TRUE(client.waitForFrames(QStringLiteral("depth:_system"), 1));
    const QList<QJsonObject> system = client.framesOn(QStringLiteral("_system"));
    ASSERT_EQ(system.size(), 1);
    EXPECT_EQ(system.first().value(QStringLiteral("event")).toString(), QStringLiteral("session_expired"));
}

}  // namespace
}  // namespace veltrane::standin

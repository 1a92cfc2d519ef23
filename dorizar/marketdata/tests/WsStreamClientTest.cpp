#include "marketdata/WsStreamClient.h"

#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/StreamMessage.h"
#include "marketdata/Symbols.h"
#include "marketdata/TickCoalescer.h"
#include "marketdata/TradeBus.h"
#include "services/Logger.h"
#include "services/LogRing.h"
#include "services/tests/LogTestSupport.h"

#include "CoreApp.h"
#include "StreamServerFixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace veltrane {
namespace {

using test::base64Url;
using test::kNever;
using test::testJwt;
using testing_support::ScopedEnv;

// Wednesday 2026-09-30 15:00 UTC: 10:00 in Chicago, futures open.
constexpr int64_t kMarketOpenMs = 1790780400000;
// Saturday 2026-10-03 15:00 UTC: futures closed.
constexpr int64_t kMarketClosedMs = 1791039600000;

// Sent frames are compared as text, so the order of the keys and the absence of blanks are part of
// the expectation.
QString subscribeFrame(const QString& channel) {
    return QStringLiteral(R"({"type":"subscribe","channel":"%1"})").arg(channel);
}
QString unsubscribeFrame(const QString& channel) {
    return QStringLiteral(R"({"type":"unsubscribe","channel":"%1"})").arg(channel);
}
const QString kPing = QStringLiteral(R"({"type":"ping"})");

// The symbol fills only the channel name. The data members go in as raw JSON, so a case can give
// the data another symbol, an empty one or a value of the wrong type.
QString tradeFrame(const QString& symbol, const QString& dataMembers) {
    return QStringLiteral(R"({"channel":"trades:%1","data":{%2}})").arg(symbol, dataMembers);
}

QString depthFrame(const QString& symbol, const QString& dataMembers) {
    return QStringLiteral(R"({"channel":"depth:%1","data":{%2}})").arg(symbol, dataMembers);
}

// Runs the event loop while it waits, so sockets, timers and queued signals of this thread make
// progress. It gives false after five seconds.
bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 5000); }

QString logRingText() { return QString::fromStdString(renderLogRing().text); }

// Flushes first so that lines still on their way to the file are included. A file that cannot be
// opened gives an empty text.
QString logFileText() {
    flushLogging();
    QFile file(logFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// ---------------------------------------------------------------------------------
// Pure rules

struct ClassifyCase {
    // Also used as the test's name, where GoogleTest allows no blanks or punctuation, hence the
    // joined words.
    const char* name;
    const char* frame;
    StreamMessageKind kind;
};

class StreamMessageTest : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(StreamMessageTest, ClassifiesFrame) {
    const QJsonObject frame = QJsonDocument::fromJson(GetParam().frame).object();
    EXPECT_EQ(classifyStreamMessage(frame), GetParam().kind);
}

// The channel decides before the type does. A "trades:" frame stays a trade even with an
// expired-token error in it, and a "_system" frame other than session_expired is Other even if its
// type says authenticated. Without such a channel, an error counts as a refusal when its message
// is text that contains "expired token" in any letter case.
INSTANTIATE_TEST_SUITE_P(
    Frames, StreamMessageTest,
    ::testing::Values(
        ClassifyCase{"depth", R"({"channel":"depth:ES","data":{}})", StreamMessageKind::Depth},
        ClassifyCase{"trades", R"({"channel":"trades:ES","type":"error","message":"expired token"})",
                     StreamMessageKind::Trades},
        ClassifyCase{"channelPrefixWins", R"({"channel":"depth:_system","event":"session_expired"})",
                     StreamMessageKind::Depth},
        ClassifyCase{"prefixIsCaseSensitive", R"({"channel":"Depth:ES"})", StreamMessageKind::Other},
        ClassifyCase{"sessionExpired", R"({"channel":"_system","event":"session_expired"})",
                     StreamMessageKind::AuthRejected},
        ClassifyCase{"otherSystemEvent", R"({"channel":"_system","event":"maintenance","type":"authenticated"})",
                     StreamMessageKind::Other},
        ClassifyCase{"authenticated", R"({"type":"authenticated"})", StreamMessageKind::AuthOk},
        ClassifyCase{"expiredToken", R"({"type":"error","message":"Invalid or expired token"})",
                     StreamMessageKind::AuthRejected},
        ClassifyCase{"expiredTokenAnyCase", R"({"type":"error","message":"EXPIRED Token"})",
                     StreamMessageKind::AuthRejected},
        ClassifyCase{"otherError",
                     R"({"type":"error","message":"Subscription limit reached (200 channels per connection). Unsubscribe an existing channel."})",
                     StreamMessageKind::Other},
        ClassifyCase{"messageNotText", R"({"type":"error","message":["expired token"]})", StreamMessageKind::Other},
        ClassifyCase{"pong", R"({"type":"pong"})", StreamMessageKind::Other},
        ClassifyCase{"emptyObject", R"({})", StreamMessageKind::Other}),
    [](const auto& info) { return std::string(info.param.name); });

struct RecoveryCase {
    const char* name;
    int64_t nowMs;
    // Zero means that no attempt has been made yet. It needs no special case, since real clock
    // values lie far more than 30 seconds after the epoch.
    int64_t lastMs;
    int attempts;
    bool allowed;
};

// An attempt needs at least 30,000 ms since the last one and fewer than four attempts so far.
// 50,000 - 20,000 is exactly 30,000 and passes, 40,000 - 20,000 does not; three earlier attempts
// still allow a fourth, four allow no more.
TEST(StreamMessageRecoveryTest, AllowsBelowCapAndAfterCooldown) {
    const RecoveryCase cases[] = {
        {"first", 1000, 0, 0, false},          // 1 s after the epoch-0 "last attempt" is still inside 30 s
        {"firstRealTime", kMarketOpenMs, 0, 0, true},
        {"insideCooldown", 40000, 20000, 1, false},
        {"exactlyCooldown", 50000, 20000, 1, true},
        {"fourthAttempt", 200000, 100000, 3, true},
        {"capReached", 200000, 100000, 4, false},
    };
    for (const RecoveryCase& c : cases)
        EXPECT_EQ(authRecoveryAllowed(c.nowMs, c.lastMs, 30000, c.attempts, 4), c.allowed) << c.name;
}

TEST(WsStreamClientTokenTest, ClaimsWithoutTimeClaimsAndSubject) {
    struct Case {
        const char* name;
        QString token;
        QString claims;
        QString subject;
    };
    // iat, exp, nbf, auth_time and also jti are dropped and the rest is written with sorted keys,
    // so two tokens with the same rights give the same text. The second case has two parts only,
    // and its eleven-byte payload ends in one "=" of padding. A payload that is not a JSON object
    // gives empty texts, and a subject that is not text gives an empty subject while the claims
    // remain.
    const Case cases[] = {
        {"timeClaimsRemovedAndSorted",
         testJwt(R"({"sub":"u1","role":"pro","iat":1,"exp":2,"nbf":3,"jti":"j","auth_time":4})"),
         R"({"role":"pro","sub":"u1"})", "u1"},
        {"twoPartsAndPadding", base64Url("h") + QLatin1Char('.') + QString::fromLatin1(QByteArray(R"({"sub":"a"})").toBase64(QByteArray::Base64UrlEncoding)),
         R"({"sub":"a"})", "a"},
        {"noSubject", testJwt(R"({"role":"pro"})"), R"({"role":"pro"})", ""},
        {"subjectNotText", testJwt(R"({"sub":7})"), R"({"sub":7})", ""},
        {"payloadNotObject", testJwt(R"([1,2])"), "", ""},
        {"payloadNotJson", testJwt("not json"), "", ""},
        {"onePart", QStringLiteral("abc"), "", ""},
        {"empty", QString(), "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WsStreamClient::jwtPayloadWithoutTimeClaims(c.token), c.claims) << c.name;
        EXPECT_EQ(WsStreamClient::jwtSubject(c.token), c.subject) << c.name;
    }
}

// An address that may not carry the token is still built, only without it. The last case starts
// like a loopback address but names another host, so the host has to be compared as a whole.
TEST(WsStreamClientUrlTest, TokenTravelsOnlyOverWssOrLoopback) {
    struct Case {
        const char* name;
        const char* base;
        bool carriesToken;
    };
    const Case cases[] = {
        {"wss", "wss://stream.example.com", true},
        {"wsLoopbackV4", "ws://127.0.0.1:9000", true},
        {"wsLoopbackV6", "ws://[::1]:9000", true},
        {"wsLocalhost", "ws://localhost:9000", true},
        {"wsRemote", "ws://stream.example.com", false},
        {"wsLookalike", "ws://127.0.0.1.example.com", false},
    };
    const QString token = testJwt(R"({"sub":"u1"})");
    for (const Case& c : cases) {
        ScopedEnv url("VELTRANE_WS_URL", c.base);
        // A token from the surrounding environment would blur the result; here only `setAuthToken`
        // supplies one.
        ScopedEnv envToken("VELTRANE_WS_TOKEN", std::nullopt);
        WsStreamClient client(nullptr);
        client.setAuthToken(token);
        const QUrl address = client.connectUrl();
        EXPECT_EQ(address.toString(QUrl::RemoveQuery), QString::fromLatin1(c.base) + QStringLiteral("/ws")) << c.name;
        // QUrlQuery gives an empty text for an item that is absent, which is what the cases
        // without a token expect.
        EXPECT_EQ(QUrlQuery(address).queryItemValue(QStringLiteral("token")), c.carriesToken ? token : QString())
            << c.name;
    }
}

// ---------------------------------------------------------------------------------
// Against a stream stand-in on a real socket

class WsStreamClientTest : public test::QtFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        ASSERT_NE(server_.port(), 0);
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
        QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
        testing_support::clearLogRing();
        initLogging();
        // Filled only here because the address is known once the server member exists and has a
        // port. A client has to be made after this.
        wsUrl_.emplace("VELTRANE_WS_URL", server_.baseUrl().toStdString());
    }
    void TearDown() override {
        // The client goes before logging does, so whatever it logs while closing still has a log
        // to go to.
        client_.reset();
        shutdownLogging();
    }

    // Replaces the client of an earlier pass, so a returned reference holds only until the next
    // call or reset. The rest of the timing is set before `start`, which is left to the caller.
    WsStreamClient& makeClient(TickCoalescer* coalescer = nullptr, int rttMs = kNever) {
        client_ = std::make_unique<WsStreamClient>(coalescer);
        WsStreamClient::Timing timing;
        timing.nowMs = [this] { return clockMs_.load(); };
        timing.rttMs = rttMs;           // kNever: no WebSocket pings, so no pongs
        timing.pingMs = kNever;
        timing.staleCheckMs = kNever;   // tests run the check themselves
        // Notes the wait the client asked for and returns 1 in its place, so tests can check the
        // back-off sequence without living through it.
        timing.reconnectWaitMs = [this](int backoffMs) {
            backoffs_.push_back(backoffMs);
            return 1;
        };
        client_->setTiming(timing);
        return *client_;
    }

    // A failed ASSERT leaves only this helper; the calling test goes on.
    void startAndWaitConnected() {
        client_->start();
        ASSERT_TRUE(waitFor([this] { return client_->isConnected(); }));
    }

    // Frames the stand-in received up to the next text ping, which the test sends as an end marker.
    QStringList framesUntilMarker() {
        // Frames that arrived before this call are left out. Requests to be checked must therefore
        // be made without running the event loop between them and the call.
        const qsizetype from = server_.frames.size();
        client_->onPingTick();
        const bool seen = waitFor([&] { return server_.frames.mid(from).contains(kPing); });
        EXPECT_TRUE(seen);
        const QStringList received = server_.frames.mid(from);
        // If the ping is missing, the index is -1 and `mid` returns the whole list, so a failure
        // still shows what came in.
        return received.mid(0, received.indexOf(kPing));
    }

    // Pushes the frames and waits until the client has handled every one of them: a
    // counter connected to the client's socket after the client runs after its handler.
    void pushAndSettle(const QStringList& frames, test::StreamServer* server = nullptr) {
        QWebSocket* socket = client_->findChild<QWebSocket*>();
        ASSERT_NE(socket, nullptr);
        // The lambda below refers to this local, which is why the connection is cut again before
        // the helper returns.
        qsizetype handled = 0;
        const auto counter = QObject::connect(socket, &QWebSocket::textMessageReceived, [&] { ++handled; });
        for (const QString& frame : frames)
            (server ? *server : server_).push(frame);
        EXPECT_TRUE(waitFor([&] { return handled == frames.size(); }));
        QObject::disconnect(counter);
    }

    // Waits for the next measured round trip, so the pong is noted at the clock's present value.
    // Call it after moving the clock, and only on a client made with a short `rttMs`; with kNever
    // no pong comes and the wait fails.
    void giveFreshPong() {
        QSignalSpy rtt(client_.get(), &WsStreamClient::rttMeasured);
        ASSERT_TRUE(rtt.wait(5000));
    }

    QTemporaryDir temp_{QDir::tempPath() + QStringLiteral("/wsstream-XXXXXX")};
    // Takes its value from the temporary directory, which therefore has to be declared above it.
    ScopedEnv home_{"HOME", temp_.path().toStdString()};
    ScopedEnv envToken_{"VELTRANE_WS_TOKEN", std::nullopt};
    ScopedEnv level_{"VELTRANE_LOG_LEVEL", std::nullopt};
    std::optional<ScopedEnv> wsUrl_;
    test::StreamServer server_;
    std::atomic<int64_t> clockMs_{kMarketOpenMs};
    std::vector<int> backoffs_;
    // Declared last and so destroyed first: its timing callbacks use the clock and the back-off
    // list above.
    std::unique_ptr<WsStreamClient> client_;
};

TEST_F(WsStreamClientTest, SubscribesEverythingOnConnectAndAgainAfterADropWithoutLoggingTheToken) {
    const QString token = testJwt(R"({"sub":"u1","role":"pro","exp":1790790000})");
    WsStreamClient& client = makeClient();
    client.setAuthToken(token);
    // Requests made before `start` are only remembered. They go out together once the connection
    // stands.
    client.subscribeSymbol(QStringLiteral("NQ"));
    client.setDepthSymbol(QStringLiteral("ES"));
    client.start();

    // On connecting, the listed symbols come first, then trades and depth of the depth symbol,
    // then the user channel named after the token's subject.
    const QStringList expected{subscribeFrame("trades:NQ"), subscribeFrame("trades:ES"), subscribeFrame("depth:ES"),
                               subscribeFrame("user:u1")};
    ASSERT_TRUE(waitFor([&] { return server_.frames.size() >= 4; }));
    EXPECT_EQ(server_.frames, expected);
    EXPECT_EQ(QUrlQuery(server_.requestUrls.at(0)).queryItemValue(QStringLiteral("token")), token);

    // Emptied so that four frames can only mean the second connection's subscriptions.
    server_.frames.clear();
    server_.dropAll();
    ASSERT_TRUE(waitFor([&] { return server_.frames.size() >= 4; }));
    EXPECT_EQ(server_.frames, expected);
    EXPECT_EQ(server_.connectionCount(), 2);
    EXPECT_EQ(backoffs_, std::vector<int>{1000});

    const QString log = logRingText();
    EXPECT_TRUE(log.contains(QStringLiteral("WsStreamClient: connecting to %1/ws (authed)").arg(server_.baseUrl())))
        << log.toStdString();
    // Counts the symbols asked for with `subscribeSymbol`; ES, known only as the depth symbol, is
    // not among them.
    EXPECT_TRUE(log.contains(QStringLiteral("WsStreamClient: connected (1 symbols)")));
    EXPECT_TRUE(log.contains(QStringLiteral("WsStreamClient: disconnected — reconnecting in 1000ms")));
    // The token's middle part is searched for, not the whole token, so a shortened or split token
    // in the log would be found too.
    const QString payload = token.section(QLatin1Char('.'), 1, 1);
    EXPECT_FALSE(log.contains(payload));
    EXPECT_FALSE(logFileText().contains(payload));
}

TEST_F(WsStreamClientTest, AMessageOverSixteenMebibytesClosesTheStreamWithALogLine) {
    constexpr qsizetype kOverBound = 17 * 1024 * 1024;
    struct Case {
        const char* name;
        // With kOverBound + 16 the message fits into a single frame, so the frame itself is over
        // the bound. The second case has small frames whose sum is too large, so both limits get
        // tested.
        quint64 frameBytes;  // 0: Qt's own split, so only the message is over the bound
    };
    const Case cases[] = {{"in one frame", kOverBound + 16}, {"in frames of 512 KiB", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::clearLogRing();
        makeClient();
        startAndWaitConnected();
        QSignalSpy states(client_.get(), &WsStreamClient::connectionStateChanged);
        // Listens on the socket itself, below the client, to show that the message was refused
        // before it was ever handed over.
        QSignalSpy delivered(client_->findChild<QWebSocket*>(), &QWebSocket::textMessageReceived);
        if (c.frameBytes)
            server_.setOutgoingFrameSize(c.frameBytes);
        server_.push(QString(kOverBound, QLatin1Char('x')));
        ASSERT_TRUE(waitFor([&] { return !states.isEmpty(); })) << "the oversized message was taken";
        EXPECT_FALSE(states.first().at(0).toBool());
        EXPECT_TRUE(delivered.isEmpty()) << "the message reached the client";
        EXPECT_EQ(logRingText().count(QStringLiteral("WsStreamClient: a message over 16 MiB closed the stream")), 1)
            << logRingText().toStdString();

        ASSERT_TRUE(waitFor([&] { return client_->isConnected(); })) << "the stream reconnects as after any drop";
        server_.dropAll();
        // The states by then are down from the large message, up again, and down from this plain
        // drop.
        ASSERT_TRUE(waitFor([&] { return states.size() >= 3; }));
        EXPECT_EQ(logRingText().count(QStringLiteral("a message over 16 MiB")), 1) << "a later drop is no such close";
        client_.reset();
    }
}

TEST_F(WsStreamClientTest, FailedAttemptsBackOffToThirtySecondsAndAConnectResetsTheWait) {
    makeClient();
    startAndWaitConnected();
    // Listening stops before the drop; the other way round the client could get a new connection
    // and start its back-off afresh.
    server_.stopListening();
    server_.dropAll();
    // More attempts may have been made by the time the wait ends, so only the first eight are
    // compared. The wait doubles from 1000 and 32,000 is cut to 30,000.
    ASSERT_TRUE(waitFor([this] { return backoffs_.size() >= 8; }));
    EXPECT_EQ(std::vector<int>(backoffs_.begin(), backoffs_.begin() + 8),
              (std::vector<int>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
    // Eight failed attempts leave one line, because only the loss of a standing connection is
    // logged.
    EXPECT_EQ(logRingText().count(QStringLiteral("disconnected — reconnecting")), 1);

    ASSERT_TRUE(server_.listen());
    ASSERT_TRUE(waitFor([this] { return client_->isConnected(); }));
    // The connection itself resets the wait, before any data has come.
    EXPECT_EQ(client_->backoffMs(), 1000);
    backoffs_.clear();
    server_.dropAll();
    ASSERT_TRUE(waitFor([this] { return !backoffs_.empty(); }));
    EXPECT_EQ(backoffs_.front(), 1000);
}

using Request = void (WsStreamClient::*)(const QString&);
// The requests run in order on a newly connected client, and `sent` is the exact list of frames
// they may cause.
struct BookkeepingCase {
    const char* name;
    std::vector<std::pair<Request, QString>> requests;
    QStringList sent;
};

// A channel is subscribed for its first user and given up with its last. Depth brings trades
// along, so two depth users cost one pair of frames, and trades wanted by both the symbol list and
// a depth user end only when neither is left. Moving the depth symbol ends the old channels before
// it opens the new ones, and an empty symbol just ends them. A symbol with a control character is
// refused without a frame.
TEST_F(WsStreamClientTest, SubscriptionBookkeepingSendsEachChannelChangeOnce) {
    const QString es = QStringLiteral("ES");
    const BookkeepingCase cases[] = {
        {"sameSymbolTwice",
         {{&WsStreamClient::subscribeSymbol, es}, {&WsStreamClient::subscribeSymbol, es}},
         {subscribeFrame("trades:ES")}},
        {"unsubscribeUnknown", {{&WsStreamClient::unsubscribeSymbol, es}, {&WsStreamClient::unsubscribeDepth, es}}, {}},
        {"depthCounted",
         {{&WsStreamClient::subscribeDepth, es},
          {&WsStreamClient::subscribeDepth, es},
          {&WsStreamClient::unsubscribeDepth, es},
          {&WsStreamClient::unsubscribeDepth, es}},
         {subscribeFrame("depth:ES"), subscribeFrame("trades:ES"), unsubscribeFrame("depth:ES"),
          unsubscribeFrame("trades:ES")}},
        {"tradesHeldByListAndRefs",
         {{&WsStreamClient::subscribeSymbol, es},
          {&WsStreamClient::subscribeDepth, es},
          {&WsStreamClient::unsubscribeSymbol, es},
          {&WsStreamClient::unsubscribeDepth, es}},
         {subscribeFrame("trades:ES"), subscribeFrame("depth:ES"), unsubscribeFrame("depth:ES"),
          unsubscribeFrame("trades:ES")}},
        {"depthSymbolMoves",
         {{&WsStreamClient::setDepthSymbol, es},
          {&WsStreamClient::setDepthSymbol, es},
          {&WsStreamClient::setDepthSymbol, QStringLiteral("NQ")},
          {&WsStreamClient::setDepthSymbol, QString()}},
         {subscribeFrame("depth:ES"), subscribeFrame("trades:ES"), unsubscribeFrame("depth:ES"),
          unsubscribeFrame("trades:ES"), subscribeFrame("depth:NQ"), subscribeFrame("trades:NQ"),
          unsubscribeFrame("depth:NQ"), unsubscribeFrame("trades:NQ")}},
        {"symbolKeptExactAndEscaped",
         {{&WsStreamClient::subscribeSymbol, QStringLiteral(R"(es "q\)")}},
         {QStringLiteral(R"({"type":"subscribe","channel":"trades:es \"q\\"})")}},
        {"controlCharacterRefused",
         {{&WsStreamClient::subscribeSymbol, QStringLiteral("ES\n")},
          {&WsStreamClient::subscribeDepth, QStringLiteral("ES\t")}},
         {}},
    };
    for (const BookkeepingCase& c : cases) {
        makeClient();
        // The pass then empties the record up to a marker, so frames from connecting cannot be
        // taken for results of the requests.
        startAndWaitConnected();
        (void)framesUntilMarker();
        for (const auto& [request, symbol] : c.requests)
            (client_.get()->*request)(symbol);
        EXPECT_EQ(framesUntilMarker(), c.sent) << c.name;
    }
}

TEST_F(WsStreamClientTest, TokenChangeKeepsTheFeedOnlyWhenTheClaimsAreTheSame) {
    struct Case {
        const char* name;
        QString next;
        int connections;  // after the change settles
        QString reauth;   // frame expected on the first connection, if any
        QString logLine;
    };
    // These two differ only in iat, exp and jti, which the comparison of claims leaves out. The
    // third changes the role, which counts as a different right.
    const QString first = testJwt(R"({"sub":"u1","role":"pro","iat":1,"exp":2})");
    const QString rotated = testJwt(R"({"sub":"u1","role":"pro","iat":5,"exp":9,"jti":"n"})");
    const QString promoted = testJwt(R"({"sub":"u1","role":"elite","exp":9})");
    const Case cases[] = {
        {"rotated", rotated, 1, QStringLiteral(R"({"token":"%1","type":"auth"})").arg(rotated),
         QStringLiteral("WsStreamClient: auth token rotated (same entitlements) — feed kept, in-place re-auth sent")},
        {"newClaims", promoted, 2, QString(), QStringLiteral("WsStreamClient: auth token set — reconnecting")},
        {"cleared", QString(), 2, QString(), QStringLiteral("WsStreamClient: auth token cleared — reconnecting")},
    };
    for (const Case& c : cases) {
        testing_support::clearLogRing();
        // A server of its own gives each case connection and frame counts that start at zero. The
        // address below hides the fixture's until the pass ends.
        test::StreamServer server;
        ScopedEnv url("VELTRANE_WS_URL", server.baseUrl().toStdString());
        WsStreamClient& client = makeClient();
        client.setAuthToken(first);
        startAndWaitConnected();
        ASSERT_TRUE(waitFor([&] { return server.frames.size() == 1; })) << c.name;  // user:u1

        client.setAuthToken(c.next);
        // With equal claims the new token travels in a frame on the open connection. Otherwise a
        // second connection is made and the token is found in its address, or is empty there when
        // it was cleared.
        if (c.connections == 1) {
            ASSERT_TRUE(waitFor([&] { return server.frames.size() == 2; })) << c.name;
            EXPECT_EQ(server.frames.at(1), c.reauth) << c.name;
        } else {
            ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 2; })) << c.name;
            EXPECT_EQ(QUrlQuery(server.requestUrls.at(1)).queryItemValue(QStringLiteral("token")), c.next) << c.name;
        }
        EXPECT_EQ(server.connectionCount(), c.connections) << c.name;
        EXPECT_TRUE(logRingText().contains(c.logLine)) << c.name;
    }
}

struct TradeCase {
    const char* name;
    QString frame;
    bool accepted;
};

// A print needs a symbol in its data, a numeric price above zero and a side of exactly "buy" or
// "sell". The channel name does not stand in for an empty symbol. A size may be zero or absent,
// but not negative or beyond 64 bits.
TEST_F(WsStreamClientTest, TradeFramesWithoutABusEmitOnlyAcceptedPrints) {
    const QString ts = QStringLiteral(R"("timestamp":"2026-09-30T18:26:21.129Z")");
    const TradeCase cases[] = {
        {"buy", tradeFrame("ES", R"("symbol":"ES","price":5000.25,"size":2,"side":"buy",)" + ts), true},
        {"sellSizeZero", tradeFrame("ES", R"("symbol":"ES","price":5000.25,"size":0,"side":"sell")"), true},
        {"sizeMissing", tradeFrame("ES", R"("symbol":"ES","price":5000.25,"side":"sell")"), true},
        {"sideInCapitals", tradeFrame("ES", R"("symbol":"ES","price":5000.25,"size":1,"side":"BUY")"), false},
        {"priceZero", tradeFrame("ES", R"("symbol":"ES","price":0,"size":1,"side":"buy")"), false},
        {"priceNegative", tradeFrame("ES", R"("symbol":"ES","price":-1,"size":1,"side":"buy")"), false},
        {"priceAsText", tradeFrame("ES", R"("symbol":"ES","price":"5000","size":1,"side":"buy")"), false},
        {"emptySymbol", tradeFrame("ES", R"("symbol":"","price":5000.25,"size":1,"side":"buy")"), false},
        {"sizeNegative", tradeFrame("ES", R"("symbol":"ES","price":5000.25,"size":-3,"side":"buy")"), false},
        {"sizeBeyondU64", tradeFrame("ES", R"("symbol":"ES","price":5000.25,"size":1e30,"side":"buy")"), false},
        {"notJson", QStringLiteral("trades:ES price 5000"), false},
        {"topLevelArray", QStringLiteral(R"([{"channel":"trades:ES"}])"), false},
    };
    makeClient();
    startAndWaitConnected();
    for (const TradeCase& c : cases) {
        QSignalSpy trades(client_.get(), &WsStreamClient::tradeReceived);
        // Returns once the client has handled the frame, so a count of zero means refused and not
        // merely late.
        pushAndSettle({c.frame});
        EXPECT_EQ(trades.size(), c.accepted ? 1 : 0) << c.name;
    }
}

TEST_F(WsStreamClientTest, AcceptedPrintBecomesOneTickEventStampedWithTheReceiveTime) {
    TickCoalescer coalescer;
    // A still clock: the one drain below takes everything, however loaded the machine.
    coalescer.setClock([] { return int64_t(0); });
    std::vector<TickEvent> ticks;
    QObject::connect(&coalescer, &TickCoalescer::tick, [&](const TickEvent& e) { ticks.push_back(e); });
    makeClient(&coalescer);
    startAndWaitConnected();
    QSignalSpy flowing(client_.get(), &WsStreamClient::dataFlowing);

    // The size of 2.9 is cut to 2. The second print has its side in capitals and is refused, which
    // leaves one tick.
    pushAndSettle({tradeFrame("ESZ6", R"("symbol":"ESZ6","price":5000.25,"size":2.9,"side":"sell")"),
                   tradeFrame("ESZ6", R"("symbol":"ESZ6","price":5000.5,"size":1,"side":"BUY")")});
    coalescer.onDrainTimer();

    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks[0].kind, TickEvent::kTradeKind);
    EXPECT_EQ(ticks[0].isSell, 1);
    // The client's clock in nanoseconds, 1,790,780,400,000 ms times a million. This still fits a
    // signed 64-bit number.
    EXPECT_EQ(ticks[0].timeNs, kMarketOpenMs * 1000000);
    EXPECT_EQ(ticks[0].price, 5000.25);
    EXPECT_EQ(ticks[0].size, 2u);
    EXPECT_EQ(tickSymbol(ticks[0]), QStringLiteral("ESZ6"));
    ASSERT_EQ(flowing.size(), 1);
    EXPECT_TRUE(flowing.at(0).at(0).toBool());
    EXPECT_TRUE(logRingText().contains(QStringLiteral("WsStreamClient: live trades flowing (ESZ6 @ 5000.25)")));

    // Six seconds without prints end the flow; the link itself is fresh enough.
    clockMs_ += 6001;
    // 6001 ms of silence is enough to report that data stopped, but lies below the 15-second limit
    // for the link, so the connection is kept.
    client_->onStaleCheck();
    ASSERT_EQ(flowing.size(), 2);
    EXPECT_FALSE(flowing.at(1).at(0).toBool());
}

TEST_F(WsStreamClientTest, DepthFramesBecomeSharedBooks) {
    makeClient();
    startAndWaitConnected();
    client_->setDepthSymbol(QStringLiteral("ES"));
    std::vector<std::shared_ptr<const DepthBook>> books;
    QObject::connect(client_.get(), &WsStreamClient::depthBookReceived,
                     [&](const QString&, std::shared_ptr<const DepthBook> book) { books.push_back(std::move(book)); });
    QSignalSpy raw(client_.get(), &WsStreamClient::depthReceived);

    // In the first book the best bid of 101 lies above the best ask of 98, so the sides are
    // exchanged: bids 99 and 98, asks 101 and 100, hence a best bid of 99, a best ask of 100 and a
    // mid of 99.5. The second loses its level at price 0 and keeps three bids. The third has no
    // symbol and is dropped.
    pushAndSettle({
        depthFrame("ES", R"("symbol":"ES","bids":[{"price":101,"size":3},{"price":100,"size":1}],"asks":[{"price":99,"size":2},{"price":98,"size":4}])"),
        depthFrame("ES", R"("symbol":"ES","bids":[{"price":100.00,"size":1},{"price":0,"size":5},{"price":99.75,"size":1},{"price":99.50,"size":1}],"asks":[{"price":100.25,"size":1}])"),
        depthFrame("ES", R"("symbol":"","bids":[],"asks":[])"),
    });

    ASSERT_EQ(books.size(), 2u);
    EXPECT_TRUE(books[0]->swapped);
    EXPECT_EQ(books[0]->bestBid, 99.0);
    EXPECT_EQ(books[0]->bestAsk, 100.0);
    EXPECT_EQ(books[0]->mid, 99.5);
    EXPECT_EQ(books[1]->tickSize, 0.25);
    EXPECT_EQ(books[1]->bids.size(), 3u);
    EXPECT_EQ(raw.size(), 2);  // the empty symbol emits nothing
    EXPECT_EQ(logRingText().count(QStringLiteral("WsStreamClient: depth book flowing (ES: 2 bids / 2 asks)")), 1);
    // The second book adds no line, so a busy feed does not fill the log.
    EXPECT_EQ(logRingText().count(QStringLiteral("depth book flowing")), 1);
}

TEST_F(WsStreamClientTest, AStrayBookLevelLeavesTheInstrumentsTickAsItWas) {
    InstrumentCatalogue& catalogue = InstrumentCatalogue::instance();
    // The catalogue is one object for the whole process. It is emptied here and again at the end,
    // so ticks noted by one test do not reach another.
    catalogue.forget();
    catalogue.noteMasterRecord(QStringLiteral("ETH-PERP"), 0.05);
    makeClient();
    startAndWaitConnected();
    client_->setDepthSymbol(QStringLiteral("ETH-PERP"));
    QSignalSpy books(client_.get(), &WsStreamClient::depthBookReceived);
    // The ETH-PERP bids lie 0.13 apart, which does not fit the recorded tick of 0.05, and the ACME
    // bids lie 0.05 apart without any record. Neither distance may become a tick: the first symbol
    // keeps 0.05 and the second gets 0.01.
    pushAndSettle({
        depthFrame("ETH-PERP", R"("symbol":"ETH-PERP","bids":[{"price":2132.5,"size":3},{"price":2132.37,"size":1}],"asks":[{"price":2133,"size":2},{"price":2134,"size":4}])"),
        depthFrame("ACME", R"("symbol":"ACME","bids":[{"price":45,"size":3},{"price":44.95,"size":1}],"asks":[{"price":45.1,"size":2}])"),
    });
    ASSERT_EQ(books.size(), 2);
    EXPECT_DOUBLE_EQ(tickSizeForSymbol(QStringLiteral("ETH-PERP")), 0.05);
    EXPECT_DOUBLE_EQ(tickSizeForSymbol(QStringLiteral("ACME")), 0.01) << "an unknown instrument's levels teach nothing";
    catalogue.forget();
}

TEST_F(WsStreamClientTest, ABookIsFreedByTheClientOnceItsReceiversLetGo) {
    makeClient();
    startAndWaitConnected();
    client_->setDepthSymbol(QStringLiteral("ES"));
    std::shared_ptr<const DepthBook> held;
    QObject::connect(client_.get(), &WsStreamClient::depthBookReceived,
                     [&](const QString&, std::shared_ptr<const DepthBook> book) { held = std::move(book); });
    const QString frame = depthFrame("ES", R"("symbol":"ES","bids":[{"price":100,"size":1}],"asks":[{"price":100.25,"size":2}])");

    pushAndSettle({frame});
    ASSERT_TRUE(held);
    // A weak pointer watches the book without keeping it alive, so `expired` tells exactly when
    // the last owner let go.
    const std::weak_ptr<const DepthBook> first = held;
    // The receiver's last reference does not free the book: the client still has one.
    held.reset();
    EXPECT_FALSE(first.expired());

    // The next book's hand-out frees the first on the client's side.
    pushAndSettle({frame});
    ASSERT_TRUE(held);
    // The receiver let go earlier, so it was the client's own reference that kept the first book
    // until the second one took its place.
    EXPECT_TRUE(first.expired());
    const std::weak_ptr<const DepthBook> second = held;
    held.reset();
    // The channel's last book waits for the symbol's next user while the channel streams;
    // once it ends, the client's periodic check frees it.
    client_->onStaleCheck();
    EXPECT_FALSE(second.expired());
    // An empty depth symbol ends the channel. The check after it may then release the kept book.
    client_->setDepthSymbol(QString());
    client_->onStaleCheck();
    EXPECT_TRUE(second.expired());
}

TEST_F(WsStreamClientTest, ALaterUserOfAStreamedSymbolGetsItsLastBookAtOnceWhileTheFeedLasts) {
    struct Case {
        const char* name;
        std::function<void(WsStreamClient&)> between;  // after the first user's book
        // One if the client still holds a valid book when the second user asks, zero if that book
        // went with its last user or with the connection.
        int booksForTheSecondUser;
        // How the second user asks: another subscription, or the bus's depth symbol again.
        void (WsStreamClient::*ask)(const QString&) = &WsStreamClient::subscribeDepth;
    };
    const std::vector<Case> cases = {
        {"while it streams", [](WsStreamClient&) {}, 1},
        {"the bus's depth symbol asked again", [](WsStreamClient&) {}, 1, &WsStreamClient::setDepthSymbol},
        {"after its last user left", [](WsStreamClient& c) { c.unsubscribeDepth(QStringLiteral("ES")); }, 0},
        {"after the feed dropped", [this](WsStreamClient&) {
             QSignalSpy down(client_.get(), &WsStreamClient::connectionStateChanged);
             server_.dropAll();
             // The book is dropped when the client learns of the lost connection, so the second
             // user must not ask before that.
             ASSERT_TRUE(waitFor([&] { return !down.isEmpty(); }));
         }, 0},
    };
    const QString frame = depthFrame("ES", R"("symbol":"ES","bids":[{"price":100,"size":7}],"asks":[{"price":100.25,"size":9}])");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeClient();
        startAndWaitConnected();
        (client_.get()->*c.ask)(QStringLiteral("ES"));
        std::vector<std::shared_ptr<const DepthBook>> books;
        // Two signals keep two events apart: a new book from the feed, and a kept book passed to a
        // later user.
        std::vector<std::shared_ptr<const DepthBook>> handedOver;
        QObject::connect(client_.get(), &WsStreamClient::depthBookReceived,
                         [&](const QString& symbol, std::shared_ptr<const DepthBook> book) {
                             if (symbol == QLatin1String("ES"))
                                 books.push_back(std::move(book));
                         });
        QObject::connect(client_.get(), &WsStreamClient::depthBookHandedOver,
                         [&](const QString& symbol, std::shared_ptr<const DepthBook> book) {
                             if (symbol == QLatin1String("ES"))
                                 handedOver.push_back(std::move(book));
                         });
        const int64_t cameAt = kMarketOpenMs + 1000;
        // Books take their time from this separate clock, not from the client's `nowMs`.
        setDepthClockMs(cameAt);
        pushAndSettle({frame});
        ASSERT_EQ(books.size(), 1u);
        EXPECT_EQ(books.front()->receivedMs, cameAt);
        c.between(*client_);

        // The server sends nothing for a channel it already streams to this client.
        const qsizetype sent = server_.frames.size();
        // 35 seconds on, a book stamped again at the hand-over would differ visibly from the first
        // stamp.
        setDepthClockMs(cameAt + 35'000);
        (client_.get()->*c.ask)(QStringLiteral("ES"));
        setDepthClockMs(0);
        EXPECT_EQ(books.size(), 1u) << "the users that hold the book are not told of it again";
        ASSERT_EQ(handedOver.size(), size_t(c.booksForTheSecondUser));
        if (c.booksForTheSecondUser > 0) {
            // Shared pointers compare by address, so this asks for the very same book and not an
            // equal copy.
            EXPECT_EQ(handedOver.back(), books.front());
            EXPECT_EQ(handedOver.back()->receivedMs, cameAt) << "a handed-over book keeps its own time";
            EXPECT_EQ(server_.frames.mid(sent).filter(QStringLiteral("depth:")).size(), 0);
        }
        client_.reset();
    }
}

struct StaleCase {
    const char* name;
    bool pongs;
    int64_t trafficAtMs;  // an unparsable frame this long after connecting; 0 = none
    // Counted from the connection, like the traffic time above.
    int64_t checkAtMs;
    QString logLine;  // empty: the link is kept
};

// Silence is allowed up to and including 15,000 ms, or 600,000 ms while pongs are fresh; one
// millisecond more reconnects. Any frame restarts the count, even one that cannot be parsed:
// traffic at 10,000 and a check at 25,000 make exactly 15,000.
TEST_F(WsStreamClientTest, SilentLinkReconnectsUnlessPongsKeepItFresh) {
    const StaleCase cases[] = {
        {"noPongAtLimit", false, 0, 15000, {}},
        {"noPongPastLimit", false, 0, 15001,
         QStringLiteral("WsStreamClient: stale (15001ms no data, pongFresh=false) — reconnecting")},
        {"unparsableFrameCountsAsTraffic", false, 10000, 25000, {}},
        {"freshPongAtLongLimit", true, 0, 600000, {}},
        {"freshPongPastLongLimit", true, 0, 600001,
         QStringLiteral("WsStreamClient: stale (600001ms no data, pongFresh=true) — reconnecting")},
    };
    for (const StaleCase& c : cases) {
        testing_support::clearLogRing();
        // Put back before connecting, because the silence is measured from then on.
        clockMs_ = kMarketOpenMs;
        test::StreamServer server;
        ScopedEnv url("VELTRANE_WS_URL", server.baseUrl().toStdString());
        makeClient(nullptr, c.pongs ? 5 : kNever);
        client_->subscribeSymbol(QStringLiteral("ES"));
        startAndWaitConnected();
        if (c.trafficAtMs != 0) {
            clockMs_ = kMarketOpenMs + c.trafficAtMs;
            pushAndSettle({QStringLiteral("not json at all")}, &server);
        }
        clockMs_ = kMarketOpenMs + c.checkAtMs;
        // The pong has to come after the clock has moved, or it would be as old as the silence and
        // no longer count as fresh.
        if (c.pongs)
            giveFreshPong();
        QSignalSpy stale(client_.get(), &WsStreamClient::staleDetected);
        client_->onStaleCheck();

        EXPECT_EQ(stale.size(), c.logLine.isEmpty() ? 0 : 1) << c.name;
        if (c.logLine.isEmpty()) {
            // A reconnect would wait only 1 ms here, so 50 ms are ample for a second connection to
            // show up.
            QTest::qWait(50);
            EXPECT_EQ(server.connectionCount(), 1) << c.name;
            continue;
        }
        EXPECT_TRUE(logRingText().contains(c.logLine)) << c.name << "\n" << logRingText().toStdString();
        // The second identical frame shows that the subscription was made again and not just the
        // connection.
        ASSERT_TRUE(waitFor([&] { return server.frames.count(subscribeFrame("trades:ES")) == 2; })) << c.name;
        EXPECT_EQ(server.connectionCount(), 2) << c.name;
    }
}

struct DepthGateCase {
    const char* name;
    const char* symbol;
    int64_t epochMs;
    bool gated;
};

// A quiet order book is normal for futures outside trading hours, so it must not cost a reconnect
// then. The stock case uses the same closed hour and still reconnects.
TEST_F(WsStreamClientTest, QuietDepthIsGatedOnlyForFuturesWhileChicagoIsClosed) {
    const DepthGateCase cases[] = {
        {"futuresClosed", "ES", kMarketClosedMs, true},
        {"futuresOpen", "ES", kMarketOpenMs, false},
        {"stockClosed", "AAPL", kMarketClosedMs, false},
    };
    for (const DepthGateCase& c : cases) {
        testing_support::clearLogRing();
        clockMs_ = c.epochMs;
        test::StreamServer server;
        ScopedEnv url("VELTRANE_WS_URL", server.baseUrl().toStdString());
        makeClient(nullptr, 5);  // pongs stay fresh
        client_->setDepthSymbol(QString::fromLatin1(c.symbol));
        startAndWaitConnected();
        QSignalSpy depth(client_.get(), &WsStreamClient::depthReceived);
        // An empty book is enough to start the measurement of depth silence. The wait after it
        // makes sure the client has seen it.
        server.push(depthFrame(c.symbol, QStringLiteral(R"("symbol":"%1","bids":[],"asks":[])").arg(c.symbol)));
        ASSERT_TRUE(depth.wait(5000)) << c.name;

        QSignalSpy stale(client_.get(), &WsStreamClient::staleDetected);
        // The gated case checks twice, 30,001 and 60,002 ms after the last book, to show that the
        // gate is logged once. The others reconnect at the first check, so a second has no
        // meaning.
        for (int check = 1; check <= 2; ++check) {
            clockMs_ += 30001;
            giveFreshPong();
            client_->onStaleCheck();
            if (!c.gated)
                break;
        }
        const QString log = logRingText();
        if (c.gated) {
            EXPECT_EQ(stale.size(), 0) << c.name;
            EXPECT_EQ(log.count(QStringLiteral("WsStreamClient: depth quiet gated — market closed (1 subs)")), 1)
                << c.name;
            QTest::qWait(50);
            EXPECT_EQ(server.connectionCount(), 1) << c.name;
        } else {
            EXPECT_EQ(stale.size(), 1) << c.name;
            EXPECT_TRUE(log.contains(QStringLiteral("WsStreamClient: depth stale (30001ms, 1 subs) — reconnecting")))
                << c.name;
            ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 2; })) << c.name;
        }
    }
}

TEST_F(WsStreamClientTest, RefusedSessionRecoversAtMostFourTimesThirtySecondsApart) {
    const QString expired = QStringLiteral(R"({"type":"error","message":"Invalid or expired token"})");
    const QString sessionExpired = QStringLiteral(R"({"channel":"_system","event":"session_expired"})");
    const QString otherSystem = QStringLiteral(R"({"channel":"_system","event":"maintenance"})");
    const QString otherError = QStringLiteral(R"({"type":"error","message":"Subscription limit reached"})");
    makeClient();
    client_->setAuthToken(testJwt(R"({"sub":"u1","exp":1})"));
    startAndWaitConnected();
    QSignalSpy rejected(client_.get(), &WsStreamClient::authRejected);
    QSignalSpy expiredSignal(client_.get(), &WsStreamClient::sessionExpired);

    struct Step {
        int64_t atMs;
        QString frame;
        // Both totals run over the whole sequence, not per step.
        int rejectedTotal;
        int expiredTotal;
    };
    // The refusal at 10,000 is too soon after the one at 0, while 30,000 is just late enough. The
    // frames at 35,000 and 36,000 are no refusals. 60,000 and 90,000 use attempts three and four,
    // so those at 120,000 and 150,000 do nothing. The session event comes once, at 30,000, and is
    // not repeated at 60,000.
    const Step steps[] = {
        {0, expired, 1, 0},           {10000, expired, 1, 0},       {30000, sessionExpired, 2, 1},
        {35000, otherSystem, 2, 1},   {36000, otherError, 2, 1},    {60000, sessionExpired, 3, 1},
        {90000, expired, 4, 1},       {120000, expired, 4, 1},      {150000, expired, 4, 1},
    };
    for (const Step& s : steps) {
        clockMs_ = kMarketOpenMs + s.atMs;
        pushAndSettle({s.frame});
        EXPECT_EQ(rejected.size(), s.rejectedTotal) << "at " << s.atMs;
        EXPECT_EQ(expiredSignal.size(), s.expiredTotal) << "at " << s.atMs;
    }
    EXPECT_TRUE(logRingText().contains(QStringLiteral(
        "WsStreamClient: live feed DENIED (session likely expired) — refreshing token + reconnecting (attempt 4/4)")));

    // Data flowing again re-arms the recovery and the once-only session event.
    clockMs_ += 30000;
    // The order matters: the trade clears the attempt count and the once-only mark, and the
    // refusal behind it is then treated as a first one.
    pushAndSettle({tradeFrame("ES", R"("symbol":"ES","price":1,"size":1,"side":"buy")"), sessionExpired});
    EXPECT_EQ(rejected.size(), 5);
    EXPECT_EQ(expiredSignal.size(), 2);

    // The refreshed token reconnects at once, whatever its claims.
    const QString refreshed = testJwt(R"({"sub":"u1","exp":99})");
    client_->setAuthToken(refreshed);
    // Two connections in all, so the five refusals only asked for a token and did not reconnect by
    // themselves. Apart from exp the new token has the old claims, which would otherwise keep the
    // connection.
    ASSERT_TRUE(waitFor([&] { return server_.connectionCount() == 2; }));
    EXPECT_EQ(QUrlQuery(server_.requestUrls.at(1)).queryItemValue(QStringLiteral("token")), refreshed);
    EXPECT_TRUE(logRingText().contains(QStringLiteral(
        "WsStreamClient: auth recovery — reconnecting with refreshed token (re-subscribe on connect)")));
}

TEST_F(WsStreamClientTest, RoleChangePushAsksForAFreshToken) {
    makeClient();
    startAndWaitConnected();
    QSignalSpy role(client_.get(), &WsStreamClient::roleChanged);
    pushAndSettle({QStringLiteral(R"({"channel":"user:u1","data":{"type":"role_changed","old_role":"free","new_role":"pro","source":"billing"}})"),
                   QStringLiteral(R"({"channel":"user:u1","data":{"type":"profile_updated"}})")});
    // The second push comes on the same user channel but is no role change, so it must not ask for
    // a token.
    EXPECT_EQ(role.size(), 1);
    EXPECT_TRUE(logRingText().contains(
        QStringLiteral("WsStreamClient: role_changed push (free -> pro, source=billing) — requesting token refresh")));
}

// ---------------------------------------------------------------------------------
// The client on its own thread, the trade bus drained on this one

class WsStreamClientConcurrencyTest : public WsStreamClientTest {};

TEST_F(WsStreamClientConcurrencyTest, StreamThreadPrintsReachTheGuiThreadAsOneBusBatch) {
    TradeBus bus(60, 131072);
    QList<QList<TradeTick>> batches;
    QObject::connect(&bus, &TradeBus::tradesReceived, [&](const QList<TradeTick>& batch) { batches.append(batch); });

    // Has no parent, since an object with one cannot be moved to another thread. The connection to
    // `finished` below deletes it.
    auto* client = new WsStreamClient(nullptr);
    client->setTradeBus(&bus);
    QThread thread;
    thread.setObjectName(QStringLiteral("ws-stream"));
    client->moveToThread(&thread);
    // The client already belongs to the new thread, so `start` runs there and not on this one.
    QObject::connect(&thread, &QThread::started, client, &WsStreamClient::start);
    QObject::connect(&thread, &QThread::finished, client, &QObject::deleteLater);
    // Signals reach this thread queued, as they reach the GUI thread in the terminal.
    QObject receiver;
    bool connected = false;
    int individual = 0;
    QObject::connect(client, &WsStreamClient::connectionStateChanged, &receiver, [&](bool up) { connected = up; });
    QObject::connect(client, &WsStreamClient::tradeReceived, &receiver, [&] { ++individual; });
    // Posted before the thread runs; the call waits in the client's queue until that thread's
    // event loop takes it up.
    QMetaObject::invokeMethod(client, "subscribeSymbol", Qt::QueuedConnection, Q_ARG(QString, QStringLiteral("ES")));
    thread.start();

    ASSERT_TRUE(waitFor([&] { return connected; }));
    ASSERT_TRUE(waitFor([&] { return server_.frames.contains(subscribeFrame("trades:ES")); }));
    server_.push(tradeFrame("ES", R"("symbol":"ES","price":5000.25,"size":3,"side":"buy","timestamp":"2026-09-30T18:26:21.129Z")"));
    // The first print is waited for alone, which makes a batch of exactly one certain. The next
    // two may share a batch or not, so they are counted through the bus.
    ASSERT_TRUE(waitFor([&] { return !batches.isEmpty(); }));
    EXPECT_EQ(batches.size(), 1);
    EXPECT_EQ(batches.at(0).size(), 1);
    server_.push(tradeFrame("ES", R"("symbol":"ES","price":5000.5,"size":1,"side":"sell","timestamp":1790792781)"));
    server_.push(tradeFrame("ES", R"("symbol":"ES","price":5000.75,"size":1,"side":"buy","timestamp":"2026-09-30T18:26:21")"));
    ASSERT_TRUE(waitFor([&] { return bus.delivered() == 3; }));

    // Returns only after `stop` has run on the client's thread, so the socket is closed there
    // before the thread ends. Called from that same thread it would block for good.
    QMetaObject::invokeMethod(client, "stop", Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();

    QList<TradeTick> trades;
    for (const QList<TradeTick>& batch : std::as_const(batches))
        trades.append(batch);
    ASSERT_EQ(trades.size(), 3);
    EXPECT_EQ(trades[0].symbol, QStringLiteral("ES"));
    EXPECT_EQ(trades[0].price, 5000.25);
    EXPECT_EQ(trades[0].size, 3.0);
    EXPECT_TRUE(trades[0].isBuy);
    // The frame's own time in microseconds: 18:26:21.129 UTC is 1,790,792,781,129 ms, times 1000.
    EXPECT_EQ(trades[0].timeUs, 1790792781129000);
    EXPECT_FALSE(trades[1].isBuy);
    EXPECT_EQ(trades[1].timeUs, 0);  // numeric time
    EXPECT_EQ(trades[2].timeUs, 0);  // no zone
    // With a bus set, prints go out through it alone and the per-print signal stays silent.
    EXPECT_EQ(individual, 0);
}

}  // namespace
}  // namespace veltrane

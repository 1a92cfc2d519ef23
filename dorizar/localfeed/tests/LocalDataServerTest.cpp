#include "localfeed/LocalDataServer.h"

#include "LocalFeedTestSupport.h"

#include "ChildTestProcess.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QSignalSpy>

#include <unistd.h>

namespace veltrane {
namespace {

constexpr char kExtraFeedsChildVar[] = "VELTRANE_LOCALFEED_EXTRA_FEEDS_CHILD";

using LocalDataServerTest = testing_support::LocalFeedServerFixture;

// A socket of our own held open, to fill the server's connection slots.
struct HeldSocket {
    std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
    bool closed = false;
};

TEST_F(LocalDataServerTest, StartsOnItsPortLogsAndTellsWhoCanReadIt)
{
    QSignalSpy changed(&server, &LocalDataServer::statusChanged);
    EXPECT_EQ(server.statusText(), QStringLiteral("Off. Nothing is listening."));
    startServer();
    EXPECT_EQ(changed.count(), startAttempts) << "one change per start";
    EXPECT_EQ(server.port(), port);
    EXPECT_EQ(server.startedAtMs(), clockMs);
    EXPECT_TRUE(logged("LocalDataServer: read-only feed listening on 127.0.0.1:" + std::to_string(port)
                       + " (1 feeds)"));
    EXPECT_EQ(server.statusText(),
              QStringLiteral("Serving read-only JSON on http://127.0.0.1:%1 — 1 feeds, 0 requests answered. Anything "
                             "running as you on this machine can read it.")
                  .arg(port));

    get("/");
    EXPECT_EQ(server.served(), 1u);
    EXPECT_TRUE(server.statusText().contains(QStringLiteral("1 feeds, 1 requests answered")));

    // The same settings again change nothing and say nothing.
    server.applySettings();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(server.served(), 1u);

    server.stop();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(logged("LocalDataServer: stopped"));
    EXPECT_EQ(server.port(), 0);
    EXPECT_EQ(server.served(), 1u) << "stop keeps the counters until the next start";
}

TEST_F(LocalDataServerTest, PortsOutsideTheUserRangeAreRefusedInWords)
{
    struct Case {
        const char* name;
        int port;
    };
    const Case cases[] = {{"1023", 1023}, {"65536", 65536}, {"0", 0}, {"-1", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSettings settings;
        settings.setValue(QLatin1String(kLocalFeedEnabledKey), true);
        settings.setValue(QLatin1String(kLocalFeedPortKey), c.port);
        QSignalSpy changed(&server, &LocalDataServer::statusChanged);
        server.applySettings();
        EXPECT_FALSE(server.isListening());
        EXPECT_EQ(server.statusText(),
                  QStringLiteral("Port %1 isn't one I'll bind. Pick something between 1024 and 65535.").arg(c.port));
        EXPECT_EQ(changed.count(), 1);
    }
    for (int edge : {1024, 65535}) {
        QSettings().setValue(QLatin1String(kLocalFeedPortKey), edge);
        server.applySettings();
        EXPECT_FALSE(server.statusText().contains(QStringLiteral("isn't one I'll bind"))) << edge;
        server.stop();
    }

    // Disabling after a refusal clears the text and says so; disabling again says nothing.
    QSettings().setValue(QLatin1String(kLocalFeedPortKey), 1023);
    server.applySettings();
    QSettings().setValue(QLatin1String(kLocalFeedEnabledKey), false);
    QSignalSpy changed(&server, &LocalDataServer::statusChanged);
    server.applySettings();
    EXPECT_EQ(server.statusText(), QStringLiteral("Off. Nothing is listening."));
    EXPECT_EQ(changed.count(), 1);
    server.applySettings();
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(LocalDataServerTest, APortInUseIsToldAndLogged)
{
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    QSettings settings;
    settings.setValue(QLatin1String(kLocalFeedEnabledKey), true);
    settings.setValue(QLatin1String(kLocalFeedPortKey), int(squatter.serverPort()));
    server.applySettings();
    EXPECT_FALSE(server.isListening());
    EXPECT_EQ(server.port(), 0);
    const QString text = server.statusText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("I couldn't open 127.0.0.1:%1 — ").arg(squatter.serverPort())));
    EXPECT_TRUE(text.endsWith(QStringLiteral(". Something else is probably on that port; pick another one.")));
    EXPECT_TRUE(logged("LocalDataServer: listen failed on 127.0.0.1:" + std::to_string(squatter.serverPort())));
}

TEST_F(LocalDataServerTest, ANewPortAbortsOpenConnectionsAndStartsTheCountsAgain)
{
    startServer();
    get("/");
    HeldSocket held;
    QObject::connect(held.socket.get(), &QTcpSocket::disconnected, [&] { held.closed = true; });
    held.socket->connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(testing_support::spinUntil([&] { return server.openConnections() == 1; }));

    clockMs += 60'000;
    const quint16 next = testing_support::freeLoopbackPort();
    QSettings().setValue(QLatin1String(kLocalFeedPortKey), int(next));
    server.applySettings();
    EXPECT_EQ(server.port(), next);
    EXPECT_EQ(server.served(), 0u);
    EXPECT_EQ(server.refused(), 0u);
    EXPECT_EQ(server.startedAtMs(), clockMs);
    EXPECT_TRUE(testing_support::spinUntil([&] { return held.closed; }));
}

TEST_F(LocalDataServerTest, OnlyTheIpv4LoopbackListens)
{
    startServer();
    QTcpSocket six;
    bool failed = false;
    QObject::connect(&six, &QTcpSocket::errorOccurred, [&] { failed = true; });
    six.connectToHost(QHostAddress::LocalHostIPv6, port);
    EXPECT_TRUE(testing_support::spinUntil([&] { return failed; }));
    EXPECT_NE(six.state(), QAbstractSocket::ConnectedState);
}

TEST_F(LocalDataServerTest, ANinthConnectionIsDroppedAndTheIdleTimeOutFreesASlot)
{
    server.setIdleTimeoutForTest(300);
    startServer();
    std::vector<HeldSocket> held(LocalDataServer::kMaxConnections);
    for (HeldSocket& h : held) {
        QObject::connect(h.socket.get(), &QTcpSocket::disconnected, [&h] { h.closed = true; });
        h.socket->connectToHost(QHostAddress::LocalHost, port);
    }
    ASSERT_TRUE(testing_support::spinUntil([&] { return server.openConnections() == LocalDataServer::kMaxConnections; }));

    HeldSocket ninth;
    QObject::connect(ninth.socket.get(), &QTcpSocket::disconnected, [&] { ninth.closed = true; });
    ninth.socket->connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(testing_support::spinUntil([&] { return ninth.closed; }));
    EXPECT_EQ(server.refused(), 1u);
    EXPECT_TRUE(ninth.socket->readAll().isEmpty()) << "dropped without an answer";

    // Silent peers are aborted after the idle time-out, unanswered and uncounted.
    ASSERT_TRUE(testing_support::spinUntil([&] {
        for (const HeldSocket& h : held) {
            if (!h.closed)
                return false;
        }
        return true;
    }));
    EXPECT_EQ(server.refused(), 1u);
    ASSERT_TRUE(testing_support::spinUntil([&] { return server.openConnections() == 0; }));
    EXPECT_EQ(get("/").status, 200);
}

TEST_F(LocalDataServerTest, RequestHeadsAreAssembledEndedEitherWayAndLaterBytesIgnored)
{
    startServer();
    const QByteArray host = hostHeader();
    // Pieces, each restarting the idle timer, until the blank line.
    QTcpSocket socket;
    QByteArray raw;
    bool closed = false;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { raw += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] { closed = true; });
    socket.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(socket.waitForConnected(5000));
    for (const QByteArray& piece : {QByteArray("GET /hea"), QByteArray("lth HTTP/1.1\r\n"), host, QByteArray("\r\n")}) {
        socket.write(piece);
        socket.flush();
        testing_support::spinUntil([] { return false; }, 50);
    }
    ASSERT_TRUE(testing_support::spinUntil([&] { return closed; }));
    EXPECT_EQ(testing_support::parseHttpAnswer(raw).status, 200);

    const testing_support::HttpAnswer lf = exchange("GET /health HTTP/1.1\nHost: 127.0.0.1:" + QByteArray::number(port)
                                                    + "\n\nPOST / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(lf.status, 200) << "an LF LF head is handed on and what follows is not read";
    EXPECT_EQ(server.served(), 2u);
}

TEST_F(LocalDataServerTest, MoreThan8192BytesBeforeTheHeadIsHandedOnIsAbortedUnanswered)
{
    startServer();
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const QByteArray head = "GET / HTTP/1.1\r\n" + hostHeader() + "\r\n";
    const Case cases[] = {
        {"8193 bytes without a blank line", "GET /" + QByteArray(8188, 'a')},
        {"a short head delivered with 9000 bytes of body", head + QByteArray(9000, 'b')},
    };
    uint64_t refused = server.refused();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing_support::HttpAnswer answer = exchange(c.bytes);
        EXPECT_TRUE(answer.raw.isEmpty()) << answer.raw.left(80).toStdString();
        EXPECT_EQ(server.refused(), ++refused);
    }
    EXPECT_EQ(server.served(), 0u);
}

TEST_F(LocalDataServerTest, APeerOfAnotherUserIsRefusedUnanswered)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs to start curl as another user";
    startServer();
    QProcess process;
    process.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                              QStringLiteral("--clear-groups"), QStringLiteral("curl"),
                                              QStringLiteral("-s"), QStringLiteral("-i"), url("/health")});
    ASSERT_TRUE(testing_support::spinUntil([&] { return process.state() == QProcess::NotRunning; }, 20000));
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    EXPECT_EQ(server.refused(), 1u);
    EXPECT_EQ(server.served(), 0u);
    EXPECT_TRUE(logged("of another user (uid 65534) — dropping"));
    EXPECT_EQ(curl({url("/health")}).status, 200) << "our own user is still answered";
}

TEST(LocalFeedPeerTable, TheOwnerOfALocalEndIsReadFromTheKernelTable)
{
    const QByteArray v4 =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:B2D1 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1039 1\n"
        "   1: 0100007F:C350 0100007F:B2D1 01 00000000:00000000 00:00000000 00000000  1000        0 2211 1\n"
        "   2: 0500000A:C350 0100007F:B2D1 01 00000000:00000000 00:00000000 00000000    33        0 2212 1\n";
    const QByteArray v6 =
        "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
        "tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0000000000000000FFFF00000100007F:D431 0000000000000000FFFF00000100007F:B2D1 01 00000000:00000000 "
        "00:00000000 00000000  1001        0 77 1\n";
    struct Case {
        const char* name;
        QByteArray table;
        QHostAddress address;
        quint16 port;
        bool found;
        uint uid;
    };
    const Case cases[] = {
        {"loopback peer", v4, QHostAddress(QStringLiteral("127.0.0.1")), 0xC350, true, 1000},
        {"listener row", v4, QHostAddress(QStringLiteral("127.0.0.1")), 0xB2D1, true, 0},
        {"same port, other address", v4, QHostAddress(QStringLiteral("10.0.0.6")), 0xC350, false, 0},
        {"no such port", v4, QHostAddress(QStringLiteral("127.0.0.1")), 1, false, 0},
        {"v4-mapped row of tcp6", v6, QHostAddress(QStringLiteral("127.0.0.1")), 0xD431, true, 1001},
        {"empty table", QByteArray(), QHostAddress(QStringLiteral("127.0.0.1")), 0xC350, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint uid = 12345;
        EXPECT_EQ(tcpTableOwnerUid(c.table, c.address, c.port, &uid), c.found);
        if (c.found) {
            EXPECT_EQ(uid, c.uid);
        }
    }
}

// Feeds registered here stay for the process, so these run in a child of their own.
using LocalDataServerExtraFeedsChild = testing_support::LocalFeedServerFixture;

TEST_F(LocalDataServerExtraFeedsChild, RegistryRulesAndCountsFollowTheRegistry)
{
    if (!qEnvironmentVariableIsSet(kExtraFeedsChildVar))
        GTEST_SKIP() << "runs only as the child of LocalDataServerExtraFeeds";
    EXPECT_EQ(server.feedNames(), QStringList{QStringLiteral("quotes")});
    startServer();

    server.registerFeed(QString(), [] { return LocalFeedResult{}; }, 10);
    server.registerFeed(QStringLiteral("nothing"), {}, 10);
    EXPECT_EQ(server.feedNames(), QStringList{QStringLiteral("quotes")}) << "empty name or provider";

    server.registerFeed(QStringLiteral("fills"), [] { return LocalFeedResult{}; }, -5);
    ASSERT_NE(server.feed(QStringLiteral("fills")), nullptr);
    EXPECT_EQ(server.feed(QStringLiteral("fills"))->staleAfterMs, 0);
    server.registerFeed(QStringLiteral("Zeta"), [] { return LocalFeedResult{}; }, 0);
    EXPECT_EQ(server.feedNames(),
              (QStringList{QStringLiteral("Zeta"), QStringLiteral("fills"), QStringLiteral("quotes")}))
        << "sorted by code unit: capitals first";
    EXPECT_TRUE(server.statusText().contains(QStringLiteral(" — 3 feeds, 0 requests answered.")))
        << "feeds registered after the start count";

    const testing_support::HttpAnswer missing = get("/nope");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, QByteArray(R"({"error":"There is no feed called \"nope\".","feeds":["Zeta","fills","quotes"]})"));

    const QJsonArray listed = get("/").json().value(QStringLiteral("feeds")).toArray();
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed.at(1).toObject(),
              (QJsonObject{{QStringLiteral("name"), QStringLiteral("fills")}, {QStringLiteral("path"), QStringLiteral("/fills")}}))
        << "no staleness threshold, no staleAfterMs";
    EXPECT_EQ(listed.at(2).toObject().value(QStringLiteral("staleAfterMs")).toInt(), 15000);

    server.registerFeed(
        QStringLiteral("quotes"),
        [] {
            LocalFeedResult replaced;
            replaced.reason = QStringLiteral("replaced");
            return replaced;
        },
        7);
    EXPECT_EQ(server.feed(QStringLiteral("quotes"))->staleAfterMs, 7);
    const testing_support::HttpAnswer quotes = get("/quotes");
    EXPECT_EQ(quotes.status, 503);
    EXPECT_EQ(quotes.json().value(QStringLiteral("reason")).toString(), QStringLiteral("replaced"));
}

TEST(LocalDataServerExtraFeeds, RegistryRulesAndCountsFollowTheRegistry)
{
    testing_support::localFeedTestApp();
    testing_support::expectPassesInChild("LocalDataServerExtraFeedsChild.RegistryRulesAndCountsFollowTheRegistry",
                                         {{QString::fromLatin1(kExtraFeedsChildVar), QStringLiteral("1")}});
}

} // namespace
} // namespace veltrane

/*
 * Drives a LocalDataServer over loopback connections and checks what its clients, status text, log
 * and counters show. The fixture tests write settings, start or re-apply the server, then spin the
 * event loop until a condition holds, since socket signals arrive only while events run. Who may
 * connect is tested from three sides: curl under another uid, hand-written kernel socket tables
 * passed to tcpTableOwnerUid, and a client whose local end is shared with decoy sockets. The
 * registry test lasts beyond its fixture in effect, so a parent test starts it in a child process
 * and marks that child with an environment variable.
 */
#include "localfeed/LocalDataServer.h"

#include "LocalFeedTestSupport.h"

#include "ChildTestProcess.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QSignalSpy>

#include <QTcpServer>

#include <sys/fsuid.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace veltrane {
namespace {

// The parent test sets this for the child process; the child test skips itself when it is absent,
// so an ordinary run of the whole suite does not register extra feeds in the shared process.
constexpr char kExtraFeedsChildVar[] = "VELTRANE_LOCALFEED_EXTRA_FEEDS_CHILD";

using LocalDataServerTest = testing_support::LocalFeedServerFixture;

// A socket of our own held open, to fill the server's connection slots.
struct HeldSocket {
    std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
    // Set by a lambda connected to the socket's disconnected signal. The lambda refers to this
    // object, so a HeldSocket must stay at the same address once connected.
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
    // The counter and the status text have to agree: one answered request makes served() 1 and
    // changes the text to "1 requests answered".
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
    // The nearest values outside 1024 to 65535, plus 0 and a negative. They are stored as int so
    // that the range check sees them whole: cut to 16 bits, 65536 would turn into 0 and -1 into
    // 65535, a port inside the range.
    const Case cases[] = {{"1023", 1023}, {"65536", 65536}, {"0", 0}, {"-1", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings settings;
        settings.setValue(QLatin1String(kLocalFeedEnabledKey), true);
        settings.setValue(QLatin1String(kLocalFeedPortKey), c.port);
        // A new spy for each case, so the expected count of 1 belongs to this refusal alone. Going
        // from one refused port to the next is still a change, because the text names the port.
        QSignalSpy changed(&server, &LocalDataServer::statusChanged);
        server.applySettings();
        EXPECT_FALSE(server.isListening());
        EXPECT_EQ(server.statusText(),
                  QStringLiteral("Port %1 isn't one I'll bind. Pick something between 1024 and 65535.").arg(c.port));
        EXPECT_EQ(changed.count(), 1);
    }
    // Both ends of the range are accepted. Only the refusal text is ruled out, not a successful
    // listen asserted, because another program may hold either port. The enabled setting is still
    // true from the loop above.
    for (int edge : {1024, 65535}) {
        testing_support::TestSettings().setValue(QLatin1String(kLocalFeedPortKey), edge);
        server.applySettings();
        EXPECT_FALSE(server.statusText().contains(QStringLiteral("isn't one I'll bind"))) << edge;
        server.stop();
    }

    // Disabling after a refusal clears the text and says so; disabling again says nothing.
    testing_support::TestSettings().setValue(QLatin1String(kLocalFeedPortKey), 1023);
    server.applySettings();
    testing_support::TestSettings().setValue(QLatin1String(kLocalFeedEnabledKey), false);
    // Created after the refusal has been applied, so it counts only what disabling does.
    QSignalSpy changed(&server, &LocalDataServer::statusChanged);
    server.applySettings();
    EXPECT_EQ(server.statusText(), QStringLiteral("Off. Nothing is listening."));
    EXPECT_EQ(changed.count(), 1);
    server.applySettings();
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(LocalDataServerTest, APortInUseIsToldAndLogged)
{
    // Port 0 lets the system choose a free port, and the listener stays open until the test ends,
    // so the server's own attempt on that port must fail.
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    testing_support::TestSettings settings;
    settings.setValue(QLatin1String(kLocalFeedEnabledKey), true);
    settings.setValue(QLatin1String(kLocalFeedPortKey), int(squatter.serverPort()));
    server.applySettings();
    EXPECT_FALSE(server.isListening());
    EXPECT_EQ(server.port(), 0);
    const QString text = server.statusText();
    // Only the start and the end of the message are compared; the reason between them is left
    // open, so its wording may differ from system to system.
    EXPECT_TRUE(text.startsWith(QStringLiteral("I couldn't open 127.0.0.1:%1 — ").arg(squatter.serverPort())));
    EXPECT_TRUE(text.endsWith(QStringLiteral(". Something else is probably on that port; pick another one.")));
    EXPECT_TRUE(logged("LocalDataServer: listen failed on 127.0.0.1:" + std::to_string(squatter.serverPort())));
}

TEST_F(LocalDataServerTest, ANewPortAbortsOpenConnectionsAndStartsTheCountsAgain)
{
    startServer();
    get("/");
    // This connection never sends a request. It is there to be open when the port changes.
    HeldSocket held;
    QObject::connect(held.socket.get(), &QTcpSocket::disconnected, [&] { held.closed = true; });
    held.socket->connectToHost(QHostAddress::LocalHost, port);
    // A connect can succeed on the client's side before the server has taken the connection.
    // Without this wait the port could change while the server had nothing to abort.
    ASSERT_TRUE(testing_support::spinUntil([&] { return server.openConnections() == 1; }));

    // Moves the test clock on by a minute, so startedAtMs() can match below only if the restart
    // took a new time instead of keeping the first one.
    clockMs += 60'000;
    const quint16 next = testing_support::freeLoopbackPort();
    testing_support::TestSettings().setValue(QLatin1String(kLocalFeedPortKey), int(next));
    server.applySettings();
    EXPECT_EQ(server.port(), next);
    // The earlier get("/") was counted, so 0 here shows that a restart clears the count, whereas
    // stop() alone keeps it.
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
    // A refused connection and a machine without IPv6 both end in this signal, so the test does
    // not depend on IPv6 being set up.
    QObject::connect(&six, &QTcpSocket::errorOccurred, [&] { failed = true; });
    six.connectToHost(QHostAddress::LocalHostIPv6, port);
    EXPECT_TRUE(testing_support::spinUntil([&] { return failed; }));
    EXPECT_NE(six.state(), QAbstractSocket::ConnectedState);
}

TEST_F(LocalDataServerTest, ANinthConnectionIsDroppedAndTheIdleTimeOutFreesASlot)
{
    // Short enough to wait out in a test, yet it also limits how long the held connections below
    // keep their slots.
    server.setIdleTimeoutForTest(300);
    startServer();
    // Sized once and never grown. The lambdas below keep references to the elements, which a
    // reallocation would leave dangling.
    std::vector<HeldSocket> held(LocalDataServer::kMaxConnections);
    for (HeldSocket& h : held) {
        QObject::connect(h.socket.get(), &QTcpSocket::disconnected, [&h] { h.closed = true; });
        h.socket->connectToHost(QHostAddress::LocalHost, port);
    }
    // All slots must be taken on the server's side before the extra socket connects; otherwise
    // that one could be given a slot.
    ASSERT_TRUE(testing_support::spinUntil([&] { return server.openConnections() == LocalDataServer::kMaxConnections; }));

    HeldSocket ninth;
    QObject::connect(ninth.socket.get(), &QTcpSocket::disconnected, [&] { ninth.closed = true; });
    ninth.socket->connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(testing_support::spinUntil([&] { return ninth.closed; }));
    // This count tells the two ways of being closed apart: a connection over the limit is counted
    // as refused, one that idles out is not. That is why it is still 1 after the held sockets have
    // gone.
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
    // The clients can see the close before the server has released its slots, so the server's own
    // count is waited for before the next request.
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
    // The cuts fall inside the path, after the request line and before the blank line, so no
    // single piece is a complete request. The last piece completes the head: the Host line's own
    // line end followed by "\r\n".
    for (const QByteArray& piece : {QByteArray("GET /hea"), QByteArray("lth HTTP/1.1\r\n"), host, QByteArray("\r\n")}) {
        socket.write(piece);
        socket.flush();
        // The condition is never true, so this simply runs events for 50 ms. It gives the server
        // time to read each piece separately instead of finding them joined in one read.
        testing_support::spinUntil([] { return false; }, 50);
    }
    ASSERT_TRUE(testing_support::spinUntil([&] { return closed; }));
    EXPECT_EQ(testing_support::parseHttpAnswer(raw).status, 200);

    // The head ends at the first "\n\n". The POST after it is there to be ignored: served() is 2
    // below, one for the request in pieces and one for this GET.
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
    // "GET /" is 5 bytes, and 5 + 8188 = 8193, one more than the limit. In the second case the
    // head is complete and short, but the bytes that arrive with it count too, so a valid request
    // is still dropped.
    const Case cases[] = {
        {"8193 bytes without a blank line", "GET /" + QByteArray(8188, 'a')},
        {"a short head delivered with 9000 bytes of body", head + QByteArray(9000, 'b')},
    };
    // Taken as a baseline and raised by one per case, so a connection that was counted twice or
    // not at all fails in the case where it happened.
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
    // Only root can switch curl to another uid, so the test is skipped for ordinary users.
    if (::getuid() != 0)
        GTEST_SKIP() << "needs to start curl as another user";
    startServer();
    QProcess process;
    process.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                              QStringLiteral("--clear-groups"), QStringLiteral("curl"),
                                              QStringLiteral("-s"), QStringLiteral("-i"), url("/health")});
    // Events have to keep running while curl waits, or the server could not handle its connection.
    // A process that failed to start is also NotRunning with empty output; the refused count of 1
    // below is what shows that curl really connected.
    ASSERT_TRUE(testing_support::spinUntil([&] { return process.state() == QProcess::NotRunning; }, 20000));
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    EXPECT_EQ(server.refused(), 1u);
    EXPECT_EQ(server.served(), 0u);
    EXPECT_TRUE(logged("of another user (uid 65534) — dropping"));
    EXPECT_EQ(curl({url("/health")}).status, 200) << "our own user is still answered";
}

TEST(LocalFeedPeerTable, OnlyThePeersLiveConnectionToTheServerNamesItsOwner)
{
    // The server listens at 127.0.0.1:B2D1; the peer at 127.0.0.1:C350 has other sockets on the
    // same end: one timed-waiting (the kernel gives such rows uid 0) and one open to another server.
    const QByteArray v4 =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:B2D1 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1039 1\n"
        "   1: 0100007F:C350 0100007F:1F90 06 00000000:00000000 03:00000F9B 00000000     0        0 0 3\n"
        "   2: 0100007F:C350 0100007F:0050 01 00000000:00000000 00:00000000 00000000    33        0 2210 1\n"
        "   3: 0100007F:C350 0100007F:B2D1 01 00000000:00000000 00:00000000 00000000  1000        0 2211 1\n"
        "   4: 0100007F:B2D1 0100007F:C350 01 00000000:00000000 00:00000000 00000000  1000        0 2213 1\n"
        "   5: 0500000A:C350 0100007F:B2D1 01 00000000:00000000 00:00000000 00000000    33        0 2212 1\n"
        "   6: 0100007F:C352 0100007F:B2D1 08 00000000:00000000 00:00000000 00000000  1002        0 2214 1\n";
    // In the IPv6 table an address is four 32-bit words, each byte-reversed, so this one reads
    // ::ffff:127.0.0.1. An IPv4 client shows up like this when its socket is an IPv6 one, and must
    // be found by either spelling of its address.
    const QByteArray v6 =
        "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
        "tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0000000000000000FFFF00000100007F:D431 0000000000000000FFFF00000100007F:B2D1 01 00000000:00000000 "
        "00:00000000 00000000  1001        0 77 1\n";
    const QHostAddress loopback(QStringLiteral("127.0.0.1"));
    struct Case {
        const char* name;
        QByteArray table;
        QHostAddress peer;
        quint16 peerPort;
        quint16 serverPort;
        bool found;
        uint uid;
    };
    // For the first case, rows 1 and 2 have the right local end but are in timed wait or lead to
    // port 0050; row 3 matches at both ends and is established, giving uid 1000. Stopping at the
    // first row with the peer's local end would have given uid 0. Row 4 is the same connection
    // seen from the server's end.
    const Case cases[] = {
        {"the live row, past a timed-wait row and another connection of the same end", v4, loopback, 0xC350,
         0xB2D1, true, 1000},
        {"the row of the server asked for", v4, loopback, 0xC350, 0x0050, true, 33},
        {"a timed-wait row alone is no connection", v4, loopback, 0xC350, 0x1F90, false, 0},
        {"a closing socket is no connection", v4, loopback, 0xC352, 0xB2D1, false, 0},
        {"the listening row is no peer", v4, loopback, 0xB2D1, 0, false, 0},
        {"same port, other address", v4, QHostAddress(QStringLiteral("10.0.0.6")), 0xC350, 0xB2D1, false, 0},
        {"no such port", v4, loopback, 1, 0xB2D1, false, 0},
        {"v4-mapped row of tcp6", v6, loopback, 0xD431, 0xB2D1, true, 1001},
        {"v4-mapped peer address", v6, QHostAddress(QStringLiteral("::ffff:127.0.0.1")), 0xD431, 0xB2D1, true, 1001},
        {"empty table", QByteArray(), loopback, 0xC350, 0xB2D1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QHostAddress server = c.serverPort ? loopback : QHostAddress(QStringLiteral("0.0.0.0"));
        // A uid that stands in neither table, so a lookup that reports success without writing the
        // result is noticed.
        uint uid = 12345;
        EXPECT_EQ(tcpTableOwnerUid(c.table, c.peer, c.peerPort, server, c.serverPort, &uid), c.found);
        if (c.found) {
            EXPECT_EQ(uid, c.uid);
        }
    }
}

// Sockets on one local end of 127.0.0.1 that are not its connection to the server: open ones
// owned by another user where the test may make them (as root), else timed-waiting ones,
// which the kernel lists as uid 0. Each goes to a listener of its own.
class DecoyRows {
public:
    explicit DecoyRows(int count)
    {
        // Sockets that share a local end must differ in their remote end, because TCP tells
        // connections apart by the pair. Hence one listener per decoy.
        for (int i = 0; i < count; ++i) {
            auto listener = std::make_unique<QTcpServer>();
            EXPECT_TRUE(listener->listen(QHostAddress::LocalHost));
            listeners_.push_back(std::move(listener));
        }
    }

    // Fills the end `port` (0: a fresh one) and returns it.
    quint16 fill(quint16 port)
    {
        // Lets go of the previous end's client sockets before a new end is filled. The accepted
        // ends stay in accepted_ until the whole object goes.
        sockets_.clear();
        for (const auto& listener : listeners_) {
            auto socket = std::make_unique<QTcpSocket>();
            // Linux records a socket's owner from the filesystem uid at the time it is created,
            // and QTcpSocket creates its descriptor in bind(). Only that call is wrapped, and the
            // uid is put back at once so that later work runs as root again.
            if (asRoot())
                ::setfsuid(kOtherUid);
            const bool bound = socket->bind(QHostAddress::LocalHost, port, kShared);
            if (asRoot())
                ::setfsuid(0);
            EXPECT_TRUE(bound) << socket->errorString().toStdString();
            // With port 0 the first bind picks a free port, and this carries it over to the
            // remaining sockets, so the whole round lands on one local end. The caller gets the
            // same number back.
            port = socket->localPort();
            socket->connectToHost(QHostAddress::LocalHost, listener->serverPort());
            EXPECT_TRUE(testing_support::spinUntil([&] { return listener->hasPendingConnections(); }));
            std::unique_ptr<QTcpSocket> accepted(listener->nextPendingConnection());
            if (!asRoot()) {
                // We close first, so the wait is on our side.
                socket->disconnectFromHost();
                // The other side must see our close before it closes as well. If it closed first,
                // the timed-wait row would have its local end, not the one being filled.
                EXPECT_TRUE(testing_support::spinUntil([&] { return accepted->state() != QAbstractSocket::ConnectedState; }));
                accepted->close();
                EXPECT_TRUE(testing_support::spinUntil([&] { return socket->state() == QAbstractSocket::UnconnectedState; }));
            }
            // As root the connections must stay open to be listed as established, so both ends are
            // kept. Otherwise both are closed by now, and the kernel keeps the timed-wait row
            // without them.
            accepted_.push_back(std::move(accepted));
            sockets_.push_back(std::move(socket));
        }
        return port;
    }

    static bool asRoot() { return ::geteuid() == 0; }
    // Each socket on the shared end needs these flags, the test's own client included; without
    // them a second bind to the same address and port fails.
    static constexpr QAbstractSocket::BindMode kShared = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;

private:
    static constexpr uid_t kOtherUid = 65534;
    // Declared first and so destroyed last. A socket from nextPendingConnection() is a child of
    // its QTcpServer; if the listeners went first they would delete the accepted sockets, and
    // accepted_ would delete them again.
    std::vector<std::unique_ptr<QTcpServer>> listeners_;
    std::vector<std::unique_ptr<QTcpSocket>> sockets_;
    std::vector<std::unique_ptr<QTcpSocket>> accepted_;
};

// True when /proc/net/tcp lists a socket on 127.0.0.1:`port` before its live row to `serverPort`.
bool decoyListedFirst(quint16 port, quint16 serverPort)
{
    QFile file(QStringLiteral("/proc/net/tcp"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Builds the end as the kernel prints it, four upper-case hex digits: 50000 becomes "C350" and
    // 80 becomes "0050". Without the padding a low port would never match.
    const QByteArray local = "0100007F:" + QByteArray::number(port, 16).rightJustified(4, '0').toUpper();
    const QByteArray server = "0100007F:" + QByteArray::number(serverPort, 16).rightJustified(4, '0').toUpper();
    for (const QByteArray& line : file.readAll().split('\n')) {
        // simplified() removes the leading blanks and joins runs of spaces, so field 1 is the
        // local end and field 2 the remote end. The heading line drops out because its field 1 is
        // a word, not an address.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 4 || fields.at(1) != local)
            continue;
        // The first row with this local end decides: if it leads to the server, no decoy came
        // before it.
        return fields.at(2) != server;
    }
    return false;
}

TEST_F(LocalDataServerTest, OurOwnClientIsServedWhateverElseSharesItsLocalEnd)
{
    startServer();
    DecoyRows decoys(6);
    // The kernel lists sockets in hash order: try fresh ends until a decoy is listed first.
    bool decoyFirstSeen = false;
    for (int attempt = 0; attempt < 10 && !decoyFirstSeen; ++attempt) {
        SCOPED_TRACE(attempt);
        const quint16 end = decoys.fill(0);
        QTcpSocket client;
        // Binding to the decoys' end gives the kernel table several rows with the client's address
        // and port, and only one of them leads to the server.
        ASSERT_TRUE(client.bind(QHostAddress::LocalHost, end, DecoyRows::kShared)) << client.errorString().toStdString();
        QByteArray raw;
        bool closed = false;
        // The order is checked as soon as the client is connected, while its row is still live.
        // After the answer the connection closes and its row changes state or disappears.
        QObject::connect(&client, &QTcpSocket::connected, [&] {
            client.write("GET /health HTTP/1.1\r\n" + hostHeader() + "\r\n");
            decoyFirstSeen = decoyFirstSeen || decoyListedFirst(end, port);
        });
        QObject::connect(&client, &QTcpSocket::readyRead, [&] { raw += client.readAll(); });
        QObject::connect(&client, &QTcpSocket::disconnected, [&] { closed = true; });
        // A failed connect gives no disconnected signal, so errors end the wait too; the status
        // check then reports the failure instead of the wait running out.
        QObject::connect(&client, &QTcpSocket::errorOccurred, [&] { closed = true; });
        client.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(testing_support::spinUntil([&] { return closed; }));
        EXPECT_EQ(testing_support::parseHttpAnswer(raw).status, 200) << raw.left(80).toStdString();
    }
    // If the client's own row always came first, a lookup that just took the first row would pass
    // as well. The test proves something only when a decoy was listed ahead at least once.
    ASSERT_TRUE(decoyFirstSeen) << "no attempt had another socket of the end listed first";
    EXPECT_EQ(server.refused(), 0u);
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

    // A negative threshold is stored as 0, which means none: the listing below then leaves
    // staleAfterMs out for this feed.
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
    // Compared byte for byte, which fixes the key order, the escaped quotes around the name and
    // the sorted list of feeds.
    EXPECT_EQ(missing.body, QByteArray(R"({"error":"There is no feed called \"nope\".","feeds":["Zeta","fills","quotes"]})"));

    const QJsonArray listed = get("/").json().value(QStringLiteral("feeds")).toArray();
    ASSERT_EQ(listed.size(), 3);
    // Comparing the whole object also catches an extra key, which looking up single values would
    // miss.
    EXPECT_EQ(listed.at(1).toObject(),
              (QJsonObject{{QStringLiteral("name"), QStringLiteral("fills")}, {QStringLiteral("path"), QStringLiteral("/fills")}}))
        << "no staleness threshold, no staleAfterMs";
    EXPECT_EQ(listed.at(2).toObject().value(QStringLiteral("staleAfterMs")).toInt(), 15000);

    // Registering a name again replaces both provider and threshold, even while the server runs.
    // The new result carries nothing but a reason, which is answered with 503 and that reason.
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
    // The child test is picked by this string, so it has to be changed along with the alias or the
    // test name above; the compiler does not tie them together.
    testing_support::expectPassesInChild("LocalDataServerExtraFeedsChild.RegistryRulesAndCountsFollowTheRegistry",
                                         {{QString::fromLatin1(kExtraFeedsChildVar), QStringLiteral("1")}});
}

} // namespace
} // namespace veltrane

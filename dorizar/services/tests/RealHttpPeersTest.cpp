// The manager against real peers on loopback: nginx, plain and over TLS, and tinyproxy
// between the terminal and a server, with and without its own sign-in.

#include "services/CappedNetworkAccessManager.h"
#include "services/ReplyBodyCap.h"

#include "AuthTestSupport.h"
#include "CraftedReplyServer.h"
#include "LogTestSupport.h"
#include "TestCa.h"
#include "ThreadedBodyServer.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace veltrane {
namespace {

// Runs the event loop until the reply finishes or `ms` pass. A failed reply is finished too, so
// true says nothing of success: callers check the error or the body themselves.
bool peerReplyEnds(QNetworkReply* reply, int ms = 15000)
{
    return QTest::qWaitFor([reply] { return reply->isFinished(); }, ms);
}

// Listening without naming a port lets the system pick one. The probe lets go of it on return, so
// another process may take it before the caller does; the peers below therefore try again with a
// new port.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Whether something listens on `port` within `ms`, while `alive` holds.
bool listens(quint16 port, const std::function<bool()>& alive = [] { return true; }, int ms = 10000)
{
    // The wait's own result is dropped because it also ends early when `alive` turns false, which
    // is no sign of a listener. The fresh connection after it gives the answer.
    static_cast<void>(QTest::qWaitFor(
        [&] {
            if (!alive())
                return true;
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            return socket.waitForConnected(200);
        },
        ms));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

// An ASSERT leaves only the function it stands in, so after a failed open the test is marked
// failed but the caller goes on. The file is closed as `file` goes out of scope, so a program
// started next reads the whole text.
void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// A peer program run for one test from a configuration it is given, ended with it.
class PeerProcess {
public:
    // Blocks until the program runs and accepts connections on `port`, and records whether both
    // came true. A program that exits at once, say because its port is taken, ends the wait early
    // through the state check instead of using up the ten seconds.
    PeerProcess(const QString& program, const QStringList& arguments, quint16 port) : port_(port)
    {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(program, arguments);
        started_ = process_.waitForStarted(10000)
                   && listens(port_, [this] { return process_.state() == QProcess::Running; });
    }
    // Asks the program to end, gives it five seconds, then kills it and waits again, so that it is
    // gone before its owner removes the folder it works in.
    ~PeerProcess()
    {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    bool started() const { return started_; }
    // Reading takes the text out of the process's buffer, hence the cast: a second call returns
    // only what was written since the first. Error output is included, as the channels are merged.
    QByteArray output() const { return const_cast<QProcess&>(process_).readAll(); }

private:
    QProcess process_;
    const quint16 port_;
    bool started_ = false;
};

// nginx serving a folder over plain HTTP and TLS (the test CA's certificate for 127.0.0.1),
// compressing what a client asks compressed and taking PUTs under "/dav/".
class Nginx {
public:
    // A port another test took between its probe and the start is given up for fresh ones.
    Nginx()
    {
        for (int attempt = 0; attempt < 3 && !started(); ++attempt)
            start();
    }
    bool started() const { return process_ && process_->started(); }
    // Why it did not start, in its own words.
    QByteArray errors() const
    {
        QFile log(folder_.path() + QStringLiteral("/error.log"));
        // The program's own output is added to the log, so a start that failed before the log
        // could be opened still gives its reason. Without a process this part is empty.
        const QByteArray output = process_ ? process_->output() : QByteArray();
        return log.open(QIODevice::ReadOnly) ? log.readAll() + output : output;
    }
    QString root() const { return folder_.path() + QStringLiteral("/www"); }
    QUrl url(bool tls, const char* path) const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                        .arg(tls ? QStringLiteral("https") : QStringLiteral("http"), QString::number(tls ? tls_ : plain_),
                             QLatin1String(path)));
    }
    // What a client trusts nginx's certificate with.
    static QSslConfiguration clientTls()
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // This replaces the list of authorities rather than adding to it, so a client with this
        // configuration accepts the test CA's certificates and none of the system's.
        tls.setCaCertificates(QSslCertificate::fromPath(QString::fromStdString(testing::sharedTestCa().caCert)));
        return tls;
    }

private:
    // One attempt: new ports, a configuration naming them, then the program. The folder stays the
    // same between attempts, so the configuration is overwritten.
    void start()
    {
        plain_ = freePort();
        tls_ = freePort();
        const auto& ca = testing::sharedTestCa();
        const QString dir = folder_.path();
        QDir(dir).mkpath(QStringLiteral("www/dav"));
        // Quoted: the temporary folder's name may hold a space.
        const auto at = [&](const char* name) { return '"' + (dir + QLatin1Char('/') + QLatin1String(name)).toUtf8() + '"'; };
        const auto quoted = [](const std::string& path) { return '"' + QByteArray::fromStdString(path) + '"'; };
        // Without daemon and master process nginx stays the one process QProcess started, so
        // ending that ends the server. The temporary paths lie in the test's folder because the
        // built-in ones may not be writable for this user. The gzip lines let even a small file of
        // the default type be compressed, "/connection" answers with the serial number nginx gave
        // the connection, and the 16m limit lets through bodies above the 1m default.
        writeText(dir + QStringLiteral("/nginx.conf"),
                  "daemon off;\nmaster_process off;\nworker_processes 1;\nerror_log " + at("error.log") + " warn;\npid " +
                      at("nginx.pid") + ";\nevents { worker_connections 64; }\nhttp {\n  access_log off;\n"
                      "  client_body_temp_path " + at("body") + ";\n  proxy_temp_path " + at("proxy") +
                      ";\n  fastcgi_temp_path " + at("fcgi") + ";\n  uwsgi_temp_path " + at("uwsgi") +
                      ";\n  scgi_temp_path " + at("scgi") + ";\n  default_type application/octet-stream;\n"
                      "  gzip on;\n  gzip_min_length 1;\n  gzip_types application/octet-stream;\n  server {\n"
                      "    listen 127.0.0.1:" + QByteArray::number(plain_) + ";\n    listen 127.0.0.1:" +
                      QByteArray::number(tls_) + " ssl;\n    ssl_certificate " + quoted(ca.serverCert) +
                      ";\n    ssl_certificate_key " + quoted(ca.serverKey) + ";\n    root " + at("www") +
                      ";\n    location /connection { return 200 \"$connection\"; }\n"
                      "    location /dav/ { dav_methods PUT; create_full_put_path on; client_max_body_size 16m; }\n"
                      "  }\n}\n");
        process_ = std::make_unique<PeerProcess>(QStringLiteral("/usr/sbin/nginx"),
                                                 QStringList{QStringLiteral("-c"), dir + QStringLiteral("/nginx.conf")}, plain_);
        // PeerProcess waits for one port, the plain one, so the TLS port gets a wait of its own
        // here.
        if (process_->started())
            listens(tls_);
    }

    // Declared before process_ and so destroyed after it: nginx has ended by the time its folder
    // is removed.
    QTemporaryDir folder_;
    quint16 plain_ = 0;
    quint16 tls_ = 0;
    std::unique_ptr<PeerProcess> process_;
};

// Text a server compresses well, and that a byte out of place spoils.
QByteArray quoteLines(int count)
{
    QByteArray lines;
    for (int i = 0; i < count; ++i)
        lines += "ESH7," + QByteArray::number(5012.25 + i * 0.25, 'f', 2) + "," + QByteArray::number(i % 97) + "\n";
    return lines;
}

QNetworkRequest peerRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    if (url.scheme() == QLatin1String("https"))
        request.setSslConfiguration(Nginx::clientTls());
    return request;
}

// What nginx serves, plain or over TLS, as sent or compressed on the caller's asking, is
// read byte for byte, over one kept-alive connection.
TEST(RealHttpPeers, NginxServesAFileWholeEitherWayOverOneKeptConnection)
{
    auth_test::coreApp();
    Nginx nginx;
    ASSERT_TRUE(nginx.started()) << "nginx did not start: " << nginx.errors().toStdString();
    // At about 16 bytes a line this is some 320 KB, well under the 4 MiB cap set on the reply
    // below.
    const QByteArray file = quoteLines(20000);
    writeText(nginx.root() + QStringLiteral("/quotes.csv"), file);
    const struct {
        const char* name;
        bool tls;
        QByteArray acceptEncoding;
    } cases[] = {
        {"plain, as sent", false, {}},
        {"plain, compressed", false, "gzip"},
        {"TLS, as sent", true, {}},
        {"TLS, compressed", true, "gzip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A manager for each case, so that no connection kept by an earlier case is reused and the
        // number compared belongs to this one.
        CappedNetworkAccessManager network;
        QByteArray connection;
        for (int ask = 0; ask < 3; ++ask) {
            QNetworkRequest request = peerRequest(nginx.url(c.tls, "/quotes.csv"));
            // Qt leaves a body compressed when the request sets this header itself, yet the body
            // compared below must still be the plain file.
            if (!c.acceptEncoding.isEmpty())
                request.setRawHeader("Accept-Encoding", c.acceptEncoding);
            std::unique_ptr<QNetworkReply> reply(network.get(request));
            capReplyBody(reply.get(), 4 * kMiB);
            ASSERT_TRUE(peerReplyEnds(reply.get()));
            QString error;
            EXPECT_EQ(cappedReplyBody(reply.get(), &error), file) << error.toStdString();

            // Asks nginx which connection it is being served on. The first round only records the
            // number; the second and third fail if it has changed, which would mean a kept
            // connection was not used again.
            std::unique_ptr<QNetworkReply> which(network.get(peerRequest(nginx.url(c.tls, "/connection"))));
            ASSERT_TRUE(peerReplyEnds(which.get()));
            const QByteArray number = cappedReplyBody(which.get(), &error);
            if (ask == 0)
                connection = number;
            EXPECT_EQ(number, connection) << "a new connection for a request to the same server";
        }
    }
}

// A body put to nginx reads back as it was sent, byte for byte.
TEST(RealHttpPeers, ABodyPutToNginxReadsBackAsSent)
{
    auth_test::coreApp();
    Nginx nginx;
    ASSERT_TRUE(nginx.started()) << "nginx did not start: " << nginx.errors().toStdString();
    // 3,145,735 bytes, seven past a whole number of MiB, so the last piece is a short one whatever
    // power-of-two block carries it. The fixed seed gives the same bytes on every run.
    QByteArray body(3 * 1024 * 1024 + 7, '\0');
    QRandomGenerator random(20270104);
    for (char& byte : body)
        byte = char(random.bounded(256));
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        CappedNetworkAccessManager network;
        // Each scheme writes a file of its own, so the TLS round cannot pass by reading back what
        // the plain round stored.
        std::unique_ptr<QNetworkReply> put(network.put(peerRequest(nginx.url(tls, tls ? "/dav/tls.bin" : "/dav/plain.bin")), body));
        ASSERT_TRUE(peerReplyEnds(put.get()));
        EXPECT_EQ(put->error(), QNetworkReply::NoError) << put->errorString().toStdString();

        std::unique_ptr<QNetworkReply> get(network.get(peerRequest(nginx.url(tls, tls ? "/dav/tls.bin" : "/dav/plain.bin"))));
        capReplyBody(get.get(), 8 * kMiB);
        ASSERT_TRUE(peerReplyEnds(get.get()));
        QString error;
        // Compared inside EXPECT_TRUE so that a mismatch prints the reply's error and not two
        // bodies of 3 MiB.
        EXPECT_TRUE(cappedReplyBody(get.get(), &error) == body) << error.toStdString();
    }
}

// tinyproxy on loopback, with a sign-in of its own when `user` is given.
class Tinyproxy {
public:
    // Makes up to three attempts, each on a new port. An empty `user` leaves the sign-in line out
    // of the configuration, whatever the password.
    explicit Tinyproxy(const QByteArray& user = {}, const QByteArray& password = {})
    {
        for (int attempt = 0; attempt < 3 && !started(); ++attempt)
            start(user, password);
    }
    bool started() const { return process_ && process_->started(); }
    std::string address(const char* credentials = "") const
    {
        return "http://" + std::string(credentials) + "127.0.0.1:" + std::to_string(port_);
    }

private:
    void start(const QByteArray& user, const QByteArray& password)
    {
        port_ = freePort();
        const QByteArray d = folder_.path().toUtf8();
        QByteArray conf = "Port " + QByteArray::number(port_) +
                          "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nAllow 127.0.0.1\nLogLevel Critical\nPidFile \"" + d +
                          "/tinyproxy.pid\"\nLogFile \"" + d + "/tinyproxy.log\"\n";
        if (!user.isEmpty())
            conf += "BasicAuth " + user + " " + password + "\n";
        writeText(folder_.path() + QStringLiteral("/tinyproxy.conf"), conf);
        // "-d" keeps tinyproxy in the foreground, so the process held here is the proxy itself and
        // ends with this object.
        process_ = std::make_unique<PeerProcess>(
            QStringLiteral("/usr/bin/tinyproxy"),
            QStringList{QStringLiteral("-d"), QStringLiteral("-c"), folder_.path() + QStringLiteral("/tinyproxy.conf")}, port_);
    }

    QTemporaryDir folder_;
    quint16 port_ = 0;
    std::unique_ptr<PeerProcess> process_;
};

// This machine by its name, which reaches loopback without being a loopback address: the
// environment's proxy is never used for loopback.
QString machineName()
{
    return QHostInfo::localHostName();
}

bool machineNameIsLoopback()
{
    const QList<QHostAddress> addresses = QHostInfo::fromName(machineName()).addresses();
    return !addresses.isEmpty() && std::all_of(addresses.begin(), addresses.end(), [](const QHostAddress& a) {
        return a.isLoopback();
    });
}

QUrl onMachineName(QUrl url)
{
    url.setHost(machineName());
    return url;
}

// Only the proxy variables a case names are set.
void clearProxies(testing_support::ScopedEnvs& env)
{
    // Both spellings are cleared, so a proxy or an exception set in the shell that runs the tests
    // cannot change a request's route.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"})
        env.set(name, std::nullopt);
}

// Through tinyproxy from the environment: plain requests and TLS tunnels reach their
// server, an address in no_proxy and a loopback address go straight, and an answer far past
// its cap is cut there with the process holding about the cap.
TEST(RealHttpPeers, TinyproxyCarriesPlainAndTlsRequestsUnderTheCap)
{
    auth_test::coreApp();
    ASSERT_TRUE(machineNameIsLoopback()) << machineName().toStdString() << " does not name this machine's loopback";
    Tinyproxy proxy;
    ASSERT_TRUE(proxy.started()) << "tinyproxy did not start";
    test::CraftedReplyServer origin("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", [] { return test::fixedBody("ok"); });
    // Chunked, so no length is announced: the cap has to act on the bytes as they arrive. The
    // error status makes it cover refusals as well as good answers.
    test::CraftedReplyServer flood("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Bearer\r\nTransfer-Encoding: chunked\r\n\r\n",
                                   [] { return test::chunkedBody(192 * kMiB); });
    testing_support::ScopedEnvs env;
    clearProxies(env);
    // One variable in lower case and one in upper case, so this test needs both spellings to be
    // understood.
    env.set("http_proxy", proxy.address());
    env.set("HTTPS_PROXY", proxy.address());
    CappedNetworkAccessManager network;

    std::unique_ptr<QNetworkReply> plain(network.get(QNetworkRequest(onMachineName(origin.url("/plain")))));
    ASSERT_TRUE(peerReplyEnds(plain.get()));
    QString error;
    EXPECT_EQ(cappedReplyBody(plain.get(), &error), QByteArray("ok")) << error.toStdString();
    // The proxy names itself in the Via header it adds, which shows that the request did not go
    // straight to the server.
    EXPECT_TRUE(origin.requestHead().toLower().contains("tinyproxy/")) << origin.requestHead().toStdString();

    // Inside a tunnel the proxy cannot add a header, so this part checks just that the body
    // arrives whole.
    test::ThreadedBodyServer tlsOrigin(1000, test::BodyProtocol::TlsOfferingHttp2);
    QNetworkRequest tunnelled(tlsOrigin.url(machineName()));
    tunnelled.setSslConfiguration(tlsOrigin.clientTls());
    std::unique_ptr<QNetworkReply> tls(network.get(tunnelled));
    ASSERT_TRUE(peerReplyEnds(tls.get()));
    EXPECT_EQ(cappedReplyBody(tls.get(), &error), QByteArray(1000, 'x')) << error.toStdString();

    test::HeapPeak heap;
    std::unique_ptr<QNetworkReply> flooded(network.get(QNetworkRequest(onMachineName(flood.url("/flood")))));
    capReplyBody(flooded.get(), kMiB);
    ASSERT_TRUE(peerReplyEnds(flooded.get()));
    EXPECT_TRUE(replyTooLarge(*flooded));
    // With a cap of 1 MiB and a body of 192 MiB, the limit leaves room for buffers and other use
    // but not for a body gathered whole.
    EXPECT_LE(heap.stopSampling(), 10 * kMiB);

    // The manager stays the same while the environment changes, so a proxy choice fixed at its
    // first request would fail here.
    env.set("no_proxy", machineName().toStdString());
    std::unique_ptr<QNetworkReply> straight(network.get(QNetworkRequest(onMachineName(origin.url("/straight")))));
    ASSERT_TRUE(peerReplyEnds(straight.get()));
    EXPECT_EQ(cappedReplyBody(straight.get(), &error), QByteArray("ok")) << error.toStdString();
    EXPECT_FALSE(origin.requestHead().toLower().contains("via:")) << "no_proxy was not honoured";

    env.set("no_proxy", std::nullopt);
    std::unique_ptr<QNetworkReply> loopback(network.get(QNetworkRequest(origin.url("/loopback"))));
    ASSERT_TRUE(peerReplyEnds(loopback.get()));
    EXPECT_EQ(cappedReplyBody(loopback.get(), &error), QByteArray("ok")) << error.toStdString();
    EXPECT_FALSE(origin.requestHead().toLower().contains("via:")) << "a loopback address went through the proxy";
}

// A proxy that wants its own sign-in refuses a request without it, plain or tunnelled, as a
// proxy's refusal; the sign-in given in the proxy's address is taken.
TEST(RealHttpPeers, AProxysOwnSignInIsAskedAndTaken)
{
    auth_test::coreApp();
    ASSERT_TRUE(machineNameIsLoopback()) << machineName().toStdString() << " does not name this machine's loopback";
    Tinyproxy proxy("trader", "s3cret");
    ASSERT_TRUE(proxy.started()) << "tinyproxy did not start";
    test::CraftedReplyServer origin("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", [] { return test::fixedBody("ok"); });
    const struct {
        const char* name;
        const char* credentials;
        bool tls;
        QNetworkReply::NetworkError error;
    } cases[] = {
        {"plain, no sign-in", "", false, QNetworkReply::ProxyAuthenticationRequiredError},
        {"tunnelled, no sign-in", "", true, QNetworkReply::ProxyAuthenticationRequiredError},
        {"plain, signed in", "trader:s3cret@", false, QNetworkReply::NoError},
        {"tunnelled, signed in", "trader:s3cret@", true, QNetworkReply::NoError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::ScopedEnvs env;
        clearProxies(env);
        // Only the variable for the scheme in use is set, so a case cannot pass by way of the
        // other one.
        env.set(c.tls ? "https_proxy" : "http_proxy", proxy.address(c.credentials));
        test::ThreadedBodyServer tlsOrigin(2, test::BodyProtocol::TlsOfferingHttp2);
        // A manager of its own for each case, as Qt's keeps connections and proxy sign-ins that
        // could otherwise carry over into the next.
        CappedNetworkAccessManager network;
        QNetworkRequest request(c.tls ? tlsOrigin.url(machineName()) : onMachineName(origin.url("/signed")));
        if (c.tls)
            request.setSslConfiguration(tlsOrigin.clientTls());
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        capReplyBody(reply.get(), kMiB);

        ASSERT_TRUE(peerReplyEnds(reply.get()));

        EXPECT_EQ(reply->error(), c.error) << reply->errorString().toStdString();
    }
}

} // namespace
} // namespace veltrane

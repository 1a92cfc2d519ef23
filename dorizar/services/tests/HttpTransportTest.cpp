// What the manager's transport does where a trader's network is not kind: a flood of
// headers, a connection that dies under an order, a server that drips, a proxy between.

#include "services/CappedNetworkAccessManager.h"
#include "services/ReplyBodyCap.h"

#include "AuthTestSupport.h"
#include "CraftedReplyServer.h"
#include "LogTestSupport.h"
#include "ThreadedBodyServer.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace veltrane {
namespace {

bool transferEnds(QNetworkReply* reply, int ms = 10000)
{
    return QTest::qWaitFor([reply] { return reply->isFinished(); }, ms);
}

// The processor time this thread has used: what a reply's work cost the thread that holds
// it, whatever else the machine was doing.
qint64 threadCpuMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Serves on this thread's event loop, the connection kept open between requests: `answer`
// gives each request's whole answer from its request line and its place on the connection
// (from 1), empty to close the connection unanswered.
class LineServer {
public:
    struct Seen {
        QByteArray line;
        QByteArray head;
        int connection = 0;
        int onConnection = 0;
    };
    using Answer = std::function<QByteArray(const Seen&)>;

    explicit LineServer(Answer answer) : answer_(std::move(answer))
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                const int connection = ++connections_;
                auto served = std::make_shared<int>(0);
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [=, this] {
                    *buffer += socket->readAll();
                    for (qsizetype end; (end = buffer->indexOf("\r\n\r\n")) >= 0;) {
                        Seen seen{buffer->left(buffer->indexOf("\r\n")), buffer->left(end), connection, ++*served};
                        const qsizetype lengthAt = seen.head.toLower().indexOf("content-length: ");
                        const qint64 length = lengthAt < 0 ? 0 : seen.head.mid(lengthAt + 16).split('\r').value(0).toLongLong();
                        if (buffer->size() < end + 4 + length)
                            return;
                        buffer->remove(0, end + 4 + length);
                        seen_.push_back(seen);
                        const QByteArray answer = answer_(seen);
                        if (answer.isEmpty()) {
                            socket->abort();
                            return;
                        }
                        socket->write(answer);
                    }
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl url(const char* path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(QLatin1String(path)));
    }
    int connections() const { return connections_; }
    int seen(const QByteArray& line) const
    {
        return int(std::count_if(seen_.begin(), seen_.end(), [&](const Seen& s) { return s.line == line; }));
    }

private:
    Answer answer_;
    QTcpServer server_;
    int connections_ = 0;
    std::vector<Seen> seen_;
};

QByteArray answered(const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// A head past its bound in lines or bytes is refused as it arrives, on the network thread:
// the thread that asked spends next to nothing on it, where setting each of 80,000 headers
// on the reply held it for most of a minute.
TEST(HttpTransport, AHeadPastItsBoundEndsAsAnInvalidAnswerWithoutHoldingTheRequestingThread)
{
    auth_test::coreApp();
    // Short lines, so that 80,000 of them fit well inside a 1 MiB head.
    const auto headers = [](int count, qsizetype valueBytes) {
        QByteArray lines;
        for (int i = 0; i < count; ++i)
            lines += "H" + QByteArray::number(i, 36) + ":" + QByteArray(valueBytes, 'v') + "\r\n";
        return lines;
    };
    const struct {
        const char* name;
        QByteArray head;
        QNetworkReply::NetworkError error;
    } cases[] = {
        {"80,000 headers in a 1 MiB head", "HTTP/1.1 200 OK\r\n" + headers(80000, 1) + "Content-Length: 2\r\n\r\n",
         QNetworkReply::ProtocolFailure},
        {"400 headers", "HTTP/1.1 200 OK\r\n" + headers(400, 8) + "Content-Length: 2\r\n\r\n",
         QNetworkReply::ProtocolFailure},
        {"one header of 300 KiB", "HTTP/1.1 200 OK\r\n" + headers(1, 300 * 1024) + "Content-Length: 2\r\n\r\n",
         QNetworkReply::ProtocolFailure},
        {"a first header led by a space", "HTTP/1.1 200 OK\r\n X-Led: by a space\r\nContent-Length: 2\r\n\r\n",
         QNetworkReply::ProtocolFailure},
        {"200 headers, within the bound", "HTTP/1.1 200 OK\r\n" + headers(200, 8) + "Content-Length: 2\r\n\r\n",
         QNetworkReply::NoError},
    };
    CappedNetworkAccessManager network;
    {
        // The first request of a process sets up TLS and the network thread: not counted.
        test::CraftedReplyServer warm("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", [] { return test::fixedBody("ok"); });
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(warm.url())));
        ASSERT_TRUE(transferEnds(reply.get()));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CraftedReplyServer server(c.head, [] { return test::fixedBody("ok"); });
        const qint64 before = threadCpuMicroseconds();
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(server.url())));
        capReplyBody(reply.get(), kMiB);

        ASSERT_TRUE(transferEnds(reply.get(), 20000)) << "the head held the reply";
        const qint64 spent = threadCpuMicroseconds() - before;

        EXPECT_EQ(reply->error(), c.error) << reply->errorString().toStdString();
        EXPECT_LT(spent, 16000) << "the requesting thread worked " << spent << " us on one reply";
        if (c.error != QNetworkReply::NoError) {
            EXPECT_TRUE(reply->rawHeaderList().isEmpty()) << "a refused head reached the reply";
        }
    }
}

// A request that may not be asked twice (an order posted, a verb of the caller's own) is
// never sent again by the transport after its kept-alive connection died unanswered: it
// fails to its caller, which asks the broker what became of it. A GET is asked once more.
TEST(HttpTransport, AnOrderOnAConnectionThatDiesUnansweredIsSentOnce)
{
    auth_test::coreApp();
    const struct {
        const char* name;
        QByteArray method;
        int seen;
        QNetworkReply::NetworkError error;
    } cases[] = {
        {"a post", "POST", 1, QNetworkReply::RemoteHostClosedError},
        {"a verb of its own", "PATCH", 1, QNetworkReply::RemoteHostClosedError},
        {"a get, asked again once", "GET", 2, QNetworkReply::NoError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first connection serves one request and dies under the second, unanswered.
        LineServer server([](const LineServer::Seen& seen) {
            return seen.connection == 1 && seen.onConnection == 2 ? QByteArray() : answered("done");
        });
        CappedNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> warm(network.get(QNetworkRequest(server.url("/warm"))));
        ASSERT_TRUE(transferEnds(warm.get()));
        QNetworkRequest request(server.url("/orders"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        std::unique_ptr<QNetworkReply> reply(c.method == "GET" ? network.get(request)
                                                               : network.sendCustomRequest(request, c.method, "{\"qty\":1}"));

        ASSERT_TRUE(transferEnds(reply.get()));

        EXPECT_EQ(server.seen(c.method + " /orders HTTP/1.1"), c.seen);
        EXPECT_EQ(reply->error(), c.error) << reply->errorString().toStdString();
    }
}

// Sends a head and then one byte of its body every `everyMs`, never its end.
class DripServer {
public:
    explicit DripServer(int everyMs)
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this, everyMs] {
            QTcpSocket* socket = server_.nextPendingConnection();
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n");
            auto* drip = new QTimer(socket);
            QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write("x"); });
            drip->start(everyMs);
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/drip").arg(server_.serverPort())); }

private:
    QTcpServer server_;
};

// A server that keeps a transfer alive a byte at a time ends it all the same: a request at
// its deadline, a download written away as it arrives below the floor for its stretch.
TEST(HttpTransport, ADrippingServerEndsAtTheDeadlineOrBelowTheFloor)
{
    auth_test::coreApp();
    const struct {
        const char* name;
        qint64 readBuffer;
    } cases[] = {
        {"a request read whole", 0},
        {"a download read as it arrives", 64 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DripServer server(200);
        CappedNetworkAccessManager network;
        QNetworkRequest request(server.url());
        request.setTransferTimeout(1000);
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        capReplyBody(reply.get(), 16 * kMiB, c.readBuffer);

        ASSERT_TRUE(transferEnds(reply.get(), 15000)) << "the drip kept the transfer alive";

        EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError) << reply->errorString().toStdString();
    }
}

// An answer without a body (to a HEAD, a 204, a 304) leaves its connection for the next
// request, and clearing the manager's connection cache closes what it kept.
TEST(HttpTransport, AnAnswerWithoutABodyKeepsItsConnectionAndClearingTheCacheClosesIt)
{
    auth_test::coreApp();
    LineServer server([](const LineServer::Seen& seen) -> QByteArray {
        if (seen.line.startsWith("HEAD"))
            return "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n";
        if (seen.line.contains("/none"))
            return "HTTP/1.1 204 No Content\r\n\r\n";
        if (seen.line.contains("/same"))
            return "HTTP/1.1 304 Not Modified\r\nContent-Length: 100\r\n\r\n";
        return answered("body");
    });
    CappedNetworkAccessManager network;
    const std::vector<std::function<QNetworkReply*()>> asks{
        [&] { return network.head(QNetworkRequest(server.url("/head"))); },
        [&] { return network.get(QNetworkRequest(server.url("/none"))); },
        [&] { return network.get(QNetworkRequest(server.url("/same"))); },
        [&] { return network.get(QNetworkRequest(server.url("/body"))); },
    };
    for (const auto& ask : asks) {
        std::unique_ptr<QNetworkReply> reply(ask());
        ASSERT_TRUE(transferEnds(reply.get()));
        QString error;
        const QByteArray body = cappedReplyBody(reply.get(), &error);
        EXPECT_EQ(error, QString()) << reply->url().toString().toStdString();
        EXPECT_EQ(body, reply->url().path() == QLatin1String("/body") ? QByteArray("body") : QByteArray());
    }
    EXPECT_EQ(server.connections(), 1);

    network.clearConnectionCache();
    std::unique_ptr<QNetworkReply> after(network.get(QNetworkRequest(server.url("/body"))));
    ASSERT_TRUE(transferEnds(after.get()));

    EXPECT_EQ(after->error(), QNetworkReply::NoError);
    EXPECT_EQ(server.connections(), 2);
}

// A proxy in the environment (either case of the name) or set on the manager carries the
// request, and an answer through it is read under the same cap as a direct one, whatever
// its status: a proxy's own 407 with an endless body ends at once as too large.
TEST(HttpTransport, AProxyCarriesTheRequestAndItsAnswerStaysUnderTheCap)
{
    auth_test::coreApp();
    constexpr qint64 kBody = 192 * kMiB;
    constexpr qint64 kHeld = 10 * kMiB;
    const QByteArray chunked = "Transfer-Encoding: chunked\r\n\r\n";
    const struct {
        const char* name;
        QByteArray head;
        const char* variable;
        bool managerProxy;
    } cases[] = {
        {"a 407 chunked, http_proxy", "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n" + chunked,
         "http_proxy", false},
        {"a 407 until close, HTTP_PROXY", "HTTP/1.1 407 Proxy Authentication Required\r\nConnection: close\r\n\r\n",
         "HTTP_PROXY", false},
        {"a 401 chunked, the manager's proxy", "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Bearer\r\n" + chunked,
         nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool isChunked = c.head.contains("chunked");
        test::CraftedReplyServer proxy(c.head, [&] { return isChunked ? test::chunkedBody(kBody) : test::plainBody(kBody); });
        testing_support::ScopedEnvs env;
        env.set("http_proxy", std::nullopt);
        env.set("HTTP_PROXY", std::nullopt);
        env.set("no_proxy", std::nullopt);
        env.set("NO_PROXY", std::nullopt);
        const QUrl at = proxy.url("/");
        if (c.variable)
            env.set(c.variable, QStringLiteral("http://127.0.0.1:%1").arg(at.port()).toStdString());
        CappedNetworkAccessManager network;
        if (c.managerProxy)
            network.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), quint16(at.port())));
        test::HeapPeak heap;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(QStringLiteral("http://origin.invalid/quotes")))));
        capReplyBody(reply.get(), kMiB);

        ASSERT_TRUE(transferEnds(reply.get()));
        const qint64 held = heap.stopSampling();

        EXPECT_TRUE(proxy.requestHead().startsWith("GET http://origin.invalid/quotes HTTP/1.1"))
            << proxy.requestHead().toStdString();
        EXPECT_TRUE(replyTooLarge(*reply));
        EXPECT_LE(held, kHeld);
    }
}

} // namespace
} // namespace veltrane

// What the manager's transport does where a trader's network is not kind: a flood of
// headers, a connection that dies under an order, a server that drips, a proxy between.

#include "services/CappedNetworkAccessManager.h"
#include "services/ReplyBodyCap.h"

#include "AuthTestSupport.h"
#include "CraftedReplyServer.h"
#include "KeepAliveServer.h"
#include "LogTestSupport.h"
#include "ThreadedBodyServer.h"

#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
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

// How many requests `server` read of `method` for `target`.
int seenOf(const test::KeepAliveServer& server, const QByteArray& method, const QByteArray& target)
{
    const auto& requests = server.requests();
    return int(std::count_if(requests.begin(), requests.end(),
                             [&](const test::SeenRequest& r) { return r.method == method && r.target == target; }));
}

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
        test::KeepAliveServer server([](const test::SeenRequest& seen) {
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

        EXPECT_EQ(seenOf(server, c.method, "/orders"), c.seen);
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
    test::KeepAliveServer server([](const test::SeenRequest& seen) -> QByteArray {
        if (seen.method == "HEAD")
            return "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n";
        if (seen.target == "/none")
            return "HTTP/1.1 204 No Content\r\n\r\n";
        if (seen.target == "/same")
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

// Counts the look-ups asked of it: a PAC file or a desktop's proxy settings answer there,
// over the network or the desktop bus, on whichever thread asks.
class CountingProxyFactory : public QNetworkProxyFactory {
public:
    explicit CountingProxyFactory(std::atomic<int>* asked) : asked_(asked) {}
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery&) override
    {
        ++*asked_;
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    }

private:
    std::atomic<int>* asked_;
};

// The proxy is the manager's or the environment's, read as the request is made: no proxy
// look-up runs for it, on the thread that asked or any other.
TEST(HttpTransport, ARequestRunsNoProxyLookUp)
{
    auth_test::coreApp();
    std::atomic<int> asked{0};
    QNetworkProxyFactory::setApplicationProxyFactory(new CountingProxyFactory(&asked));
    test::CraftedReplyServer proxy("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", [] { return test::fixedBody("ok"); });
    testing_support::ScopedEnvs env;
    for (const char* name : {"HTTP_PROXY", "no_proxy", "NO_PROXY"})
        env.set(name, std::nullopt);
    env.set("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(proxy.url().port()).toStdString());
    CappedNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(QStringLiteral("http://origin.invalid/quotes")))));
    const bool ended = transferEnds(reply.get());
    QNetworkProxyFactory::setApplicationProxyFactory(nullptr);

    ASSERT_TRUE(ended);
    EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
    EXPECT_EQ(asked.load(), 0);
}

} // namespace
} // namespace veltrane

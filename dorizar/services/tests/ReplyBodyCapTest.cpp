#include "services/ReplyBodyCap.h"

#include "services/CappedNetworkAccessManager.h"

#include "AuthTestSupport.h"
#include "CraftedReplyServer.h"
#include "TestHttpServer.h"
#include "ThreadedBodyServer.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace veltrane {
namespace {

constexpr qint64 kCap = kMiB;
// A reply's read buffer: its cap and a piece more, so that Qt's last piece fits.
constexpr qint64 kReadBuffer = kCap + 64 * 1024;
// Longer than any wait below: a reply still waiting for its second piece has not been cut.
constexpr int kSecondPieceMs = 60000;

class ReplyBodyCapTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    // Serves `size` bytes at /body: the first `firstPiece` at once, the rest a minute later
    // (all at once when `firstPiece` is 0).
    void serve(qsizetype size, qsizetype firstPiece = 0, int status = 200)
    {
        test::HttpReply reply{status, {}, QByteArray(size, 'x'), 0};
        if (firstPiece > 0) {
            reply.pauseAfter = firstPiece;
            reply.pauseMs = kSecondPieceMs;
        }
        server.script("/body", {reply});
    }

    QNetworkReply* get()
    {
        QNetworkReply* reply = network.get(QNetworkRequest(QUrl(server.baseUrl() + QStringLiteral("/body"))));
        capReplyBody(reply, kCap);
        return reply;
    }

    static bool finishes(QNetworkReply* reply) { return QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000); }

    QCoreApplication& app = auth_test::coreApp();
    test::TestHttpServer server;
    QNetworkAccessManager network;
};

TEST_F(ReplyBodyCapTest, AWholeReplyIsReadUpToItsCapAndRefusedPastIt)
{
    struct Case {
        const char* name;
        qsizetype size;
        qsizetype firstPiece;
        bool refused;
    };
    const Case cases[] = {
        {"exactly the cap", kCap, 0, false},
        {"one byte past the cap, arriving with the end", kCap + 1, 0, true},
        {"past the cap long before the end", 4 * kCap, kCap + 4096, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.size, c.firstPiece);
        std::unique_ptr<QNetworkReply> reply(get());

        ASSERT_TRUE(finishes(reply.get())) << "a reply past its cap is aborted, not waited for";
        QString error;
        const QByteArray body = cappedReplyBody(reply.get(), &error);

        EXPECT_EQ(replyTooLarge(*reply), c.refused);
        EXPECT_EQ(error, c.refused ? QStringLiteral("reply larger than 1 MiB") : QString());
        EXPECT_EQ(body.size(), c.refused ? 0 : c.size);
    }
}

TEST_F(ReplyBodyCapTest, AReplyReadAsItArrivesStopsAtItsCap)
{
    serve(4 * kCap, kCap + 4096);
    std::unique_ptr<QNetworkReply> reply(get());
    qint64 taken = 0;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(),
                     [&] { taken += readCappedReply(*reply).size(); });

    ASSERT_TRUE(finishes(reply.get()));

    EXPECT_TRUE(replyTooLarge(*reply));
    EXPECT_LE(taken, kCap);
    EXPECT_EQ(replyErrorText(*reply), QStringLiteral("reply larger than 1 MiB"));
    EXPECT_EQ(replyError(*reply), QNetworkReply::UnknownContentError) << "a refusal, not a cancel to retry";
}

TEST_F(ReplyBodyCapTest, AGatheredBodyPastItsCapIsHandedOverEmpty)
{
    struct Case {
        const char* name;
        qsizetype size;
        qsizetype firstPiece;
    };
    const Case cases[] = {
        {"under the cap", kCap - 1, 0},
        {"past the cap", 4 * kCap, kCap + 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.size, c.firstPiece);
        std::unique_ptr<QNetworkReply> reply(get());
        QObject context;
        std::optional<QByteArray> handed;
        ArrivingReplyBody::whenFinished(reply.get(), &context, [&](const QByteArray& body) { handed = body; });

        ASSERT_TRUE(QTest::qWaitFor([&] { return handed.has_value(); }, 10000));

        const bool over = c.size > kCap;
        EXPECT_EQ(handed->size(), over ? 0 : c.size);
        EXPECT_EQ(replyTooLarge(*reply), over);
    }
}

TEST_F(ReplyBodyCapTest, AnErrorAnswersBodyIsStillReadUnderTheCap)
{
    serve(100, 0, 503);
    std::unique_ptr<QNetworkReply> reply(get());

    ASSERT_TRUE(finishes(reply.get()));

    EXPECT_FALSE(replyTooLarge(*reply));
    EXPECT_NE(replyError(*reply), QNetworkReply::NoError);
    EXPECT_EQ(readCappedReply(*reply), QByteArray(100, 'x'));
}

// Keeps this thread computing, its events unserved, until `enough` holds (or 20 s, should
// it never).
template <typename Enough>
void computeWithoutServingEvents(Enough enough)
{
    QByteArray digest(32, '\0');
    QElapsedTimer bound;
    bound.start();
    while (!enough() && bound.elapsed() < 20000) {
        for (int round = 0; round < 64; ++round)
            digest = QCryptographicHash::hash(digest, QCryptographicHash::Sha256);
    }
}

// Over HTTP/1.1, and from a host that offers HTTP/2 as any HTTPS host may: what the whole
// process holds, not what reached the reply object, stays within the reply's read buffers
// while its thread is busy and the server sends all that the client lets it, past the cap,
// until the client takes no more or ends the transfer at its cap.
TEST(ReplyBodyCapAtTheSocket, ABusyReplyThreadHoldsItsReadBuffersNotTheBodyOnEitherProtocol)
{
    auth_test::coreApp();
    // Past the cap and the kernel's socket buffers (32 MiB here) together.
    constexpr qint64 kBody = 256 * kMiB;
    // What the process may hold: the reply's read buffer in Qt's connection, as much again
    // on its way to the reply, and the socket, TLS and allocator slack beside them, however
    // much the server sends.
    constexpr qint64 kHeld = 2 * kReadBuffer + 3 * kMiB;
    // Held by the process: the cap has not held, and the busy thread need not go on.
    constexpr qint64 kPiledUp = 32 * kMiB;
    const struct {
        const char* name;
        test::BodyProtocol protocol;
        const char* negotiated;
    } cases[] = {
        {"HTTP/1.1", test::BodyProtocol::Http1, ""},
        {"HTTPS offering HTTP/2", test::BodyProtocol::TlsOfferingHttp2, "http/1.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Unannounced: a body whose head says it is past the cap is refused before it starts.
        test::ThreadedBodyServer server(kBody, c.protocol, test::BodyStart::Held, test::BodyLength::Unannounced);
        CappedNetworkAccessManager network;
        QNetworkRequest request(server.url());
        if (c.protocol == test::BodyProtocol::TlsOfferingHttp2)
            request.setSslConfiguration(server.clientTls());
        QNetworkReply* reply = network.get(request);
        std::unique_ptr<QNetworkReply> owned(reply);
        capReplyBody(reply, kCap);
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requested() || reply->isFinished(); }, 10000));
        ASSERT_FALSE(reply->isFinished()) << reply->errorString().toStdString();

        // The body starts only once this thread is busy, so none of it is read before.
        const qint64 before = test::processHeapBytes();
        qint64 most = before;
        server.resume();
        computeWithoutServingEvents([&] {
            most = std::max(most, test::processHeapBytes());
            return most - before > kPiledUp || server.stalled() || server.ended();
        });
        const qint64 sentWhileBusy = server.sent();
        ASSERT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000));
        most = std::max(most, test::processHeapBytes());

        EXPECT_EQ(server.negotiated(), c.negotiated) << "a capped reply is never read over HTTP/2";
        EXPECT_GT(sentWhileBusy, kCap) << "the body went past the cap while the thread was busy";
        EXPECT_LT(sentWhileBusy, kBody) << "the client took the whole body in";
        EXPECT_LE(most - before, kHeld) << "of " << sentWhileBusy << " bytes sent while busy";
        EXPECT_TRUE(replyTooLarge(*reply));
        EXPECT_EQ(replyErrorText(*reply), QStringLiteral("reply larger than 1 MiB"));
    }
}

// Whatever the status, the framing or the content coding, a reply over its cap ends at once
// as too large, and the process never took in much more than the cap. The body is far
// larger than the kernel's socket buffers, so a client that read it all would show.
TEST(ReplyBodyCapOnEveryShape, AReplyOverItsCapEndsAtOnceAsTooLargeHavingTakenInAboutTheCap)
{
    auth_test::coreApp();
    constexpr qint64 kBody = 192 * kMiB;
    // A read buffer in the reply, as much again on its way there, and socket and allocator slack:
    // the whole process is sampled, so on a loaded machine the other threads' allocations land in
    // it too. A reader that took the body in would hold tens of times this.
    constexpr qint64 kHeld = 2 * kReadBuffer + 8 * kMiB;
    const QByteArray length = "Content-Length: " + QByteArray::number(kBody) + "\r\n";
    const QByteArray gzip = test::compressedBody(kBody, true);
    const QByteArray zlib = test::compressedBody(kBody, false);
    const auto plain = [&] { return test::plainBody(kBody); };
    const auto chunked = [&] { return test::chunkedBody(kBody); };
    const QByteArray okWithLength = "HTTP/1.1 200 OK\r\n" + length + "\r\n";
    const QByteArray okChunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const struct {
        const char* name;
        QByteArray head;
        std::function<test::BodySource()> body;
        // Where a redirect leads, "/elsewhere" answers with this head and the same body.
        QByteArray elsewhere;
    } cases[] = {
        {"200 with a length", okWithLength, plain, {}},
        {"200 chunked", okChunked, chunked, {}},
        {"200 until the connection closes", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", plain, {}},
        {"302 with a length", "HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\n" + length + "\r\n", plain,
         okWithLength},
        {"302 chunked", "HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nTransfer-Encoding: chunked\r\n\r\n",
         chunked, okChunked},
        {"503 with a length", "HTTP/1.1 503 Service Unavailable\r\n" + length + "\r\n", plain, {}},
        {"503 chunked", "HTTP/1.1 503 Service Unavailable\r\nTransfer-Encoding: chunked\r\n\r\n", chunked, {}},
        {"401 with a length", "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Bearer\r\n" + length + "\r\n", plain, {}},
        {"401 chunked", "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Bearer\r\nTransfer-Encoding: chunked\r\n\r\n",
         chunked, {}},
        {"401 until the connection closes",
         "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Bearer\r\nConnection: close\r\n\r\n", plain, {}},
        {"407 with a length", "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n" + length +
                                  "\r\n", plain, {}},
        {"407 chunked",
         "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\nTransfer-Encoding: chunked\r\n\r\n",
         chunked, {}},
        {"407 until the connection closes",
         "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\nConnection: close\r\n\r\n",
         plain, {}},
        {"gzip, small on the wire",
         "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + QByteArray::number(gzip.size()) + "\r\n\r\n",
         [&] { return test::fixedBody(gzip); }, {}},
        {"deflate, small on the wire",
         "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: " + QByteArray::number(zlib.size()) +
             "\r\n\r\n",
         [&] { return test::fixedBody(zlib); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CraftedReplyServer server(c.head, c.body, c.elsewhere);
        CappedNetworkAccessManager network;
        QNetworkRequest request(server.url());
        request.setTransferTimeout(30000);
        test::HeapPeak heap;
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        capReplyBody(reply.get(), kCap);

        const bool finished = QTest::qWaitFor([&] { return reply->isFinished(); }, 10000);
        EXPECT_TRUE(finished) << "hung past the cap";
        if (!finished)
            reply->abort();
        QString error;
        const QByteArray body = cappedReplyBody(reply.get(), &error);
        const qint64 held = heap.stopSampling();

        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_TRUE(replyTooLarge(*reply));
        EXPECT_EQ(error, QStringLiteral("reply larger than 1 MiB"));
        EXPECT_TRUE(body.isEmpty());
        EXPECT_LE(held, kHeld) << "the server got " << server.sent() << " body bytes out";
    }
}

// A redirect is followed, or refused, from its head: its body, here endless, is never read.
// The manager reports the one reply the caller holds, once.
TEST(CappedRedirects, ARedirectIsFollowedOrRefusedFromItsHead)
{
    auth_test::coreApp();
    const QByteArray endless = "Transfer-Encoding: chunked\r\n\r\n";
    const struct {
        const char* name;
        QByteArray location;
        // A credential header, "Name: value".
        QByteArray credential;
        QByteArray body;
        QNetworkReply::NetworkError error;
        QString errorText;
    } cases[] = {
        {"followed", "/elsewhere", {}, "ok", QNetworkReply::NoError, {}},
        {"followed with a credential on its origin", "/elsewhere", "Authorization: Bearer t", "ok",
         QNetworkReply::NoError, {}},
        {"a credential to another origin", "http://127.0.0.2:9/elsewhere", "Authorization: Bearer t", {},
         QNetworkReply::InsecureRedirectError,
         QStringLiteral("Redirect to another origin refused: the request carries a credential")},
        {"an API key to another origin", "http://127.0.0.2:9/elsewhere", "X-Api-Key: k", {},
         QNetworkReply::InsecureRedirectError,
         QStringLiteral("Redirect to another origin refused: the request carries a credential")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CraftedReplyServer server(
            "HTTP/1.1 302 Found\r\nLocation: " + c.location + "\r\n" + endless,
            [] { return test::chunkedBody(1024 * kMiB); }, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n",
            [] { return test::fixedBody("ok"); });
        CappedNetworkAccessManager network;
        std::vector<QNetworkReply*> reported;
        QObject::connect(&network, &QNetworkAccessManager::finished,
                         [&](QNetworkReply* reply) { reported.push_back(reply); });
        QNetworkRequest request(server.url());
        if (!c.credential.isEmpty()) {
            const qsizetype colon = c.credential.indexOf(':');
            request.setRawHeader(c.credential.left(colon), c.credential.mid(colon + 1).trimmed());
        }
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        capReplyBody(reply.get(), kCap);

        ASSERT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000)) << "waited on the redirect's body";
        QTest::qWait(0);
        QString error;
        const QByteArray body = cappedReplyBody(reply.get(), &error);

        EXPECT_EQ(reply->error(), c.error);
        EXPECT_EQ(error, c.error == QNetworkReply::NoError ? QString() : c.errorText);
        EXPECT_EQ(body, c.body);
        EXPECT_EQ(reported, std::vector<QNetworkReply*>{reply.get()});
        EXPECT_LT(server.sent(), 64 * kMiB) << "the redirect's body was read";
        if (c.error == QNetworkReply::NoError) {
            EXPECT_EQ(reply->url().path(), QStringLiteral("/elsewhere"));
        }
    }
}

// A posted request is posted again on a 307 or 308, and asked for with a GET on a 303 or a 302.
TEST(CappedRedirects, ARedirectKeepsOrDropsThePostByItsStatus)
{
    auth_test::coreApp();
    const struct {
        const char* status;
        QByteArray method;
    } cases[] = {
        {"302 Found", "GET"},
        {"303 See Other", "GET"},
        {"307 Temporary Redirect", "POST"},
        {"308 Permanent Redirect", "POST"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        test::CraftedReplyServer server("HTTP/1.1 " + QByteArray(c.status) +
                                            "\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n",
                                        [] { return test::fixedBody({}); },
                                        "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", [] { return test::fixedBody("ok"); });
        CappedNetworkAccessManager network;
        QNetworkRequest request(server.url());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        std::unique_ptr<QNetworkReply> reply(network.post(request, QByteArray("{\"a\":1}")));
        capReplyBody(reply.get(), kCap);

        ASSERT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000));
        QString error;
        EXPECT_EQ(cappedReplyBody(reply.get(), &error), QByteArray("ok"));
        EXPECT_EQ(error, QString());
        EXPECT_TRUE(server.requestHead().startsWith(c.method + " /elsewhere ")) << server.requestHead().toStdString();
        EXPECT_EQ(server.requests(), 2);
    }
}

// No compression is offered; a server that compresses anyway has its body inflated for the
// reader, under the same cap, and a body that does not inflate is refused.
TEST(ReplyBodyCapOnEveryShape, ABodyCompressedUnaskedIsReadInflated)
{
    auth_test::coreApp();
    constexpr qint64 kInflated = 100 * 1024;
    const struct {
        const char* name;
        const char* coding;
        QByteArray body;
        QString error;
    } cases[] = {
        {"gzip", "gzip", test::compressedBody(kInflated, true), {}},
        {"deflate", "deflate", test::compressedBody(kInflated, false), {}},
        {"damaged", "gzip", test::compressedBody(kInflated, true).left(100), QStringLiteral("reply body damaged")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CraftedReplyServer server("HTTP/1.1 200 OK\r\nContent-Encoding: " + QByteArray(c.coding) +
                                            "\r\nContent-Length: " + QByteArray::number(c.body.size()) + "\r\n\r\n",
                                        [&] { return test::fixedBody(c.body); });
        CappedNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(server.url())));
        capReplyBody(reply.get(), kCap);

        ASSERT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000));
        QString error;
        const QByteArray body = cappedReplyBody(reply.get(), &error);

        EXPECT_TRUE(server.requestHead().toLower().contains("accept-encoding: identity\r\n"));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(body, c.error.isEmpty() ? QByteArray(kInflated, 'x') : QByteArray());
    }
}

} // namespace
} // namespace veltrane

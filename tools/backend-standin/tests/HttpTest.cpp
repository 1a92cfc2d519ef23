#include "StandinTestSupport.h"

#include <QElapsedTimer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::startStandin;
using testing::waitFor;

// Both status and json are parsed out of bytes, so they stay 0 and an empty object when the server
// closes without a usable answer.
struct RawResponse {
    int status = 0;
    QByteArray bytes;
    QJsonObject json;
};

// Writes raw bytes and reads until the server closes the connection.
RawResponse rawExchange(const BackendStandin& standin, const QByteArray& request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, standin.port());
    EXPECT_TRUE(socket.waitForConnected(testing::kWaitMs));
    socket.write(request);
    RawResponse response;
    // The wait ends on the server's close and not on a content length. A request must therefore
    // make the server hang up, by being refused or by carrying Connection: close.
    waitFor([&] {
        response.bytes += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    });
    response.bytes += socket.readAll();
    // The status line has a fixed layout: in "HTTP/1.1 404 Not Found" the version takes eight
    // characters and a space follows, so the code sits at offsets 9 to 11.
    response.status = response.bytes.mid(9, 3).toInt();
    const qsizetype bodyAt = response.bytes.indexOf("\r\n\r\n");
    // Skips the four bytes of the separator. After pipelined requests the rest holds further heads
    // as well, which is not valid JSON, so json is then empty.
    response.json = QJsonDocument::fromJson(response.bytes.mid(bodyAt + 4)).object();
    return response;
}

class HttpTest : public ::testing::Test {
protected:
    HttpTest() : standin(startStandin()) {}

    QUrl url(const QString& pathAndQuery) const { return endpoint(*standin, pathAndQuery); }

    static HttpReply withStatus(int status, const QByteArray& body = {})
    {
        HttpReply reply;
        reply.status = status;
        reply.body = body;
        return reply;
    }

    // Declared before http, so it is built first and destroyed last: the client is gone before its
    // server goes.
    std::unique_ptr<BackendStandin> standin;
    HttpClient http;
};

TEST_F(HttpTest, ScriptedRepliesArriveInOrderThenTheUsualAnswer)
{
    const QString path = QStringLiteral("/api/panels/board");
    standin->queueReply(path, withStatus(503));
    standin->queueReply(path, withStatus(503));
    standin->queueReply(path, withStatus(200, R"({"rows":[]})"));

    // The replies are queued under the bare path and the request adds a query, so the lookup has
    // to ignore the query.
    const QUrl board = url(path + QStringLiteral("?preset=us"));
    EXPECT_EQ(http.get(board).status, 503);
    EXPECT_EQ(http.get(board).status, 503);
    const testing::Response third = http.get(board);
    EXPECT_EQ(third.status, 200);
    EXPECT_EQ(third.body, QByteArray(R"({"rows":[]})"));
    EXPECT_EQ(http.get(board).status, 404) << "the queue is used up";
}

TEST_F(HttpTest, ScriptedReplyCarriesItsStatusAndHeaders)
{
    HttpReply reply = withStatus(422, R"({"asOf":1,"reason":"past_tape_edge"})");
    reply.headers.emplaceBack("X-Standin", "scripted");
    standin->queueReply(QStringLiteral("/api/chart/similar"), reply);
    const testing::Response response = http.get(url(QStringLiteral("/api/chart/similar?symbol=ES&t=1&k=30&n=25")));
    EXPECT_EQ(response.status, 422);
    EXPECT_EQ(response.header("X-Standin"), QByteArray("scripted"));
    EXPECT_EQ(response.json().value(QStringLiteral("reason")).toString(), QStringLiteral("past_tape_edge"));
}

TEST_F(HttpTest, ScriptedReplyCanBeDelayed)
{
    HttpReply late = withStatus(200, "{}");
    late.delayMs = 300;
    standin->queueReply(QStringLiteral("/api/scripted-only"), late);
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(http.get(url(QStringLiteral("/api/scripted-only"))).status, 200);
    // The timer starts before the request, so the span holds the delay and the round trip. There
    // is no upper bound, because a busy machine can stretch it.
    EXPECT_GE(elapsed.elapsed(), 300);
}

TEST_F(HttpTest, ScriptedReplyCanBeCut)
{
    struct Case {
        const char* name;
        // Zero is a real cut that closes before the first byte, not a way to say "no cut".
        int cutAfterBytes;
    };
    for (const Case c : {Case{"closed without a reply", 0}, Case{"cut inside the body", 60}}) {
        HttpReply cut = withStatus(200, QByteArray(1000, 'x'));
        cut.cutAfterBytes = c.cutAfterBytes;
        standin->queueReply(QStringLiteral("/api/scripted-only"), cut);
        const testing::Response response = http.get(url(QStringLiteral("/api/scripted-only")));
        EXPECT_NE(response.error, QNetworkReply::NoError) << c.name;
        EXPECT_NE(response.body.size(), 1000) << c.name;
    }
}

TEST_F(HttpTest, RecordShowsTheAuthorizationHeaderTheClientSent)
{
    const QByteArray token = standin->tokens().issueAccess(QStringLiteral("demo"), QStringLiteral("pro"));
    http.get(url(QStringLiteral("/api/panels/market-status")), {{"Authorization", "Bearer " + token}});
    const QList<HttpRequest> recorded = standin->recorder().requests(QStringLiteral("/api/panels/market-status"));
    // Asserted, because first() below must not be called on an empty list.
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded.first().method, QByteArray("GET"));
    EXPECT_EQ(recorded.first().header("authorization"), "Bearer " + token);
    EXPECT_EQ(recorded.first().bearerToken(), token);
}

TEST_F(HttpTest, MalformedRequestsGetAJsonErrorAndTheServerCarriesOn)
{
    struct Case {
        const char* name;
        QByteArray request;
        int status;
    };
    // The big header has 70,000 bytes against a limit of 65,536. The big body is merely announced,
    // 2,000,000 bytes against 1,048,576, so the refusal must come from the header alone. Cases
    // that are valid HTTP, such as the unknown path, carry Connection: close to end rawExchange's
    // wait.
    const Case cases[] = {
        {"not HTTP", "hello there\r\n\r\n", 400},
        {"unknown version", "GET / HTTP/3\r\n\r\n", 400},
        {"target without a slash", "GET api HTTP/1.1\r\n\r\n", 400},
        {"header without a colon", "GET / HTTP/1.1\r\nno colon here\r\n\r\n", 400},
        {"head over 64 KiB", "GET / HTTP/1.1\r\nX-Big: " + QByteArray(70'000, 'a') + "\r\n\r\n", 431},
        {"body over 1 MiB", "POST /api/panels/activation HTTP/1.1\r\nContent-Length: 2000000\r\n\r\n", 413},
        {"chunked body", "POST /api/panels/activation HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 501},
        {"negative length", "POST /x HTTP/1.1\r\nContent-Length: -5\r\n\r\n", 400},
        {"unknown path", "GET /nowhere HTTP/1.1\r\nConnection: close\r\n\r\n", 404},
        {"wrong method", "DELETE /api/chart HTTP/1.1\r\nConnection: close\r\n\r\n", 405},
        {"report that is not JSON",
         "POST /api/support/dorizar-crash HTTP/1.1\r\nConnection: close\r\nContent-Length: 3\r\n\r\nabc", 400},
        {"stream path without upgrade", "GET /ws HTTP/1.1\r\nConnection: close\r\n\r\n", 400},
        {"handshake of another version",
         "GET /ws HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 8\r\n"
         "Sec-WebSocket-Key: abc\r\n\r\n",
         400},
    };
    for (const Case& c : cases) {
        const RawResponse response = rawExchange(*standin, c.request);
        EXPECT_EQ(response.status, c.status) << c.name;
        EXPECT_TRUE(response.json.value(QStringLiteral("error")).isString()) << c.name;
        // Asked after each case, so a server that stopped answering is blamed on the request that
        // caused it.
        EXPECT_EQ(http.get(url(QStringLiteral("/api/panels/market-status"))).status, 200) << "after " << c.name;
    }
}

TEST_F(HttpTest, PipelinedRequestsAreAnsweredInOrder)
{
    // Both requests go out in one write. The second alone asks for a close, which keeps the
    // connection open for the first answer and still ends the wait.
    const RawResponse response = rawExchange(*standin, "GET /api/panels/market-status HTTP/1.1\r\n\r\n"
                                                       "GET /nowhere HTTP/1.1\r\nConnection: close\r\n\r\n");
    const qsizetype ok = response.bytes.indexOf("HTTP/1.1 200 OK");
    const qsizetype missing = response.bytes.indexOf("HTTP/1.1 404 Not Found");
    // A missing 200 would give -1, and the comparison below would then hold for a 404 found at any
    // place.
    ASSERT_GE(ok, 0);
    EXPECT_GT(missing, ok);
}

}  // namespace
}  // namespace veltrane::standin

#include "services/ReplyBodyCap.h"

#include "AuthTestSupport.h"
#include "TestHttpServer.h"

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
#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace veltrane {
namespace {

constexpr qint64 kCap = kMiB;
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

// Answers one GET on 127.0.0.1 from a thread of its own with a body of `size` bytes, sent as
// fast as the client takes it, so it goes on sending while the client's thread is busy.
class ThreadedBodyServer {
public:
    explicit ThreadedBodyServer(qint64 size)
    {
        std::promise<quint16> listening;
        port_ = listening.get_future();
        thread_ = std::thread([this, size, listening = std::move(listening)]() mutable {
            QTcpServer server;
            listening.set_value(server.listen(QHostAddress::LocalHost) ? server.serverPort() : 0);
            if (server.waitForNewConnection(10000))
                serve(*server.nextPendingConnection(), size);
        });
    }
    ~ThreadedBodyServer()
    {
        stop_ = true;
        thread_.join();
    }
    ThreadedBodyServer(const ThreadedBodyServer&) = delete;
    ThreadedBodyServer& operator=(const ThreadedBodyServer&) = delete;

    QUrl url() { return QUrl(QStringLiteral("http://127.0.0.1:%1/body").arg(port_.get())); }
    // Body bytes handed to the kernel so far.
    qint64 sent() const { return sent_; }

private:
    void serve(QTcpSocket& socket, qint64 size)
    {
        QByteArray head;
        while (!head.contains("\r\n\r\n") && socket.waitForReadyRead(10000))
            head += socket.readAll();
        socket.write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                     QByteArray::number(size) + "\r\n\r\n");
        const QByteArray chunk(64 * 1024, 'x');
        qint64 queued = 0;
        while (!stop_ && socket.state() == QAbstractSocket::ConnectedState && sent_ < size) {
            if (socket.bytesToWrite() < chunk.size() && queued < size) {
                socket.write(chunk.constData(), std::min<qint64>(chunk.size(), size - queued));
                queued += std::min<qint64>(chunk.size(), size - queued);
            }
            socket.waitForBytesWritten(50);
            sent_ = queued - socket.bytesToWrite();
        }
    }

    std::future<quint16> port_;
    std::atomic<qint64> sent_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Keeps this thread computing, its events unserved, until `enough` holds or a bounded
// amount of work is done.
template <typename Enough>
void computeWithoutServingEvents(Enough enough)
{
    QByteArray digest(32, '\0');
    QElapsedTimer bound;
    bound.start();
    while (!enough() && bound.elapsed() < 2000)
        digest = QCryptographicHash::hash(digest, QCryptographicHash::Sha256);
}

TEST(ReplyBodyCapAtTheSocket, ABusyReplyThreadBuffersNoMoreThanTheCap)
{
    auth_test::coreApp();
    constexpr qint64 kBody = 64 * kMiB;
    ThreadedBodyServer server(kBody);
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(server.url()));
    // Watched ahead of the cap, which closes the reply as soon as it fires.
    qint64 mostBuffered = 0;
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [&] { mostBuffered = std::max(mostBuffered, reply->bytesAvailable()); });
    capReplyBody(reply, kCap);
    std::unique_ptr<QNetworkReply> owned(reply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.sent() > 0; }, 10000));

    computeWithoutServingEvents([&] { return server.sent() >= 16 * kCap; });

    ASSERT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000));
    EXPECT_LE(mostBuffered, kCap + 64 * 1024) << "of " << server.sent() << " bytes sent";
    EXPECT_TRUE(replyTooLarge(*reply));
    EXPECT_EQ(replyErrorText(*reply), QStringLiteral("reply larger than 1 MiB"));
}

} // namespace
} // namespace veltrane

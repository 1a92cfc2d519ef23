#include "services/ReplyBodyCap.h"

#include "AuthTestSupport.h"
#include "TestHttpServer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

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

} // namespace
} // namespace veltrane

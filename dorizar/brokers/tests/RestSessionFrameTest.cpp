// The address a polled broker session asks (the endpoint's base, a stand-in in tests, or the
// broker's https host, with the path appended once) and how its requests travel.
#include "brokers/RestSessionFrame.h"

#include "BrokersTestApp.h"
#include "TestHttpServer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(RestSessionFrameTest, ThePathGoesUnderTheBaseOrTheBrokersHost)
{
    struct Case {
        const char* base;
        const char* expected;
    };
    // An empty base falls back to https and the broker's host. Otherwise the base's own prefix is
    // kept and a closing slash is not doubled: "/prefix" and "/prefix/" both give
    // "/prefix/v2/account".
    const Case cases[] = {
        {"", "https://api.example.com/v2/account"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/v2/account"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/v2/account"},
        {"http://127.0.0.1:8080/prefix/", "http://127.0.0.1:8080/prefix/v2/account"},
        {"http://127.0.0.1:8080/prefix", "http://127.0.0.1:8080/prefix/v2/account"},
    };
    // Declared outside the loop so that it outlives each frame built on it.
    QObject owner;
    for (const Case& c : cases) {
        RestSessionFrame frame(&owner);
        frame.endpoint.baseUrl = QUrl(QString::fromLatin1(c.base));
        EXPECT_EQ(frame.urlFor("api.example.com", QStringLiteral("/v2/account")).toString(),
                  QString::fromLatin1(c.expected))
            << c.base;
    }
}

// A session's requests carry its keys: a redirect to another origin must never take them there.
TEST(RestSessionFrameTest, ARedirectIsNotFollowedAndAnUnansweredRequestEndsAtItsTimeOut)
{
    ensureApp();
    test::TestHttpServer broker;
    // A second server listens on its own port, which makes it a different origin; its request list
    // shows whether the redirect was followed.
    test::TestHttpServer elsewhere;
    ASSERT_TRUE(broker.listen());
    ASSERT_TRUE(elsewhere.listen());
    broker.script("/v2/account", {test::HttpReply{302, {{"Location", elsewhere.baseUrl().toUtf8() + "/v2/account"}}, {}}});
    broker.script("/v2/slow", {test::replyWithBody("{}", 200, 600'000)});

    QObject owner;
    RestSessionFrame frame(&owner);
    frame.endpoint.baseUrl = QUrl(broker.baseUrl());
    frame.endpoint.requestTimeoutMs = 200;
    QNetworkAccessManager network;
    // The host passed to urlFor has no effect here because the base is set. The wait uses EXPECT,
    // since gtest's ASSERT macros cannot be used in a function that returns a value.
    const auto send = [&](const char* path) {
        QNetworkRequest request = frame.jsonRequest(frame.urlFor("unused.example", QString::fromLatin1(path)));
        request.setRawHeader("APCA-API-KEY-ID", "PKID1");
        QNetworkReply* reply = network.get(request);
        EXPECT_TRUE(QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000)) << path;
        // Deletion is only scheduled, so the returned pointer is good until the event loop runs
        // again. Each reply must therefore be examined before the next send.
        reply->deleteLater();
        return reply;
    };

    const QNetworkReply* redirected = send("/v2/account");
    EXPECT_EQ(redirected->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 302);
    EXPECT_TRUE(elsewhere.requests().isEmpty()) << "the key went to another origin";

    const QNetworkReply* unanswered = send("/v2/slow");
    // Qt reports a transfer ended by its time-out as a cancelled operation. The 200 ms limit falls
    // well inside the 5 s wait, so the request ends before the wait does.
    EXPECT_EQ(unanswered->error(), QNetworkReply::OperationCanceledError) << "ended by the frame's time-out";
}

} // namespace
} // namespace veltrane

#include "StandinTestSupport.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::startStandin;
using testing::waitFor;

// Keeps nothing and sends nothing, like the terminal's refresh client.
class NoCookies : public QNetworkCookieJar {
public:
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// The terminal's side of the browser hand-off: a one-shot loopback listener.
class LoopbackListener {
public:
    LoopbackListener()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            QTcpSocket* socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                const QByteArray line = socket->readLine().trimmed();
                if (requestLine.isEmpty())
                    requestLine = line;
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                socket->disconnectFromHost();
            });
        });
    }
    quint16 port() const { return server.serverPort(); }
    QUrlQuery callbackQuery() const
    {
        const QByteArray target = requestLine.split(' ').value(1);
        return QUrlQuery(QUrl(QStringLiteral("http://127.0.0.1") + QString::fromUtf8(target)).query());
    }

    QTcpServer server;
    QByteArray requestLine;
};

QJsonObject tokenClaims(const QString& token)
{
    const QStringList parts = token.split(u'.');
    if (parts.size() != 3)
        return {};
    const auto decoded = QByteArray::fromBase64Encoding(parts[1].toLatin1(), QByteArray::Base64UrlEncoding);
    return decoded ? QJsonDocument::fromJson(*decoded).object() : QJsonObject();
}

QByteArray refreshCookieOf(const testing::Response& response)
{
    const QByteArray setCookie = response.header("Set-Cookie");
    const QByteArray first = setCookie.split(';').first();
    return first.startsWith("refresh_token=") ? first.mid(int(qstrlen("refresh_token="))) : QByteArray();
}

class AuthTest : public ::testing::Test {
protected:
    AuthTest()
    {
        StandinOptions options;
        options.clockMs = [this] { return nowMs; };
        standin = startStandin(options);
        http.manager().setCookieJar(new NoCookies);
    }

    testing::Response refresh(const QByteArray& cookie)
    {
        const QList<QPair<QByteArray, QByteArray>> headers =
            cookie.isEmpty() ? QList<QPair<QByteArray, QByteArray>>() : QList<QPair<QByteArray, QByteArray>>{{"Cookie", "refresh_token=" + cookie}};
        return http.post(endpoint(*standin, QStringLiteral("/api/auth/refresh")), {}, headers);
    }

    QUrlQuery signIn(const QString& state)
    {
        LoopbackListener listener;
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("redirect"), QStringLiteral("http://127.0.0.1:%1").arg(listener.port()));
        query.addQueryItem(QStringLiteral("state"), QString::fromUtf8(QUrl::toPercentEncoding(state)));
        query.addQueryItem(QStringLiteral("device"), QStringLiteral("ab12"));
        QUrl page = endpoint(*standin, QStringLiteral("/dorizar-auth"));
        page.setQuery(query);
        const testing::Response response = http.get(page);
        EXPECT_EQ(response.status, 200) << "the browser ends on the listener's page";
        EXPECT_TRUE(waitFor([&] { return !listener.requestLine.isEmpty(); }));
        EXPECT_TRUE(listener.requestLine.startsWith("GET /?")) << listener.requestLine.toStdString();
        return listener.callbackQuery();
    }

    qint64 nowMs = 1'719'754'207'123;
    std::unique_ptr<BackendStandin> standin;
    HttpClient http;
};

TEST_F(AuthTest, SignInPageHandsTheTokensToTheLoopbackListener)
{
    const QString state = QStringLiteral("5b1f7c2e-0c1d-4a51-9d7a-3c2b1a0f9e8d");
    const QUrlQuery callback = signIn(state);

    const QString access = callback.queryItemValue(QStringLiteral("access"), QUrl::FullyDecoded);
    EXPECT_EQ(access.count(u'.'), 2);
    const QJsonObject claims = tokenClaims(access);
    EXPECT_EQ(claims.value(QStringLiteral("sub")).toString(), QStringLiteral("demo"));
    EXPECT_EQ(claims.value(QStringLiteral("role")).toString(), QStringLiteral("pro"));
    EXPECT_EQ(claims.value(QStringLiteral("exp")).toInteger(), nowMs / 1000 + 3600);
    EXPECT_TRUE(standin->tokens().verify(access.toLatin1()));
    EXPECT_FALSE(callback.queryItemValue(QStringLiteral("refresh")).isEmpty());
    EXPECT_EQ(callback.queryItemValue(QStringLiteral("role")), QStringLiteral("pro"));
    EXPECT_EQ(callback.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded), state);
    EXPECT_EQ(callback.queryItemValue(QStringLiteral("ttl")), QStringLiteral("3600"));

    const QList<HttpRequest> pages = standin->recorder().requests(QStringLiteral("/dorizar-auth"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages.first().queryItem(QStringLiteral("device")), QStringLiteral("ab12"));
}

TEST_F(AuthTest, StateComesBackExactlyAsSent)
{
    const QString state = QStringLiteral("a&b=c #d+e%");
    EXPECT_EQ(signIn(state).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded), state);
}

TEST_F(AuthTest, TokensGoOnlyToALoopbackListener)
{
    const char* const redirects[] = {"http://evil.example:8080", "https://127.0.0.1:4000", "http://127.0.0.1",
                                     "http://127.0.0.1:4000/steal", "http://user@127.0.0.1:4000", "", "not a url"};
    for (const char* redirect : redirects) {
        QUrl page = endpoint(*standin, QStringLiteral("/dorizar-auth"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("redirect"), QString::fromUtf8(QUrl::toPercentEncoding(QString::fromLatin1(redirect))));
        query.addQueryItem(QStringLiteral("state"), QStringLiteral("s"));
        page.setQuery(query);
        const testing::Response response = http.get(page);
        EXPECT_EQ(response.status, 400) << redirect;
        EXPECT_TRUE(response.header("Location").isEmpty()) << redirect;
        EXPECT_TRUE(response.json().value(QStringLiteral("error")).isString()) << redirect;
    }
}

TEST_F(AuthTest, RefreshRotatesTheCookieAndRefusesSpentOnes)
{
    const QByteArray first = signIn(QStringLiteral("s")).queryItemValue(QStringLiteral("refresh")).toLatin1();

    const testing::Response renewed = refresh(first);
    ASSERT_EQ(renewed.status, 200);
    const QString access = renewed.json().value(QStringLiteral("access_token")).toString();
    EXPECT_TRUE(standin->tokens().verify(access.toLatin1()));
    EXPECT_EQ(renewed.json().value(QStringLiteral("user")).toObject().value(QStringLiteral("role")).toString(),
              QStringLiteral("pro"));
    const QByteArray second = refreshCookieOf(renewed);
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(second, first);

    EXPECT_EQ(refresh(first).status, 401) << "a spent cookie";
    EXPECT_EQ(refresh(second).status, 200);
    EXPECT_EQ(refresh("garbage").status, 401);
    EXPECT_EQ(refresh(access.toLatin1()).status, 401) << "an access token is no refresh token";
    EXPECT_EQ(refresh({}).status, 401);
    EXPECT_EQ(http.get(endpoint(*standin, QStringLiteral("/api/auth/refresh"))).status, 405);
}

TEST_F(AuthTest, ExpiredOrForeignBearerTokensAreRefused)
{
    const QByteArray token = standin->tokens().issueAccess(QStringLiteral("demo"), QStringLiteral("pro"));
    const QUrl chart = endpoint(*standin, QStringLiteral("/api/chart?symbol=ES&resolution=1m"));
    EXPECT_EQ(http.get(chart, {{"Authorization", "Bearer " + token}}).status, 200);
    EXPECT_EQ(http.get(chart, {{"Authorization", "Bearer x.eyJleHAiOjk5OTk5OTk5OTl9.y"}}).status, 401);
    nowMs += 2 * 3'600'000;
    const testing::Response expired = http.get(chart, {{"Authorization", "Bearer " + token}});
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.json().value(QStringLiteral("error")).toString(), QStringLiteral("Invalid or expired token"));
    EXPECT_EQ(http.get(chart).status, 200) << "guests are served";
}

}  // namespace
}  // namespace veltrane::standin

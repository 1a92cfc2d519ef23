// A stream refused for an expired token recovers through the sign-in service: the
// refresh goes out with the refresh cookie and the stream reconnects with the new token.

#include "marketdata/StreamAuthWiring.h"
#include "marketdata/WsStreamClient.h"
#include "services/AuthManager.h"
#include "services/BackendAddress.h"
#include "services/KeychainBackend.h"
#include "services/LogRing.h"
#include "services/Logger.h"
#include "services/SessionToken.h"
#include "services/tests/AuthTestSupport.h"
#include "services/tests/LogTestSupport.h"

#include "CoreApp.h"
#include "ScopedSettingsStore.h"
#include "StreamServerFixture.h"
#include "services/tests/TestHttpServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

namespace veltrane {
namespace {

using test::kNever;
using testing_support::ScopedEnv;

// 2026-09-30T15:00:00Z.
constexpr int64_t kStartMs = 1790780400000;
// An upper bound for the waits below, not a pause: each qWaitFor returns as soon as its condition
// holds.
constexpr int kWaitMs = 5000;
const QString kExpiredFrame = QStringLiteral(R"({"type":"error","message":"Invalid or expired token"})");

// Builds a token whose payload holds the subject and an expiry in seconds. The expiry goes in as a
// double, JSON's number type in Qt; whole seconds of this size fit a double exactly.
QString expiringJwt(const QString& subject, int64_t expSecs)
{
    return test::testJwt(
        QJsonDocument(QJsonObject{{"sub", subject}, {"exp", static_cast<double>(expSecs)}}).toJson(QJsonDocument::Compact));
}

// Full decoding undoes percent-encoding, so the result can be compared directly with the token
// that was handed to the manager.
QString tokenInUrl(const QUrl& url)
{
    return QUrlQuery(url).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
}

// Joins a real AuthManager and a real WsStreamClient to a local stream server and a local sign-in
// backend. Both objects read one clock, so adding to clockMs_ ages the sign-in and the stream
// together without waiting.
class AuthRecoveryTest : public test::QtFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.isValid());
        ASSERT_NE(stream_.port(), 0);
        ASSERT_TRUE(backend_.listen());
        // The addresses hold ports known only once the servers run, which is why these two
        // variables are optionals filled here and not in the member initializers. They are set
        // before the manager and the client are created.
        api_.emplace("VELTRANE_API_URL", backend_.baseUrl().toStdString());
        ws_.emplace("VELTRANE_WS_URL", stream_.baseUrl().toStdString());
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
        QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
        settings_.emplace(temp_.path() + QStringLiteral("/config"));
        setKeychainBackend(&keychain_);
        // The session token and its source belong to the process, not to the fixture, so a value
        // left by an earlier test would otherwise show up here.
        setSessionToken({});
        setSessionTokenSource({});
        testing_support::clearLogRing();
        initLogging();

        auth_ = std::make_unique<AuthManager>();
        auth_->setClock([this] { return clockMs_.load(); });
        client_ = std::make_unique<WsStreamClient>(nullptr);
        WsStreamClient::Timing timing;
        timing.nowMs = [this] { return clockMs_.load(); };
        // The periodic timers are set to kNever, so the traffic under test comes from the sign-in,
        // the pushed frames and the reconnect.
        timing.pingMs = kNever;
        timing.rttMs = kNever;
        timing.staleCheckMs = kNever;
        // Ignores the attempt number, so a reconnect follows after 1 ms instead of a growing wait.
        timing.reconnectWaitMs = [](int) { return 1; };
        client_->setTiming(timing);
        wireStreamAuth(*client_, *auth_);
    }

    // Undoes the setup in reverse: the client goes before the manager it was wired to, and the
    // keychain pointer is cleared while keychain_, a member, still exists.
    void TearDown() override
    {
        client_.reset();
        auth_.reset();
        shutdownLogging();
        setKeychainBackend(nullptr);
        setSessionToken({});
    }

    // Pushes one frame and returns once the client has handled it: the counter is connected
    // after the client, so it runs after the client's handler.
    void pushAndSettle(const QString& frame)
    {
        // Looked up on every call, because the socket may be a different one after a reconnect.
        QWebSocket* socket = client_->findChild<QWebSocket*>();
        ASSERT_NE(socket, nullptr);
        int handled = 0;
        const auto counter = QObject::connect(socket, &QWebSocket::textMessageReceived, [&] { ++handled; });
        stream_.push(frame);
        EXPECT_TRUE(QTest::qWaitFor([&] { return handled == 1; }, kWaitMs));
        // The lambda refers to the local counter, so the connection has to end before this
        // function returns.
        QObject::disconnect(counter);
    }

    static QString logRingText() { return QString::fromStdString(renderLogRing().text); }

    // Declared first because the initializer of home_ reads its path; it is therefore also the
    // last member destroyed.
    QTemporaryDir temp_{QDir::tempPath() + QStringLiteral("/authrecovery-XXXXXX")};
    std::optional<testing_support::ScopedSettingsStore> settings_; // ends before the folder goes
    ScopedEnv home_{"HOME", temp_.path().toStdString()};
    ScopedEnv envToken_{"VELTRANE_WS_TOKEN", std::nullopt};
    ScopedEnv noRefresh_{"VELTRANE_NO_LIVE_REFRESH", std::nullopt};
    ScopedEnv level_{"VELTRANE_LOG_LEVEL", "debug"};
    std::optional<ScopedEnv> api_;
    std::optional<ScopedEnv> ws_;
    auth_test::FakeKeychain keychain_;
    test::StreamServer stream_;
    test::TestHttpServer backend_;
    std::atomic<int64_t> clockMs_{kStartMs};
    std::unique_ptr<AuthManager> auth_;
    std::unique_ptr<WsStreamClient> client_;
};

TEST_F(AuthRecoveryTest, ExpiredTokenRefreshesThroughTheSignInServiceAndReconnects)
{
    // The expiry is in seconds while the clock is in milliseconds. By that clock the first token
    // has 3600 s left, so it is the server's refusal, not its age, that starts the refresh.
    const int64_t startSecs = kStartMs / 1000;
    const QString stale = expiringJwt(QStringLiteral("u1"), startSecs + 3600);
    const QString fresh = expiringJwt(QStringLiteral("u1"), startSecs + 7200);
    // The new access token travels in the body and the new refresh token in the cookie; both are
    // checked further down.
    backend_.script("/api/auth/refresh",
                    {test::HttpReply{200,
                                     {{"Set-Cookie", "refresh_token=refresh-2; Path=/; HttpOnly"}},
                                     QJsonDocument(QJsonObject{{"access_token", fresh}}).toJson(QJsonDocument::Compact),
                                     0}});

    // The sign-in reaches the stream through the wiring, before it connects.
    auth_->signInWithTokens(stale, QStringLiteral("refresh-1"), 3600, QStringLiteral("pro"));
    client_->start();
    ASSERT_TRUE(QTest::qWaitFor([this] { return client_->isConnected(); }, kWaitMs));
    ASSERT_EQ(stream_.connectionCount(), 1);
    EXPECT_EQ(tokenInUrl(stream_.requestUrls.at(0)), stale);

    // Past the sign-in guard, the stream is refused for an expired token.
    clockMs_ += 150000;
    QSignalSpy rejected(client_.get(), &WsStreamClient::authRejected);
    pushAndSettle(kExpiredFrame);
    EXPECT_EQ(rejected.size(), 1);

    ASSERT_TRUE(backend_.waitForRequests(1));
    const test::HttpRequestRecord refresh = backend_.requests().at(0);
    EXPECT_EQ(refresh.method, "POST");
    EXPECT_EQ(refresh.path, "/api/auth/refresh");
    EXPECT_EQ(refresh.header("Cookie"), "refresh_token=refresh-1");

    // Both conditions are needed: the server can count the second connection before the client
    // reports it open, and isConnected() alone could still describe the first one.
    ASSERT_TRUE(QTest::qWaitFor([this] { return stream_.connectionCount() == 2 && client_->isConnected(); }, kWaitMs));
    EXPECT_EQ(tokenInUrl(stream_.requestUrls.at(1)), fresh);
    // Every backend client reads the refreshed token without further wiring.
    EXPECT_EQ(sessionToken(), fresh);
    EXPECT_EQ(currentSessionToken(), fresh);
    // The stored entry has moved from refresh-1 to the value of the reply's cookie, so the next
    // refresh can use the new one.
    EXPECT_EQ(keychain_.entries[QString::fromLatin1(kRefreshTokenEntry)], QStringLiteral("refresh-2"));

    // A second refusal within 30 s is left alone: no second refresh, no third connection.
    clockMs_ += 10000;
    pushAndSettle(kExpiredFrame);
    // The count stays at one, so the client does not even emit the signal for the second refusal;
    // it is not merely ignored by the manager.
    EXPECT_EQ(rejected.size(), 1);
    EXPECT_FALSE(auth_->refreshInFlight());
    EXPECT_EQ(backend_.requests().size(), 1);
    EXPECT_EQ(stream_.connectionCount(), 2);

    // The log level is debug here, so the check also covers the most detailed messages written
    // during sign-in, refresh and reconnect.
    const QString log = logRingText();
    EXPECT_FALSE(log.contains(stale));
    EXPECT_FALSE(log.contains(fresh));
    EXPECT_FALSE(log.contains(QStringLiteral("refresh-1")));
}

} // namespace
} // namespace veltrane

// The market stream and the chart history as the running terminal wires them to the
// sign-in: a refused token is refreshed and the stream reconnects with the new one, a
// signed-in user's delayed history asks for a refresh, and prints are released once
// nothing follows their symbol.

#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/DemoDataLoader.h"
#include "marketdata/LiveChartFetcher.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/SymbolBus.h"
#include "services/AuthManager.h"
#include "services/KeychainBackend.h"
#include "services/SessionToken.h"
#include "shell/StreamSymbolFollowers.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellPanelHelpers.h"

#include "BackendStandin.h"
#include "StandinOnLoopback.h"
#include "ShellTestSupport.h"
#include "StreamServerFixture.h"
#include "TestHttpServer.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;
using testing_support::waitFor;

// Each wait ends at its event; the bound only has to outlast the stream's reconnect
// back-off (1 s doubling) under a fully loaded CI machine, where 15 s was once too short.
constexpr int kSessionWaitMs = 40000;

// Answers at once: the entries it holds, "not found" for the rest.
class SessionWiringKeychain final : public KeychainBackend {
public:
    QHash<QString, QString> entries;

    void start(KeychainOperation operation, const QString&, const QString& key, const QString& value,
               Done done) override
    {
        KeychainResult result{kKeychainEntryNotFound, QStringLiteral("not found"), {}};
        if (operation == KeychainOperation::Write) {
            entries.insert(key, value);
            result = {kKeychainNoError, {}, {}};
        } else if (operation == KeychainOperation::Delete) {
            entries.remove(key);
            result = {kKeychainNoError, {}, {}};
        } else if (entries.contains(key)) {
            result = {kKeychainNoError, {}, entries.value(key)};
        }
        QTimer::singleShot(0, [done = std::move(done), result] { done(result); });
    }
};

class StreamSessionWiringTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        setKeychainBackend(&keychain);
        setSessionToken(QString());
    }
    void TearDown() override
    {
        setKeychainBackend(nullptr);
        setSessionToken(QString());
        ShellFixture::TearDown();
    }

    // Backend requests and the refresh go to `backend`, the market stream to `stream`.
    void pointTerminalAt(const test::TestHttpServer& backend, const test::StreamServer& stream)
    {
        addresses.set("VELTRANE_BACKEND_URL", backend.baseUrl().toStdString());
        addresses.set("VELTRANE_API_URL", backend.baseUrl().toStdString());
        addresses.set("VELTRANE_WS_URL", stream.baseUrl().toStdString());
    }

    SessionWiringKeychain keychain;
    // Points the terminal's addresses somewhere for one test.
    testing_support::ScopedEnvs addresses;
    ScopedEnv noRefresh{"VELTRANE_NO_LIVE_REFRESH", std::nullopt};
};

// Made after the stand-ins and clocks it uses, so it goes before them.
std::unique_ptr<MainShellWindow> startedSessionShell()
{
    return std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, false);
}

// -- a refused stream token --

TEST_F(StreamSessionWiringTest, AnExpiredStreamTokenIsRefreshedAndTheStreamReconnectsWithTheNewOneAsIsARoleChange)
{
    qint64 standinMs = QDateTime::currentMSecsSinceEpoch();
    standin::StandinOptions options;
    options.clockMs = [&standinMs] { return standinMs; };
    testing_support::StandinOnLoopback backend;
    ASSERT_TRUE(backend.startStandinForTerminal(options));

    int64_t authMs = QDateTime::currentMSecsSinceEpoch();
    auto shell = startedSessionShell();
    ASSERT_TRUE(waitFor([&] { return backend.requestCount(QStringLiteral("/ws")) == 1; }));
    shell->authManager->setClock([&authMs] { return authMs; });
    // Only the stream's refusal may ask for the refresh here: a chart request refused first
    // would refresh the token before the stream reconnected with the stale one.
    ASSERT_TRUE(QObject::disconnect(shell->chartFetcher, &LiveChartFetcher::authStale, shell->authManager,
                                    &AuthManager::refreshNow));

    // Tokens of an hour ago: the access token has expired, its refresh token has not.
    const QString subject = backend.standin().tokens().defaultSubject();
    const QString stale = QString::fromLatin1(backend.standin().tokens().issueAccess(subject, QStringLiteral("pro")));
    const QString refresh = QString::fromLatin1(backend.standin().tokens().issueRefresh(subject, QStringLiteral("pro")));
    standinMs += 2 * 3600 * 1000;
    ASSERT_FALSE(backend.standin().tokens().verify(stale.toLatin1()).has_value());
    shell->authManager->signInWithTokens(stale, refresh, 3600, QStringLiteral("pro"));
    // Past the sign-in guard by the time the stream refuses the token.
    authMs += 150000;

    // The stream reconnects with the stale token, is refused, and the refusal refreshes it.
    const auto streamTokens = [&backend] {
        QStringList tokens;
        for (const standin::HttpRequest& request : backend.requestsTo(QStringLiteral("/ws")))
            tokens << request.queryItem(QStringLiteral("token"));
        return tokens;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return streamTokens().contains(stale); }, kSessionWaitMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !backend.requestsTo(QStringLiteral("/api/auth/refresh")).isEmpty(); }, kSessionWaitMs));
    const standin::HttpRequest sent = backend.requestsTo(QStringLiteral("/api/auth/refresh")).first();
    EXPECT_EQ(sent.cookie("refresh_token"), refresh.toLatin1());

    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->authManager->token() != stale; }, kSessionWaitMs));
    const QString fresh = shell->authManager->token();
    ASSERT_TRUE(backend.standin().tokens().verify(fresh.toLatin1()).has_value()) << "the stand-in's own, unexpired token";
    EXPECT_TRUE(QTest::qWaitFor([&] { return streamTokens().constLast() == fresh; }, kSessionWaitMs))
        << streamTokens().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(backend.requestCount(QStringLiteral("/api/auth/refresh")), 1);

    // A role change pushed on the user's own channel asks for a fresh token as well.
    const QString userChannel = QStringLiteral("user:") + subject;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const quint64 session : backend.standin().stream().sessionIds())
                if (backend.standin().stream().channelsOf(session).contains(userChannel))
                    return true;
            return false;
        },
        kSessionWaitMs));
    authMs += 150000;
    backend.standin().pushRoleChanged(subject, QStringLiteral("pro"), QStringLiteral("elite"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return backend.requestCount(QStringLiteral("/api/auth/refresh")) == 2; }, kSessionWaitMs));
}

// -- delayed history while signed in --

QByteArray sessionChartBody(bool delayed)
{
    QJsonObject bar{{"time", 1790000000}, {"open", 10.0}, {"high", 11.0}, {"low", 9.5}, {"close", 10.5},
                    {"volume", 100.0}};
    QByteArray body = QJsonDocument(QJsonObject{{"ohlc", QJsonArray{bar}}}).toJson(QJsonDocument::Compact);
    if (delayed)
        body.insert(1, "\"delayed\":true,");
    return body;
}

QString sessionAccessToken(int64_t expSecs)
{
    return test::testJwt(QJsonDocument(QJsonObject{{"sub", "u1"}, {"exp", static_cast<double>(expSecs)}})
                             .toJson(QJsonDocument::Compact));
}

TEST_F(StreamSessionWiringTest, DelayedHistoryIsRefusedOnlyWhileAUserIsSignedIn)
{
    test::TestHttpServer backend;
    ASSERT_TRUE(backend.listen());
    test::StreamServer stream;
    pointTerminalAt(backend, stream);
    const int64_t nowSecs = QDateTime::currentSecsSinceEpoch();
    const QString restored = sessionAccessToken(nowSecs + 3600);
    keychain.entries.insert(QString::fromLatin1(kDataTokenEntry), restored);

    auto shell = startedSessionShell();
    LiveChartFetcher* fetcher = shell->chartFetcher;
    ASSERT_NE(fetcher, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell->authManager->keychainLoadPending(); }, 5000));
    EXPECT_TRUE(fetcher->expectLive) << "a session restored at start-up is a signed-in user";

    struct Case {
        const char* name;
        const char* symbol;
        bool signedIn;
        QString failure;  // empty: the history is stored
    };
    const Case cases[] = {
        {"signed in", "ZZQ", true, QStringLiteral("delayed payload on live tier (auth degraded) - dropped, refreshing")},
        {"signed out", "ZZR", false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.signedIn)
            shell->authManager->clearToken();
        EXPECT_EQ(fetcher->expectLive, c.signedIn);
        const QString symbol = QString::fromLatin1(c.symbol);
        backend.script("/api/chart?symbol=" + QByteArray(c.symbol) + "&resolution=1D",
                       {test::replyWithBody(sessionChartBody(true))});
        QSignalSpy arrived(fetcher, &LiveChartFetcher::historyArrived);
        QSignalSpy failed(fetcher, &LiveChartFetcher::historyFailed);
        QSignalSpy stale(fetcher, &LiveChartFetcher::authStale);

        fetcher->fetchHistory(symbol, QStringLiteral("1D"));

        const auto settled = [&] {
            for (const QList<QVariant>& args : std::as_const(failed))
                if (args.at(0).toString() == symbol)
                    return true;
            for (const QList<QVariant>& args : std::as_const(arrived))
                if (args.at(0).toString() == symbol)
                    return true;
            return false;
        };
        ASSERT_TRUE(QTest::qWaitFor(settled, kSessionWaitMs));
        EXPECT_EQ(stale.size(), c.signedIn ? 1 : 0);
        if (c.signedIn) {
            // The start-up's profile prefetch fails here too; only this symbol's reason counts.
            QString reason;
            for (const QList<QVariant>& args : std::as_const(failed))
                if (args.at(0).toString() == symbol)
                    reason = args.at(1).toString();
            EXPECT_EQ(reason, c.failure);
            EXPECT_TRUE(SnapshotStore::instance().historyJson(symbol, QStringLiteral("1D")).isEmpty());
        } else {
            EXPECT_FALSE(SnapshotStore::instance().historyJson(symbol, QStringLiteral("1D")).isEmpty());
        }
    }
}

TEST_F(StreamSessionWiringTest, DelayedHistoryWhileSignedInAsksTheSignInServiceForAFreshToken)
{
    test::TestHttpServer backend;
    ASSERT_TRUE(backend.listen());
    test::StreamServer stream;
    pointTerminalAt(backend, stream);
    const int64_t nowSecs = QDateTime::currentSecsSinceEpoch();
    const QString renewed = sessionAccessToken(nowSecs + 7200);
    backend.script("/api/auth/refresh", {test::replyWithBody(QJsonDocument(QJsonObject{{"access_token", renewed}})
                                                                 .toJson(QJsonDocument::Compact))});
    backend.script("/api/chart?symbol=ZZQ&resolution=1D", {test::replyWithBody(sessionChartBody(true))});

    int64_t authMs = QDateTime::currentMSecsSinceEpoch();
    auto shell = startedSessionShell();
    EXPECT_FALSE(shell->chartFetcher->expectLive) << "nobody signed in";
    shell->authManager->setClock([&authMs] { return authMs; });
    shell->authManager->signInWithTokens(sessionAccessToken(nowSecs + 3600), QStringLiteral("refresh-1"), 3600,
                                         QStringLiteral("pro"));
    EXPECT_TRUE(shell->chartFetcher->expectLive);
    authMs += 150000;

    QSignalSpy failed(shell->chartFetcher, &LiveChartFetcher::historyFailed);
    shell->chartFetcher->fetchHistory(QStringLiteral("ZZQ"), QStringLiteral("1D"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !backend.requestsTo("/api/auth/refresh").isEmpty(); }, kSessionWaitMs));
    EXPECT_EQ(backend.requestsTo("/api/auth/refresh").first().header("cookie"), "refresh_token=refresh-1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->authManager->token() == renewed; }, kSessionWaitMs));
    // Other symbols' start-up fetches fail against this backend too; only ZZQ's counts.
    QString reason;
    for (const QList<QVariant>& args : std::as_const(failed))
        if (args.at(0).toString() == QLatin1String("ZZQ"))
            reason = args.at(1).toString();
    EXPECT_EQ(reason, QStringLiteral("delayed payload on live tier (auth degraded) - dropped, refreshing"));
}

// -- prints released when nothing follows their symbol --

QString sessionStreamFrame(const char* type, const QString& channel)
{
    return QStringLiteral(R"({"type":"%1","channel":"%2"})").arg(QLatin1String(type), channel);
}

TEST_F(StreamSessionWiringTest, PrintsOfASymbolStayWhileOnePanelFollowsItAndGoWithTheLast)
{
    test::StreamServer stream;
    addresses.set("VELTRANE_WS_URL", stream.baseUrl().toStdString());
    auto shell = startedSessionShell();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stream.frames.join(' ').contains("ETH-PERP"); }, kSessionWaitMs));
    // Frames of one client reach the stand-in in the order they were asked for: a marker
    // asked for after a step arrives after everything that step sent.
    int markers = 0;
    const auto settle = [&] {
        const QString marker = QStringLiteral("MARK%1").arg(++markers);
        invokeStreamSymbol(shell.get(), "subscribeTrades", marker);
        return QTest::qWaitFor(
            [&] { return stream.frames.contains(sessionStreamFrame("subscribe", QStringLiteral("trades:") + marker)); },
            kSessionWaitMs);
    };
    // ZB: a symbol the default watchlist does not hold, so only these panels follow it.
    const QString unsubscribeZb = sessionStreamFrame("unsubscribe", QStringLiteral("trades:ZB"));

    // Two panels on ZB: the main chart through the symbol bus and a second chart of its own.
    shell->symbolBus->setSymbol(QStringLiteral("ZB"));
    ads::CDockWidget* second = shell->openExtraChartDock(QStringLiteral("ZB"), QString());
    shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, second);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(stream.frames.contains(sessionStreamFrame("subscribe", QStringLiteral("trades:ZB"))));

    // One moves away: the other still follows ZB.
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(stream.frames.contains(sessionStreamFrame("subscribe", QStringLiteral("trades:NQ"))));
    EXPECT_FALSE(stream.frames.contains(unsubscribeZb)) << stream.frames.join('\n').toStdString();

    // The last one moves away: ZB goes.
    qobject_cast<ChartCanvasV3*>(second->widget())->setSymbol(QStringLiteral("CL"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(stream.frames.count(unsubscribeZb), 1) << stream.frames.join('\n').toStdString();
    EXPECT_FALSE(stream.frames.contains(sessionStreamFrame("unsubscribe", QStringLiteral("trades:NQ"))));
    EXPECT_FALSE(stream.frames.contains(sessionStreamFrame("unsubscribe", QStringLiteral("trades:BTC-PERP"))));
}

TEST_F(StreamSessionWiringTest, AWatchlistEntryKeepsTheSymbolTheBusLeaves)
{
    test::StreamServer stream;
    addresses.set("VELTRANE_WS_URL", stream.baseUrl().toStdString());
    auto shell = startedSessionShell();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stream.frames.join(' ').contains("ETH-PERP"); }, kSessionWaitMs));

    shell->symbolBus->setSymbol(QStringLiteral("ZZA"));
    subscribeWatchlistSymbol(shell.get(), QStringLiteral("ZZA"));
    shell->symbolBus->setSymbol(QStringLiteral("ZZB"));
    shell->symbolBus->setSymbol(QStringLiteral("ZZC"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return stream.frames.contains(sessionStreamFrame("unsubscribe", QStringLiteral("trades:ZZB"))); }, kSessionWaitMs))
        << stream.frames.join('\n').toStdString();
    EXPECT_FALSE(stream.frames.contains(sessionStreamFrame("unsubscribe", QStringLiteral("trades:ZZA"))));
    EXPECT_EQ(stream.frames.count(sessionStreamFrame("subscribe", QStringLiteral("trades:ZZA"))), 1);
}

TEST(StreamSymbolFollowersTest, ASymbolIsJoinedByItsFirstFollowerAndLeftByItsLast)
{
    struct Step {
        const char* follower;
        const char* symbol;
        QStringList events;  // "+S" joined, "-S" left, in order
    };
    const Step steps[] = {
        {"bus", "ES", {"+ES"}},
        {"watchlist:ES", "ES", {}},
        {"bus", "ES", {}},           // unchanged
        {"bus", "NQ", {"+NQ"}},      // ES still has the watchlist
        {"watchlist:ES", "", {"-ES"}},
        {"bus", "ES", {"+ES", "-NQ"}},  // joined before left
        {"nobody", "", {}},
        {"bus", "", {"-ES"}},
    };
    StreamSymbolFollowers followers;
    QStringList events;
    QObject::connect(&followers, &StreamSymbolFollowers::firstFollowerJoined,
                     [&events](const QString& symbol) { events << QStringLiteral("+") + symbol; });
    QObject::connect(&followers, &StreamSymbolFollowers::lastFollowerLeft,
                     [&events](const QString& symbol) { events << QStringLiteral("-") + symbol; });
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.follower) + " -> " + step.symbol);
        events.clear();
        followers.follow(QString::fromLatin1(step.follower), QString::fromLatin1(step.symbol));
        EXPECT_EQ(events, step.events);
    }
    EXPECT_TRUE(followers.symbols().isEmpty());
    EXPECT_EQ(followers.followers(QStringLiteral("ES")), 0);
}

// -- saved snapshots at start-up --

TEST_F(StreamSessionWiringTest, StartUpLoadsTheSavedSnapshotFilesOnce)
{
    test::StreamServer stream;
    addresses.set("VELTRANE_WS_URL", stream.baseUrl().toStdString());
    SnapshotStore::instance().clear();
    ASSERT_TRUE(QDir().mkpath(demoSnapshotFolder()));
    QFile file(demoSnapshotFolder() + QStringLiteral("/zzs.today.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(sessionChartBody(false));
    file.close();

    auto shell = startedSessionShell();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->startupKicksDone; }, kSessionWaitMs));
    EXPECT_EQ(SnapshotStore::instance().historyJson(QStringLiteral("ZZS"), QStringLiteral("tpo")), sessionChartBody(false));
    EXPECT_TRUE(logged("DemoDataLoader: 1 cached snapshot file(s) loaded"));

    shell->deferStartupKicks();  // once per run
    std::size_t lines = 0;
    for (std::size_t at = logText().find("DemoDataLoader:"); at != std::string::npos;
         at = logText().find("DemoDataLoader:", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u);
    SnapshotStore::instance().clear();
}

} // namespace
} // namespace veltrane

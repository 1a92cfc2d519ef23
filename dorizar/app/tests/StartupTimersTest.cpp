/*
 * Arms the start-up timers on plain QObjects and watches their effects from outside: requests
 * reaching a local HTTP server, keys in the test settings and lines in the log. The fixture starts
 * the server first and then points the backend variable at it, because the address is known only
 * once it listens. Settings are written behind the caller, so the tests call waitForSettingsBehind
 * before they judge what the store holds.
 */
#include "app/StartupTimers.h"

#include "app/BootSentinel.h"
#include "services/BackendAddress.h"
#include "services/SessionToken.h"
#include "services/SettingsBehind.h"

#include "AppTestSupport.h"
#include "GuiThreadWorkRecorder.h"
#include "TestHttpServer.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTest>

#include <memory>

namespace veltrane {
namespace {

constexpr char kUsagePath[] = "/api/panels/activation";
constexpr int kShortSessionMs = 20;

class StartupTimersTest : public testing_support::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(backend_.listen());
        backend_.script(kUsagePath, {test::HttpReply{204, {}, {}, 0}});
        backendUrl_ = std::make_unique<testing_support::ScopedEnv>("VELTRANE_BACKEND_URL",
                                                                    backend_.baseUrl().toStdString());
        setSessionTokenSource([] { return QStringLiteral("tok-session"); });
    }

    void TearDown() override
    {
        // Takes back the token source set in SetUp, so that a later test does not inherit this
        // session.
        setSessionTokenSource({});
        AppFixture::TearDown();
    }

    test::TestHttpServer backend_;
    std::unique_ptr<testing_support::ScopedEnv> backendUrl_;
};

TEST_F(StartupTimersTest, SessionEventIsSentOnceWhileTheWindowLives)
{
    QObject window;
    armSessionEvent(&window, kShortSessionMs);

    ASSERT_TRUE(backend_.waitForRequests(1));
    const QJsonObject body = QJsonDocument::fromJson(backend_.requestsTo(kUsagePath).first().body).object();
    EXPECT_EQ(body.value(QStringLiteral("event")).toString(), QStringLiteral("session_10m"));
    // Five times the 20 ms session length: a repeating timer would have sent more by now.
    QTest::qWait(100);
    EXPECT_EQ(backend_.requests().size(), 1);
}

TEST_F(StartupTimersTest, SessionEventDiesWithTheWindow)
{
    auto window = std::make_unique<QObject>();
    armSessionEvent(window.get(), kShortSessionMs);
    // The owner goes before the event loop has turned, so the timer has had no chance to fire.
    window.reset();

    QTest::qWait(kShortSessionMs + 150);
    EXPECT_TRUE(backend_.requests().isEmpty());
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().contains(QStringLiteral("activation/session_10m")));
}

TEST_F(StartupTimersTest, CleanBootIsMarkedAtTheFirstTurnOfTheLoop)
{
    testing_support::TestSettings settings;
    readBootSentinel(settings);
    QObject context;

    armCleanBootMarker(&context);
    // This waits for the pending writes without turning the loop, so the mark of a boot in
    // progress must still be there.
    waitForSettingsBehind();
    EXPECT_TRUE(settings.value(QLatin1String(kBootInProgressKey)).toBool()) << "not before the loop turns";
    {
        const QByteArray store = QFileInfo(settings.fileName()).absolutePath().toUtf8();
        testing_support::FileCallRecorder recorder;
        QCoreApplication::processEvents();
        waitForSettingsBehind();
        EXPECT_EQ(recorder.callsOn(store), 0) << "the first turn of the loop waited on the disk";
    }

    testing_support::TestSettings after;
    EXPECT_FALSE(after.contains(QLatin1String(kBootInProgressKey)));
    EXPECT_EQ(after.value(QStringLiteral("boot/lastPhase")).toString(), QStringLiteral("live"));
    EXPECT_TRUE(logged("clean boot: dirty-boot sentinel cleared"));
}

} // namespace
} // namespace veltrane

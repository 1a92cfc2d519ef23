/*
 * Checks how backend addresses are put together, when a session token may travel, and what the
 * activation and launch reports send. The first tests call free functions with tables of inputs
 * and need no server. The UsageReportTest fixture points VELTRANE_BACKEND_URL at a local HTTP
 * server, and its tests then read back the requests that sendActivationEvent and sendLaunchPing
 * made, or the log lines they left. The session token, its source and the environment are
 * process-wide, so whatever a test changes is put back before the next one. Reports go out in the
 * background, so a test waits for a request, a log line or the settings writes before it looks.
 */
#include "services/BackendAddress.h"
#include "services/SettingsBehind.h"

#include "LogTestSupport.h"
#include "ScopedSettingsStore.h"
#include "services/Logger.h"
#include "services/ReplyBodyCap.h"
#include "services/SessionToken.h"

#include "TestHttpServer.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

void ensureApp()
{
    // QCoreApplication keeps references to argc and argv for its whole life, so they are static
    // rather than locals of this call.
    static int argc = 1;
    static char name[] = "dorizar_services_tests";
    static char* argv[] = {name, nullptr};
    // A process can hold only one application object, so one that already exists is used as it is.
    if (!QCoreApplication::instance())
        static QCoreApplication app(argc, argv);
}

TEST(BackendBaseUrlTest, EnvironmentValueIsUsedUnchangedWhenNotEmpty)
{
    // A nullopt stands for a variable that is not set at all, which is a different input from one
    // set to an empty string. Both must end at the built-in address.
    struct Case {
        const char* name;
        std::optional<std::string> env;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"unset", std::nullopt, QString::fromLatin1(kBuiltInSiteAddress)},
        {"empty", std::string(), QString::fromLatin1(kBuiltInSiteAddress)},
        {"set, trailing slash kept", std::string("http://127.0.0.1:8080/"), QStringLiteral("http://127.0.0.1:8080/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one round of the loop, so each case starts without the value of the one
        // before.
        const ScopedEnv env("VELTRANE_BACKEND_URL", c.env);
        EXPECT_EQ(backendBaseUrl(), c.expected);
    }
}

TEST(BackendUrlTest, PathGoesAfterTheBaseAndQueryValuesAreEncoded)
{
    struct Case {
        const char* name;
        QString base;
        QString path;
        QString expected; // empty: refused
    };
    const QString local = QStringLiteral("http://127.0.0.1:5");
    // The encoding cases pin which characters change inside a query value. A plus becomes %2B
    // because servers commonly read a bare plus as a space, and a hash becomes %23 because it
    // would otherwise begin the fragment and cut the value short. An existing %2B must stay %2B
    // and not turn into %252B, and a comma is left alone because it separates list items.
    const std::vector<Case> cases = {
        {"plain", local, QStringLiteral("/api/panels/board?preset=us"),
         QStringLiteral("http://127.0.0.1:5/api/panels/board?preset=us")},
        {"base path kept", QStringLiteral("https://h.example/v1"), QStringLiteral("/api/x"),
         QStringLiteral("https://h.example/v1/api/x")},
        {"plus and hash stay inside the value", local, QStringLiteral("/api/x?symbol=BRK+B&dir=a#b"),
         QStringLiteral("http://127.0.0.1:5/api/x?symbol=BRK%2BB&dir=a%23b")},
        {"ampersand-free value with at and space", local, QStringLiteral("/api/x?q=a@b c"),
         QStringLiteral("http://127.0.0.1:5/api/x?q=a%40b%20c")},
        {"already encoded value not encoded twice", local, QStringLiteral("/api/x?q=a%2Bb"),
         QStringLiteral("http://127.0.0.1:5/api/x?q=a%2Bb")},
        {"comma between list items stays literal", local, QStringLiteral("/api/x?codes=M%26M,AAPL&n=1"),
         QStringLiteral("http://127.0.0.1:5/api/x?codes=M%26M,AAPL&n=1")},
        {"at sign cannot change the host", QStringLiteral("https://h.example"), QStringLiteral("/@evil.example/x"),
         QStringLiteral("https://h.example/@evil.example/x")},
        {"double slash cannot change the host", QStringLiteral("https://h.example"), QStringLiteral("//evil.example/x"),
         QStringLiteral("https://h.example//evil.example/x")},
        {"no leading slash", local, QStringLiteral("api/x"), QString()},
        {"empty path", local, QString(), QString()},
        {"control byte", local, QStringLiteral("/api/x?q=a\r\nb"), QString()},
        {"base without host", QStringLiteral("not a url"), QStringLiteral("/api/x"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl url = backendUrl(c.base, c.path);
        // A refused path shows as an invalid QUrl, so there is no text or host to compare for it.
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(url.isValid()) << url.toString().toStdString();
            continue;
        }
        EXPECT_EQ(url.toString(QUrl::FullyEncoded), c.expected);
        // Compared apart from the text, so that a path holding an at sign or a double slash is
        // shown to leave the host of the base in place.
        EXPECT_EQ(url.host(), QUrl(c.base).host());
    }
}

TEST(BackendTokenTest, TokensGoOnlyOverHttpsOrToLoopback)
{
    struct Case {
        const char* url;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"https://veltrane.example/api", true},  {"http://127.0.0.1:9/api", true}, {"http://[::1]:9/api", true},
        {"http://localhost:9/api", true},        {"http://veltrane.example/api", false},
        {"http://10.0.0.1/api", false},          {"ftp://127.0.0.1/api", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(mayCarryToken(QUrl(QString::fromLatin1(c.url))), c.allowed);
    }
}

TEST(BackendTokenTest, CurrentTokenIsTheSessionTokenUnlessASourceIsInstalled)
{
    setSessionToken(QStringLiteral("signed-in"));
    EXPECT_EQ(currentSessionToken(), QStringLiteral("signed-in"));
    // An installed source hides the stored token without erasing it: once the source is taken away
    // again, "signed-in" comes back.
    setSessionTokenSource([] { return QStringLiteral("from-source"); });
    EXPECT_EQ(currentSessionToken(), QStringLiteral("from-source"));
    setSessionTokenSource({});
    EXPECT_EQ(currentSessionToken(), QStringLiteral("signed-in"));
    // Leaves neither source nor token behind, since both outlive this test.
    setSessionToken({});
    EXPECT_TRUE(currentSessionToken().isEmpty());
}

TEST(BackendTokenTest, BearerHeaderIsAddedOnlyForASafeTokenAndAddress)
{
    struct Case {
        const char* name;
        const char* url;
        QString token;
        bool attached;
    };
    // Each refused row breaks one condition alone: no token, a token with a line break that would
    // start a second header, or an address that may not carry tokens.
    const std::vector<Case> cases = {
        {"https", "https://veltrane.example/x", QStringLiteral("abc"), true},
        {"empty token", "https://veltrane.example/x", QString(), false},
        {"header injection", "https://veltrane.example/x", QStringLiteral("abc\r\nX-Evil: 1"), false},
        {"plain http elsewhere", "http://veltrane.example/x", QStringLiteral("abc"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QNetworkRequest request(QUrl(QString::fromLatin1(c.url)));
        EXPECT_EQ(attachBearerToken(request, c.token), c.attached);
        // The return value and the request must agree, so a refusal leaves no Authorization header
        // behind.
        EXPECT_EQ(request.hasRawHeader("Authorization"), c.attached);
        if (!c.attached)
            continue;
        // The literal fits because the one attached row uses the token "abc"; a further attached
        // row with another token would need its own expected value.
        EXPECT_EQ(request.rawHeader("Authorization"), "Bearer abc");
        // With this policy Qt follows a redirect only within the same scheme, host and port, so
        // the token is not carried on to another server.
        EXPECT_EQ(request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
                  int(QNetworkRequest::SameOriginRedirectPolicy));
    }
}

// Settings and the log live in a temporary home; the reports go to a local stand-in.
class UsageReportTest : public ::testing::Test {
protected:
    // The order matters. The application object comes first, the names and the settings store are
    // in place before anything is cleared, and the server listens before its address is copied
    // into the environment. Logging starts last, with an empty ring, so logHas finds only lines of
    // the current test.
    void SetUp() override
    {
        ensureApp();
        ASSERT_TRUE(home.isValid());
        QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
        QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
        QStandardPaths::setTestModeEnabled(true);
        settings_.emplace(home.path());
        testing_support::TestSettings().clear();
        ASSERT_TRUE(server.listen());
        // A 204 is the answer for tests that do not script their own.
        server.script(kActivationPath, {test::HttpReply{204, {}, {}, 0}});
        backend.emplace("VELTRANE_BACKEND_URL", server.baseUrl().toStdString());
        testing_support::clearLogRing();
        initLogging();
    }

    // The log is closed while the temporary home still exists, because the members, the folder
    // among them, are destroyed only after this. The token source is global and would otherwise
    // carry a sign-in into later tests.
    void TearDown() override
    {
        shutdownLogging();
        setSessionTokenSource({});
    }

    // Installs a source that returns this token until the next call. An empty string plays the
    // signed-out user.
    static void signIn(const QString& token)
    {
        setSessionTokenSource([token] { return token; });
    }

    // The request must have arrived already, so call waitForRequests first. A body that is not a
    // JSON object comes back as an empty object.
    QJsonObject bodyOf(qsizetype index) const
    {
        return QJsonDocument::fromJson(server.requests().at(index).body).object();
    }

    // Reports are fire-and-forget: give a report that should not go a moment to show up.
    void expectNoMoreRequests(qsizetype count)
    {
        // Runs the event loop while waiting, so a report already on its way can still reach the
        // server and be counted.
        QTest::qWait(150);
        EXPECT_EQ(server.requests().size(), count);
    }

    // Looks for the text anywhere in the ring, turning the event loop for up to three seconds,
    // because the line is written only when the reply has been handled.
    static bool logHas(const std::string& line)
    {
        return QTest::qWaitFor([&] { return renderLogRing().text.find(line) != std::string::npos; }, 3000);
    }

    // Declared first and so destroyed last: homeEnv reads its path during construction, and the
    // settings store works inside it.
    QTemporaryDir home;
    std::optional<testing_support::ScopedSettingsStore> settings_; // ends before the folder goes
    ScopedEnv homeEnv{"HOME", home.path().toStdString()};
    test::TestHttpServer server;
    std::optional<ScopedEnv> backend;
};

TEST_F(UsageReportTest, InstallIdIsCreatedOnceAndKept)
{
    const QString id = installId();

    // A UUID is 32 hex digits and 4 hyphens, 36 characters; with braces around it, it would be 38.
    EXPECT_EQ(id.size(), 36);
    EXPECT_FALSE(id.contains(QLatin1Char('{')));
    EXPECT_EQ(installId(), id);
    // The store is read directly below, so the background write has to land first.
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kInstallIdKey)).toString(), id);
}

TEST_F(UsageReportTest, ActivationEventIsSentOnceWithTokenAndOrigin)
{
    signIn(QStringLiteral("tok-9"));

    sendActivationEvent(QStringLiteral("boot_done"), QString());
    // The first report has to arrive before the second call, so that the second meets an event
    // already sent and not one still on its way.
    ASSERT_TRUE(server.waitForRequests(1));
    sendActivationEvent(QStringLiteral("boot_done"), QString());

    expectNoMoreRequests(1);
    const test::HttpRequestRecord& request = server.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, kActivationPath);
    EXPECT_EQ(request.header("Authorization"), "Bearer tok-9");
    EXPECT_EQ(request.header("User-Agent"), "VeltraneDorizar/Activation");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // The origin names the built-in site even though the request goes to the local server.
    EXPECT_EQ(request.header("Origin"), kBuiltInSiteAddress);
    const QJsonObject body = bodyOf(0);
    EXPECT_EQ(body.value(QStringLiteral("event")).toString(), QStringLiteral("boot_done"));
    EXPECT_EQ(body.value(QStringLiteral("version")).toString(), QStringLiteral("1.2.3"));
    EXPECT_EQ(body.value(QStringLiteral("install")).toString(), installId());
    // An empty detail is left out of the body altogether, not sent as an empty string.
    EXPECT_FALSE(body.contains(QStringLiteral("detail")));
}

TEST_F(UsageReportTest, ActivationDetailIsCutTo200Characters)
{
    signIn(QStringLiteral("tok-9"));

    sendActivationEvent(QStringLiteral("first_panel"), QString(250, QLatin1Char('d')));

    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(bodyOf(0).value(QStringLiteral("detail")).toString(), QString(200, QLatin1Char('d')));
}

// Reaching an event while signed out uses it up: it is marked in the settings without being sent,
// so the same event after signing in stays silent too. An event without a name sends nothing
// either.
TEST_F(UsageReportTest, EventReachedWhileSignedOutIsNeverSent)
{
    signIn(QString());
    sendActivationEvent(QStringLiteral("session_10m"), QString());
    signIn(QStringLiteral("tok-9"));
    sendActivationEvent(QStringLiteral("session_10m"), QString());
    sendActivationEvent(QString(), QStringLiteral("no name"));

    expectNoMoreRequests(0);
    waitForSettingsBehind();
    EXPECT_TRUE(testing_support::TestSettings().value(QStringLiteral("activation/session_10m")).toBool());
}

TEST_F(UsageReportTest, ActivationWithholdsTheTokenFromAPlainRemoteAddress)
{
    // Replaces the address set by the fixture for this test only. The host is remote and the
    // scheme plain http, so the token may not go there, and the log line is the sign that the
    // event stayed behind.
    const ScopedEnv remote("VELTRANE_BACKEND_URL", std::string("http://veltrane.invalid"));
    signIn(QStringLiteral("tok-9"));

    sendActivationEvent(QStringLiteral("boot_done"), QString());

    EXPECT_TRUE(logHas("activation: boot_done not sent"));
}

TEST_F(UsageReportTest, LaunchPingReportsThePreviousPhaseWithoutToken)
{
    signIn(QStringLiteral("tok-9"));

    sendLaunchPing();
    ASSERT_TRUE(server.waitForRequests(1));
    // The store was cleared in SetUp, so no earlier phase is known: the log says n/a while the
    // body carries an empty prev_phase.
    EXPECT_TRUE(logHas("launch ping delivered (previous launch reached: n/a)"));
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kBootPhaseKey)).toString(), QStringLiteral("start"));
    // Plays a launch that got as far as "shell". The next ping must report that phase and not the
    // "start" which the first ping stored.
    setBootPhase("shell");
    sendLaunchPing();
    ASSERT_TRUE(server.waitForRequests(2));
    EXPECT_TRUE(logHas("launch ping delivered (previous launch reached: shell)"));

    const test::HttpRequestRecord& first = server.requests().first();
    // A token is available here, so its absence shows that the launch ping leaves it out by design
    // of the request and not for want of a sign-in.
    EXPECT_FALSE(first.hasHeader("Authorization"));
    EXPECT_EQ(first.header("User-Agent"), "VeltraneDorizar/Launch");
    EXPECT_EQ(first.header("Origin"), kBuiltInSiteAddress);
    const QJsonObject body = bodyOf(0);
    EXPECT_EQ(body.value(QStringLiteral("event")).toString(), QStringLiteral("launch"));
    EXPECT_EQ(body.value(QStringLiteral("prev_phase")).toString(), QString());
    EXPECT_EQ(body.value(QStringLiteral("install")).toString(), installId());
    EXPECT_EQ(body.value(QStringLiteral("arch")).toString(), QSysInfo::currentCpuArchitecture());
    EXPECT_EQ(body.value(QStringLiteral("build_arch")).toString(), QSysInfo::buildCpuArchitecture());
    // The default of true makes a missing or non-boolean field fail as well.
    EXPECT_FALSE(body.value(QStringLiteral("wine")).toBool(true));
    EXPECT_LE(body.value(QStringLiteral("os")).toString().size(), 80);
    EXPECT_TRUE(body.value(QStringLiteral("kernel")).toString().startsWith(QSysInfo::kernelType() + QLatin1Char(' ')));
    EXPECT_EQ(bodyOf(1).value(QStringLiteral("prev_phase")).toString(), QStringLiteral("shell"));
}

TEST_F(UsageReportTest, ALaunchPingAnsweredPastItsCapIsDeliveredWithoutItsBody)
{
    // The answer announces more than it sends, then keeps the line open a minute.
    test::HttpReply endless{200, {}, QByteArray(2 * kAnswerReplyCap, 'x'), 0};
    // The server pauses one byte past the cap for a minute, while logHas gives up after three
    // seconds. The delivered line can therefore appear in time only if the ping stops reading at
    // the cap instead of waiting for the rest.
    endless.pauseAfter = kAnswerReplyCap + 1;
    endless.pauseMs = 60000;
    server.script(kActivationPath, {endless});

    sendLaunchPing();

    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_TRUE(logHas("launch ping delivered (previous launch reached: n/a)"));
}

// An answer did arrive here, but a 500 status counts as not delivered.
TEST_F(UsageReportTest, UndeliveredLaunchPingIsLogged)
{
    server.script(kActivationPath, {test::HttpReply{500, {}, "down", 0}});

    sendLaunchPing();

    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_TRUE(logHas("launch ping not delivered ("));
}

} // namespace
} // namespace veltrane

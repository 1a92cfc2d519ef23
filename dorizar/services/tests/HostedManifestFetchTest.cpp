/*
 * Checks which backend addresses a hosted manifest may be fetched from and how the result is
 * reported, against a local HTTP server. Each test sets the server's replies first, then calls the
 * fixture's fetch, which turns the callback pair into one returned value by running the event loop
 * until either callback has fired. The tests then compare that value with what the server was
 * asked for.
 */
#include "services/HostedManifestFetch.h"

#include "AuthTestSupport.h"
#include "LogTestSupport.h"
#include "TestHttpServer.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace veltrane {
namespace {

class HostedManifestFetchTest : public auth_test::IsolatedServicesTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the server listens; a failed listen is fatal here, so
        // no test body runs without a port.
        IsolatedServicesTest::SetUp();
        ASSERT_TRUE(server.listen());
    }

    // What a fetch under `backend` handed back: a manifest, or the reason none came.
    struct Answer {
        std::optional<QJsonObject> manifest;
        std::optional<QString> problem;
        // Tests whether a callback fired, not what it carried: an empty manifest object counts as
        // given.
        bool given() const { return manifest || problem; }
    };

    Answer fetch(const std::string& backend)
    {
        // Stays in scope through the wait below, so the address holds until the fetch has answered
        // or ten seconds have passed.
        ScopedEnv address("VELTRANE_BACKEND_URL", backend);
        Answer answer;
        const HostedManifestSource source{QStringLiteral("/models/test/manifest.json"), 5000, "ManifestTest",
                                          "nothing synced"};
        fetchHostedManifest(
            &network, source, &receiver, [&answer](const QJsonObject& manifest) { answer.manifest = manifest; },
            [&answer](const QString& problem) { answer.problem = problem; });
        (void)QTest::qWaitFor([&answer] { return answer.given(); }, 10000);
        return answer;
    }

    // Members are destroyed in reverse order, so the server outlives the network manager that
    // talks to it.
    test::TestHttpServer server;
    QNetworkAccessManager network;
    QObject receiver;
};

TEST_F(HostedManifestFetchTest, APlainHttpRemoteSourceIsRefusedWithoutARequest)
{
    // Every request this manager would send goes to the local server instead, so a refused
    // source shows as no request there rather than as a lookup on the network.
    network.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server.port()));
    // A usable manifest, so a source wrongly let through would produce one and fail the checks
    // below.
    server.setFallback(test::replyWithBody(R"({"sha256":"ab"})"));
    struct Case {
        const char* name;
        std::string backend;
    };
    const Case cases[] = {
        {"remote address", "http://192.0.2.7:8080"},
        {"remote name", "http://models.example.com"},
        {"name that only starts like loopback", "http://127.0.0.1.example.com"},
        {"no address at all", "not a url"},
    };
    for (const Case& c : cases) {
        const Answer answer = fetch(c.backend);
        ASSERT_TRUE(answer.problem.has_value()) << c.name;
        EXPECT_EQ(answer.problem->toStdString(), kManifestSourceRefused) << c.name;
        EXPECT_FALSE(answer.manifest.has_value()) << c.name;
    }
    // Checked once after the loop, so a request from any of the four cases would show.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(logged("ManifestTest: manifest unavailable (backend address is neither https nor loopback) — "
                       "nothing synced"));
}

TEST_F(HostedManifestFetchTest, ALoopbackSourceIsReadAsAJsonObject)
{
    server.script("/models/test/manifest.json",
                  {test::replyWithBody(R"({"archive":"model.zip","sha256":"AB12","bytes":42})")});
    const Answer answer = fetch(server.baseUrl().toStdString());
    ASSERT_TRUE(answer.manifest.has_value()) << answer.problem.value_or(QString()).toStdString();
    EXPECT_EQ(answer.manifest->value(QStringLiteral("archive")).toString(), QStringLiteral("model.zip"));
    EXPECT_EQ(answer.manifest->value(QStringLiteral("bytes")).toInt(), 42);
    ASSERT_EQ(server.requestsTo("/models/test/manifest.json").size(), 1);
}

TEST_F(HostedManifestFetchTest, AnAnswerThatIsNoObjectOrNoSuccessSaysWhichItIs)
{
    struct Case {
        const char* name;
        test::HttpReply reply;
        bool problem;
    };
    // The 500 reply carries a valid object on purpose: the status alone must make it a problem.
    // The other two succeed over HTTP and must arrive through the manifest callback as an empty
    // object.
    const Case cases[] = {
        {"a list", test::replyWithBody("[1,2]"), false},
        {"not JSON", test::replyWithBody("<html>"), false},
        {"a server error", test::replyWithBody(R"({"sha256":"ab"})", 500), true},
    };
    for (const Case& c : cases) {
        server.script("/models/test/manifest.json", {c.reply});
        const Answer answer = fetch(server.baseUrl().toStdString());
        ASSERT_TRUE(answer.given()) << c.name;
        EXPECT_EQ(answer.problem.has_value(), c.problem) << c.name;
        EXPECT_TRUE(answer.manifest.value_or(QJsonObject()).isEmpty()) << c.name;
    }
}

} // namespace
} // namespace veltrane

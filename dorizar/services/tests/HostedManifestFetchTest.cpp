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

class HostedManifestFetchTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    // Fetches under `backend`; the answer, once it has come.
    std::optional<HostedManifest> fetch(const std::string& backend)
    {
        ScopedEnv address("VELTRANE_BACKEND_URL", backend);
        std::optional<HostedManifest> fetched;
        fetchHostedManifest(&network, QStringLiteral("/models/test/manifest.json"), 5000, &receiver,
                            [&fetched](const HostedManifest& answer) { fetched = answer; });
        EXPECT_FALSE(fetched.has_value()) << "answered before the call returned";
        (void)QTest::qWaitFor([&fetched] { return fetched.has_value(); }, 10000);
        return fetched;
    }

    QCoreApplication& app = auth_test::coreApp();
    test::TestHttpServer server;
    QNetworkAccessManager network;
    QObject receiver;
};

TEST_F(HostedManifestFetchTest, APlainHttpRemoteSourceIsRefusedWithoutARequest)
{
    // Every request this manager would send goes to the local server instead, so a refused
    // source shows as no request there rather than as a lookup on the network.
    network.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server.port()));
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
        const std::optional<HostedManifest> fetched = fetch(c.backend);
        ASSERT_TRUE(fetched.has_value()) << c.name;
        EXPECT_EQ(fetched->problem.toStdString(), kManifestSourceRefused) << c.name;
        EXPECT_TRUE(fetched->manifest.isEmpty()) << c.name;
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(HostedManifestFetchTest, ALoopbackSourceIsReadAsAJsonObject)
{
    server.script("/models/test/manifest.json",
                  {test::replyWithBody(R"({"archive":"model.zip","sha256":"AB12","bytes":42})")});
    const std::optional<HostedManifest> fetched = fetch(server.baseUrl().toStdString());
    ASSERT_TRUE(fetched.has_value());
    EXPECT_TRUE(fetched->problem.isEmpty()) << fetched->problem.toStdString();
    EXPECT_EQ(fetched->manifest.value(QStringLiteral("archive")).toString(), QStringLiteral("model.zip"));
    EXPECT_EQ(fetched->manifest.value(QStringLiteral("bytes")).toInt(), 42);
    ASSERT_EQ(server.requestsTo("/models/test/manifest.json").size(), 1);
}

TEST_F(HostedManifestFetchTest, AnAnswerThatIsNoObjectOrNoSuccessSaysWhichItIs)
{
    struct Case {
        const char* name;
        test::HttpReply reply;
        bool problem;
    };
    const Case cases[] = {
        {"a list", test::replyWithBody("[1,2]"), false},
        {"not JSON", test::replyWithBody("<html>"), false},
        {"a server error", test::replyWithBody(R"({"sha256":"ab"})", 500), true},
    };
    for (const Case& c : cases) {
        server.script("/models/test/manifest.json", {c.reply});
        const std::optional<HostedManifest> fetched = fetch(server.baseUrl().toStdString());
        ASSERT_TRUE(fetched.has_value()) << c.name;
        EXPECT_EQ(!fetched->problem.isEmpty(), c.problem) << c.name;
        EXPECT_TRUE(fetched->manifest.isEmpty()) << c.name;
    }
}

} // namespace
} // namespace veltrane

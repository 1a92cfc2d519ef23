// The session on the engine's real client, against the stand-in's sign-in route.
#include "brokers/TastytradeSession.h"

#include "AuthTestSupport.h"
#include "BrokerStandinSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace veltrane {
namespace {

using testing::GatewayStandin;

// The refused sign-in test searches the log for this exact text, so it has to stay a string that
// no ordinary log line would contain.
constexpr char kPassword[] = "hunter2-Secret";

class TastytradeSessionEngineTest : public auth_test::IsolatedServicesTest {
protected:
    void SetUp() override
    {
        IsolatedServicesTest::SetUp();
        standin = broker_test::startStandin();
        dispatcher = std::make_unique<EventDispatcher>();
    }

    void TearDown() override
    {
        session.reset();
        dispatcher.reset();
        standin.reset();
        IsolatedServicesTest::TearDown();
    }

    TastytradeSession& makeSession()
    {
        // The spaces around the login and the "/ " after the origin are there on purpose. The
        // tests count requests on exactly "/sessions" and look for the bare login, so a session
        // that passed either input through untidied would fail them.
        session = std::make_unique<TastytradeSession>(QStringLiteral(" me@example.com "), QString::fromLatin1(kPassword),
                                                      QString::fromStdString(standin->origin()) + QStringLiteral("/ "),
                                                      dispatcher.get());
        return *session;
    }

    QJsonObject lastSignInBody() const
    {
        // Searches a local copy from the newest request back, so after several sign-ins the latest
        // one is returned. The result is an empty object when no sign-in arrived or its body is
        // not a JSON object.
        const std::vector<GatewayStandin::Request> requests = standin->requests();
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            if (it->path == "/sessions")
                return QJsonDocument::fromJson(QByteArray::fromStdString(it->body)).object();
        }
        return {};
    }

    std::unique_ptr<GatewayStandin> standin;
    std::unique_ptr<EventDispatcher> dispatcher;
    std::unique_ptr<TastytradeSession> session;
};

TEST_F(TastytradeSessionEngineTest, SignInPostsTheTrimmedLoginAndConnects)
{
    standin->route("POST", "/sessions", GatewayStandin::Reply{201, R"({"data":{"session-token":"t"}})", {}});
    TastytradeSession& tasty = makeSession();
    QSignalSpy status(&tasty, &TastytradeSession::statusChanged);

    EXPECT_FALSE(tasty.isConnected()) << "no client before sign-in";
    ASSERT_TRUE(tasty.connectToBroker());
    // connectToBroker has only started the sign-in at this point, so true means "under way" and
    // there is no client yet. The count of one request further down also shows that waiting on a
    // running sign-in does not post a second one.
    EXPECT_TRUE(tasty.isConnecting()) << "the sign-in runs off the GUI thread";
    EXPECT_FALSE(tasty.hasClient());
    ASSERT_TRUE(broker_test::connectAndWait(tasty)) << tasty.lastError().toStdString();
    EXPECT_TRUE(tasty.isConnected()) << "the engine reports the signed-in client connected";
    // An ASSERT, since first() on an empty spy would be invalid.
    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status.first().first().toString(), QStringLiteral("connected"));
    ASSERT_EQ(standin->countOf("/sessions"), 1u);
    const GatewayStandin::Request signIn = standin->requests().front();
    EXPECT_NE(signIn.body.find(R"("login":"me@example.com")"), std::string::npos) << "login is sent trimmed";

    // Emptied so that the later checks see only what the second connect and the destruction emit.
    status.clear();
    EXPECT_TRUE(tasty.connectToBroker()) << "a signed-in session answers at once";
    EXPECT_TRUE(status.isEmpty());
    EXPECT_EQ(standin->countOf("/sessions"), 1u);

    // `tasty` refers to a destroyed object from here on; only the spy may still be used.
    session.reset();
    EXPECT_TRUE(status.isEmpty()) << "freeing the client says nothing";
}

TEST_F(TastytradeSessionEngineTest, RefusedSignInKeepsTheReasonButNeverThePassword)
{
    standin->route("POST", "/sessions", GatewayStandin::Reply{401, "bad credentials", {}});
    TastytradeSession& tasty = makeSession();
    QSignalSpy status(&tasty, &TastytradeSession::statusChanged);

    QSignalSpy finished(&tasty, &TastytradeSession::connectFinished);
    EXPECT_FALSE(broker_test::connectAndWait(tasty));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished.first().first().toBool());
    // Pins the whole message: the failing call, the HTTP status and the service's own reply text.
    EXPECT_EQ(tasty.lastError(), QStringLiteral("veltrane_tastytrade_client_new: Tastytrade sign-in failed: auth "
                                                "error: session create failed (401): bad credentials"));
    EXPECT_TRUE(status.isEmpty());
    EXPECT_FALSE(tasty.hasClient());
    EXPECT_FALSE(tasty.isConnected());
    EXPECT_TRUE(logged("Tastytrade FFI failure — " + tasty.lastError().toStdString()));
    EXPECT_FALSE(logged(kPassword));
    // Has to come after the checks above, because this failing call replaces the lastError they
    // read.
    EXPECT_FALSE(tasty.subscribeOptions(QStringLiteral("SPY")));
    EXPECT_EQ(tasty.lastError(), QStringLiteral("Session offline"));
}

// The password reaches the service exactly, whatever JSON has to escape in it.
TEST_F(TastytradeSessionEngineTest, PasswordsNeedingEscapesReachTheServiceExactly)
{
    // Covers a quote, backslashes including one at the very end, control characters, non-ASCII
    // text and a value shaped like JSON. Pasted into the body unescaped, the last one would end
    // the string early at its first quote.
    const QString passwords[] = {
        QStringLiteral("quote\"inside"),
        QStringLiteral("back\\slash\\"),
        QStringLiteral("tab\tand\nnewline\x01"),
        QStringLiteral("ünïcödé-€"),
        QStringLiteral("}{,\"password\":\"x"),
    };
    standin->route("POST", "/sessions", GatewayStandin::Reply{201, R"({"data":{"session-token":"t"}})", {}});
    for (const QString& password : passwords) {
        SCOPED_TRACE(password.toStdString());
        const size_t before = standin->countOf("/sessions");
        // Built by hand because makeSession fixes the password. The new session is constructed
        // before the assignment destroys the previous one, so for a moment both share the
        // dispatcher.
        session = std::make_unique<TastytradeSession>(QStringLiteral("me"), password,
                                                      QString::fromStdString(standin->origin()), dispatcher.get());
        ASSERT_TRUE(broker_test::connectAndWait(*session)) << session->lastError().toStdString();
        ASSERT_EQ(standin->countOf("/sessions"), before + 1);
        const QJsonObject body = lastSignInBody();
        // Compared after parsing, so either spelling of an escape passes as long as it decodes to
        // the same password.
        EXPECT_EQ(body.value(QLatin1String("password")).toString(), password);
        EXPECT_EQ(body.value(QLatin1String("login")).toString(), QStringLiteral("me"));
    }
}

// A password corrected after a refused sign-in is the one the next sign-in sends.
TEST_F(TastytradeSessionEngineTest, ANewPasswordAfterARefusedSignInIsSentNextTime)
{
    standin->route("POST", "/sessions", GatewayStandin::Reply{401, "bad credentials", {}});
    TastytradeSession& tasty = makeSession();
    EXPECT_FALSE(broker_test::connectAndWait(tasty));

    // Setting the route again changes the answer for the second attempt. The session object stays
    // the same, which shows that a refusal leaves it able to sign in again.
    standin->route("POST", "/sessions", GatewayStandin::Reply{201, R"({"data":{"session-token":"t"}})", {}});
    tasty.setPassword(QStringLiteral("corrected"));
    ASSERT_TRUE(broker_test::connectAndWait(tasty)) << tasty.lastError().toStdString();
    ASSERT_EQ(standin->countOf("/sessions"), 2u);
    const QJsonObject body = lastSignInBody();
    EXPECT_EQ(body.value(QLatin1String("password")).toString(), QStringLiteral("corrected"));
}

} // namespace
} // namespace veltrane

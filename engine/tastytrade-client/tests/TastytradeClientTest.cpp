// Sign-in against the HTTPS stand-in: the request as sent, the answers that
// give a token, and every failure with its display text.
#include "veltrane/tastytrade/TastytradeClient.h"

#include "GatewayStandin.h"
#include "TestCa.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

using namespace veltrane;
using namespace std::chrono_literals;
using veltrane::testing::GatewayStandin;
using veltrane::testing::sharedTestCa;
using veltrane::tastytrade::TtError;

class TastytradeSignInTest : public ::testing::Test {
protected:
    Expected<std::string, TtError> signIn(const std::string& baseUrl, std::string_view login = "trader",
                                          std::string_view password = "pw", std::chrono::milliseconds bound = 2s) {
        auto client = tastytrade::TastytradeClient::create(baseUrl, bound);
        if (!client) return unexpected(client.error());
        net::EventLoop loop;
        return tastytrade::create_session(loop, client.value(), login, password);
    }

    GatewayStandin standin{{true, sharedTestCa().serverCert, sharedTestCa().serverKey}};
};

TEST_F(TastytradeSignInTest, PostsCompactCredentialsUnderTheBasePathAndReturnsTheToken) {
    standin.route("POST", "/api/sessions",
                  GatewayStandin::Reply::with(201, R"({"context":"/sessions","data":{"user":{"email":"x@y"},"session-token":"tok-1"}})"));

    const auto token = signIn(standin.origin() + "/api///", " trader ", "p\"w\\d\n");

    ASSERT_TRUE(token) << token.error().display();
    EXPECT_EQ(token.value(), "tok-1");
    const auto requests = standin.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests.front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/sessions");
    EXPECT_EQ(request.body, R"({"login":" trader ","password":"p\"w\\d\n"})");
    EXPECT_EQ(request.headers.at("content-type"), "application/json");
    EXPECT_EQ(request.headers.at("user-agent"), "veltrane-dorizar/1.0");
    EXPECT_FALSE(request.hasHeader("authorization"));
}

TEST_F(TastytradeSignInTest, AnswerFailuresGiveTheirKindAndDisplay) {
    struct Case {
        const char* name;
        GatewayStandin::Reply reply;
        TtError::Kind kind;
        std::string display;  // exact, or the prefix when `prefixOnly`
        bool prefixOnly;
    };
    const Case cases[] = {
        {"refused", GatewayStandin::Reply::with(401, "B"), TtError::Kind::Auth, "auth error: session create failed (401): B", false},
        {"server error, empty body", GatewayStandin::Reply::with(500, ""), TtError::Kind::Auth, "auth error: session create failed (500): ", false},
        {"2xx empty body", GatewayStandin::Reply::with(200, ""), TtError::Kind::Json, "json error: EOF while parsing a value", true},
        {"no token", GatewayStandin::Reply::with(200, R"({"data":{"user":"x"}})"), TtError::Kind::Json, "json error: missing field `session-token`", true},
        {"repeated data", GatewayStandin::Reply::with(200, R"({"data":{"session-token":"a"},"data":{"session-token":"b"}})"), TtError::Kind::Json,
         "json error: duplicate field `data`", true},
        {"token not a text", GatewayStandin::Reply::with(200, R"({"data":{"session-token":5}})"), TtError::Kind::Json, "json error: invalid type", true},
        {"trailing text", GatewayStandin::Reply::with(200, R"({"data":{"session-token":"a"}} x)"), TtError::Kind::Json, "json error: trailing characters", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin.route("POST", "/sessions", c.reply);
        const auto token = signIn(standin.origin());
        ASSERT_FALSE(token);
        EXPECT_EQ(token.error().kind, c.kind);
        const std::string display = token.error().display();
        if (c.prefixOnly)
            EXPECT_EQ(display.rfind(c.display, 0), 0u) << display;
        else
            EXPECT_EQ(display, c.display);
    }
}

TEST_F(TastytradeSignInTest, TransportFailuresAreHttpErrors) {
    standin.route("POST", "/sessions", GatewayStandin::Reply::hung());
    GatewayStandin untrusted({true, sharedTestCa().selfSignedCert, sharedTestCa().selfSignedKey});
    untrusted.route("POST", "/sessions", GatewayStandin::Reply::with(200, R"({"data":{"session-token":"t"}})"));
    std::string closedOrigin;
    {
        GatewayStandin gone({false, "", ""});
        closedOrigin = gone.origin();
    }
    struct Case {
        const char* name;
        std::string baseUrl;
    };
    const Case cases[] = {
        {"hung answer, bounded", standin.origin()},
        {"certificate not trusted", untrusted.origin()},
        {"nothing listening", closedOrigin},
        {"not a URL", "api.example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto token = signIn(c.baseUrl, "trader", "pw", 300ms);
        ASSERT_FALSE(token);
        EXPECT_EQ(token.error().kind, TtError::Kind::Http);
        EXPECT_EQ(token.error().display().rfind("http error: ", 0), 0u) << token.error().display();
    }
    EXPECT_EQ(untrusted.countOf("/sessions"), 0u);
}

}  // namespace

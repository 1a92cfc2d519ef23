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
#include <type_traits>

namespace {

using namespace veltrane;
using namespace std::chrono_literals;
using veltrane::testing::GatewayStandin;
using veltrane::testing::sharedTestCa;
using veltrane::tastytrade::TtError;

// GoogleTest builds the fixture anew for each test, so no route or recorded request passes from
// one test to another. A route has to be set before the sign-in that it answers.
class TastytradeSignInTest : public ::testing::Test {
protected:
    // Each call makes its own client and loop, so the cases of a table share no connection. A base
    // URL that create() refuses comes back as a TtError just as a failed request does, and `bound`
    // limits how long a silent peer can hold the test.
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

    // The trailing slashes must go and the path must stay: `/api///` is asked for as
    // `/api/sessions`. The spaces around the login are sent as given, and the password holds a
    // quote, a backslash and a line feed, which JSON has to escape.
    const auto token = signIn(standin.origin() + "/api///", " trader ", "p\"w\\d\n");

    ASSERT_TRUE(token) << token.error().display();
    EXPECT_EQ(token.value(), "tok-1");
    const auto requests = standin.requests();
    // front() on an empty vector is undefined, so a wrong count has to end the test here.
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
    // The 401 and 500 rows give Auth with the status and the body as received, so an empty body
    // leaves the text ending in `: `. A 2xx answer that does not read as a session gives Json;
    // those rows set `prefixOnly`, which leaves the end of the text, with its position, unchecked.
    const Case cases[] = {
        {"refused", GatewayStandin::Reply::with(401, "B"), TtError::Kind::Auth, "auth error: session create failed (401): B", false},
        {"server error, empty body", GatewayStandin::Reply::with(500, ""), TtError::Kind::Auth, "auth error: session create failed (500): ", false},
        {"2xx empty body", GatewayStandin::Reply::with(200, ""), TtError::Kind::Json, "json error: EOF while parsing a value", true},
        {"no token", GatewayStandin::Reply::with(200, R"({"data":{"user":"x"}})"), TtError::Kind::Json, "json error: missing field `session-token`", true},
        {"repeated data", GatewayStandin::Reply::with(200, R"({"data":{"session-token":"a"},"data":{"session-token":"b"}})"), TtError::Kind::Json,
         "json error: duplicate field `data`", true},
        {"token not a text", GatewayStandin::Reply::with(200, R"({"data":{"session-token":5}})"), TtError::Kind::Json, "json error: invalid type", true},
        {"trailing text", GatewayStandin::Reply::with(200, R"({"data":{"session-token":"a"}} x)"), TtError::Kind::Json, "json error: trailing characters", true},
        {"data a bare text", GatewayStandin::Reply::with(200, R"({"data":"tok-quoted"})"), TtError::Kind::Json,
         "json error: invalid type: string, expected struct SessionData at line 1 column ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin.route("POST", "/sessions", c.reply);
        const auto token = signIn(standin.origin());
        ASSERT_FALSE(token);
        EXPECT_EQ(token.error().kind, c.kind);
        const std::string display = token.error().display();
        // rfind() with position 0 can match only at the start, so a result of 0 means `display`
        // begins with the expected text.
        if (c.prefixOnly)
            EXPECT_EQ(display.rfind(c.display, 0), 0u) << display;
        else
            EXPECT_EQ(display, c.display);
        // A bare text in `data` might be a token, so its content must stay out of the message. The
        // reader's own failure text quotes a string it did not expect; the display has to say just
        // `string`.
        EXPECT_EQ(display.find("tok-quoted"), std::string::npos) << display;
    }
}

TEST_F(TastytradeSignInTest, LoginMemberAndFreeFunctionSignInAlike) {
    standin.route("POST", "/sessions", GatewayStandin::Reply::with(200, R"({"data":{"session-token":"tok-2"}})"));
    auto client = tastytrade::TastytradeClient::create(standin.origin() + "/");
    ASSERT_TRUE(client);
    // create() drops the trailing slash, so base_url equals the bare origin.
    EXPECT_EQ(client->base_url, standin.origin());
    net::EventLoop loop;
    const auto viaMember = client->login(loop, "a", "b");
    const auto viaFunction = tastytrade::create_session(loop, client.value(), "a", "b");
    ASSERT_TRUE(viaMember && viaFunction);
    EXPECT_EQ(viaMember.value(), "tok-2");
    EXPECT_EQ(viaFunction.value(), "tok-2");
    // Two requests show that the second sign-in asked again instead of reusing the first token.
    EXPECT_EQ(standin.countOf("/sessions"), 2u);
}

TEST(TastytradeErrorTest, EveryKindHasItsDisplayText) {
    using Kind = TtError::Kind;
    // In the Api row display() puts the third value, 503, into the text; in the Auth row the
    // status is already part of the message. The other rows leave that value at its default.
    const struct {
        TtError error;
        const char* display;
    } cases[] = {
        {{Kind::Http, "connect refused"}, "http error: connect refused"},
        {{Kind::WebSocket, "closed"}, "websocket error: closed"},
        {{Kind::Json, "missing field `x` at line 1 column 2"}, "json error: missing field `x` at line 1 column 2"},
        {{Kind::Url, "relative URL without a base"}, "url error: relative URL without a base"},
        {{Kind::Api, "{\"error\":\"x\"}", 503}, "api error (503): {\"error\":\"x\"}"},
        {{Kind::Auth, "session create failed (401): "}, "auth error: session create failed (401): "},
        {{Kind::Protocol, "dxlink closed"}, "protocol error: dxlink closed"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.display(), c.display);
    static_assert(std::is_same_v<tastytrade::TastytradeError, TtError>);
}

TEST_F(TastytradeSignInTest, TransportFailuresAreHttpErrors) {
    standin.route("POST", "/sessions", GatewayStandin::Reply::hung());
    // This peer would answer with a good token, so a failure here can come only from its
    // certificate being refused.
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
    // A text with no scheme is expected to give Http as well, although TtError has a Url kind.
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
    // The certificate is refused during the handshake, before the request is written, so the
    // password never reaches that peer.
    EXPECT_EQ(untrusted.countOf("/sessions"), 0u);
}

}  // namespace

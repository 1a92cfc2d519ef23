#include "veltrane/ibkr/RestClient.h"

#include "GatewayTestSupport.h"

#include <thread>

namespace veltrane::ibkr {
namespace {

using testing::GatewayStandin;
using namespace std::chrono_literals;

class RestClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        standin = testing::trustedStandin();
        base = standin->origin() + "/v1/api";
    }
    RestClient client(RestTimeouts timeouts = {}) {
        auto made = RestClient::create(base, timeouts);
        EXPECT_TRUE(made);
        return std::move(made).value();
    }
    GatewayStandin::Request onlyRequest() {
        const auto requests = standin->requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? GatewayStandin::Request{} : requests.back();
    }

    std::unique_ptr<GatewayStandin> standin;
    std::string base;
    net::EventLoop loop;
};

TEST_F(RestClientTest, TicklePostsJsonWithBrowserAgentAndKeepsCookiesOfTheAnswer) {
    standin->route("POST", "/v1/api/tickle",
                   GatewayStandin::Reply{200, R"({"session":"s1","iserver":{"authStatus":{"authenticated":true,"connected":true}}})",
                                         {{"Set-Cookie", "x-sess-uuid=abc; Path=/; Secure"}, {"Set-Cookie", "JSESSIONID=j1; Path=/v1/api"}}});
    RestClient rest = client();
    const auto first = rest.tickle(loop);
    ASSERT_TRUE(first) << first.error().display();
    EXPECT_EQ(first->session, "s1");
    ASSERT_TRUE(first->iserver);
    EXPECT_TRUE(first->iserver->authStatus.connected);
    EXPECT_FALSE(first->iserver->authStatus.competing);

    const auto request = onlyRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/v1/api/tickle");
    EXPECT_EQ(request.body, "{}");
    EXPECT_EQ(request.headers.at("content-type"), "application/json");
    EXPECT_EQ(request.headers.at("user-agent"), kBrowserUserAgent);
    EXPECT_FALSE(request.hasHeader("cookie"));

    EXPECT_EQ(*rest.cookie_header(), "JSESSIONID=j1; x-sess-uuid=abc");
    ASSERT_TRUE(rest.tickle(loop));
    EXPECT_EQ(standin->requests().back().headers.at("cookie"), "JSESSIONID=j1; x-sess-uuid=abc");
}

TEST_F(RestClientTest, QueriesHaveTheGatewayFormWithValuesEncoded) {
    standin->route("GET", "/v1/api/iserver/secdef/info", GatewayStandin::Reply{200, "[]"});
    standin->route("GET", "/v1/api/iserver/marketdata/snapshot", GatewayStandin::Reply{200, R"([{"31":"C452.10"}])"});
    RestClient rest = client();

    ASSERT_TRUE(rest.secdef_info(loop, 265598, "OPT", "FEB25", 185.0, 'C', std::nullopt));
    ASSERT_TRUE(rest.secdef_info(loop, 265598, "OPT", "FEB25", 187.5, 'P', "SMART"));
    ASSERT_TRUE(rest.secdef_info(loop, 1, "OPT", "A&B #?", 1, 'C', "X=Y"));
    const auto snapshot = rest.snapshot(loop, {265598, 8314}, {31, 84});
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->text, R"([{"31":"C452.10"}])");

    const auto requests = standin->requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].target, "/v1/api/iserver/secdef/info?conid=265598&sectype=OPT&month=FEB25&strike=185&right=C");
    EXPECT_EQ(requests[1].target,
              "/v1/api/iserver/secdef/info?conid=265598&sectype=OPT&month=FEB25&strike=187.5&right=P&exchange=SMART");
    EXPECT_EQ(requests[2].query, "conid=1&sectype=OPT&month=A%26B%20%23%3F&strike=1&right=C&exchange=X%3DY");
    EXPECT_EQ(requests[3].target, "/v1/api/iserver/marketdata/snapshot?conids=265598,8314&fields=31,84");
    for (const auto& request : requests) EXPECT_EQ(request.method, "GET");
}

TEST_F(RestClientTest, EmptySnapshotSendsNothing) {
    const auto snapshot = client().snapshot(loop, {}, {31});
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->text, "[]");
    EXPECT_TRUE(standin->requests().empty());
}

TEST_F(RestClientTest, BaseUrlEndingInSlashGivesDoubleSlash) {
    base += "/";
    standin->route("POST", "/v1/api//tickle", GatewayStandin::Reply{200, "{}"});
    const auto tickle = client().tickle(loop);
    ASSERT_TRUE(tickle) << tickle.error().display();
    EXPECT_EQ(onlyRequest().target, "/v1/api//tickle");
    EXPECT_EQ(tickle->session, "");
    EXPECT_EQ(tickle->ssoExpires, 0);
    EXPECT_FALSE(tickle->iserver);
}

TEST_F(RestClientTest, AnswersThatAreNotTheRecordFailWithTheGatewayError) {
    struct Case {
        const char* name;
        GatewayStandin::Reply reply;
        IbkrError::Kind kind;
        const char* display;  // prefix
    };
    const Case cases[] = {
        {"401 with text body", {401, "not logged in"}, IbkrError::Kind::Api, "api error: 401 \u2014 not logged in"},
        {"500 with unreadable body", {500, "a body that is cut", {}, 0ms, false, true}, IbkrError::Kind::Api,
         "api error: 500 \u2014 "},
        {"malformed JSON", {200, "{\"session\":"}, IbkrError::Kind::Json, "json: "},
        {"duplicate key", {200, R"({"session":"a","session":"b"})"}, IbkrError::Kind::Json, "json: duplicate field"},
        {"authStatus without connected", {200, R"({"iserver":{"authStatus":{"authenticated":true}}})"},
         IbkrError::Kind::Json, "json: missing field `connected`"},
        {"iserver without authStatus", {200, R"({"iserver":{}})"}, IbkrError::Kind::Json,
         "json: missing field `authStatus`"},
        {"2xx with cut body", {200, R"({"session":"abcdefgh"})", {}, 0ms, false, true}, IbkrError::Kind::Transport,
         "transport: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standin->route("POST", "/v1/api/tickle", c.reply);
        const auto tickle = client().tickle(loop);
        ASSERT_FALSE(tickle);
        EXPECT_EQ(tickle.error().kind, c.kind);
        EXPECT_EQ(tickle.error().display().rfind(c.display, 0), 0u) << tickle.error().display();
        if (c.kind == IbkrError::Kind::Api) {
            EXPECT_EQ(tickle.error().display(), c.display);
        }
    }
}

TEST_F(RestClientTest, CookiesOfErrorAnswersAreKept) {
    standin->route("POST", "/v1/api/tickle", GatewayStandin::Reply{401, "no", {{"Set-Cookie", "a=1; Path=/"}}});
    RestClient rest = client();
    ASSERT_FALSE(rest.tickle(loop));
    EXPECT_EQ(*rest.cookie_header(), "a=1");
}

TEST_F(RestClientTest, CookieWithControlByteGivesEmptyHeader) {
    RestClient rest = client();
    const auto url = net::Url::parse(base);
    rest.cookies()->store(*url, {"a=1; Path=/", std::string("b=x\x01y; Path=/")});
    EXPECT_EQ(*rest.cookie_header(), "");
    rest.cookies()->store(*url, {"b=x\ty; Path=/"});
    EXPECT_EQ(*rest.cookie_header(), "a=1; b=x\ty");
}

TEST_F(RestClientTest, UnparsableBaseUrlIsUrlError) {
    auto rest = RestClient::create("not a url");
    ASSERT_TRUE(rest);
    const auto header = rest->cookie_header();
    ASSERT_FALSE(header);
    EXPECT_EQ(header.error().kind, IbkrError::Kind::Url);
    const auto tickle = rest->tickle(loop);
    ASSERT_FALSE(tickle);
    EXPECT_EQ(tickle.error().kind, IbkrError::Kind::Transport);
}

TEST_F(RestClientTest, HangingGatewayTimesOut) {
    standin->route("POST", "/v1/api/tickle", GatewayStandin::Reply{.hang = true});
    const auto tickle = client({300ms, 300ms}).tickle(loop);
    ASSERT_FALSE(tickle);
    EXPECT_EQ(tickle.error().display(), "transport: request timed out after 300 ms");
}

TEST_F(RestClientTest, SilentServerTimesOutDuringTlsHandshake) {
    testing::SilentListener silent;
    base = silent.origin() + "/v1/api";
    const auto tickle = client({300ms, 300ms}).tickle(loop);
    ASSERT_FALSE(tickle);
    EXPECT_EQ(tickle.error().display(), "transport: request timed out after 300 ms");
}

TEST_F(RestClientTest, StopFromAnotherThreadCancelsTheWait) {
    standin->route("POST", "/v1/api/tickle", GatewayStandin::Reply{.hang = true});
    RestClient rest = client();
    std::thread stopper([&] {
        standin->waitForRequests("/v1/api/tickle", 1, 5s);
        loop.stop();
    });
    const auto tickle = rest.tickle(loop);
    stopper.join();
    ASSERT_FALSE(tickle);
    EXPECT_EQ(tickle.error().display(), "transport: cancelled");
    EXPECT_EQ(rest.tickle(loop).error().display(), "transport: cancelled");
}

TEST_F(RestClientTest, NoListenerIsTransportError) {
    base = standin->origin() + "/v1/api";
    standin.reset();
    const auto tickle = client().tickle(loop);
    ASSERT_FALSE(tickle);
    EXPECT_EQ(tickle.error().kind, IbkrError::Kind::Transport);
    EXPECT_NE(tickle.error().display().find("refused"), std::string::npos) << tickle.error().display();
}

TEST_F(RestClientTest, CertificatesThatDoNotProveTheHostAreRefused) {
    const auto& ca = testing::sharedTestCa();
    const std::pair<std::string, std::string> certificates[] = {{ca.wrongNameCert, ca.wrongNameKey},
                                                                {ca.selfSignedCert, ca.selfSignedKey}};
    for (const auto& [cert, key] : certificates) {
        SCOPED_TRACE(cert);
        GatewayStandin impostor({true, cert, key});
        impostor.route("POST", "/v1/api/tickle", GatewayStandin::Reply{200, "{}"});
        base = impostor.origin() + "/v1/api";
        const auto tickle = client().tickle(loop);
        ASSERT_FALSE(tickle);
        EXPECT_NE(tickle.error().display().find("certificate verify failed"), std::string::npos)
            << tickle.error().display();
        EXPECT_EQ(impostor.countOf("/v1/api/tickle"), 0u);
    }
}

TEST_F(RestClientTest, PlainHttpOnlyToLoopback) {
    GatewayStandin plain({false, "", ""});
    plain.route("POST", "/v1/api/tickle", GatewayStandin::Reply{200, "{}"});
    base = plain.origin() + "/v1/api";
    ASSERT_TRUE(client().tickle(loop));
    base = "http://gateway.example/v1/api";
    const auto remote = client().tickle(loop);
    ASSERT_FALSE(remote);
    EXPECT_NE(remote.error().display().find("plain http is allowed only to a loopback address"), std::string::npos);
}

// Several worker threads share one client and its cookie store.
TEST(RestClientConcurrencyTest, ThreadsShareOneClientAndCookieStore) {
    auto standin = testing::trustedStandin();
    std::atomic<int> served{0};
    standin->route("POST", "/v1/api/tickle", [&](const GatewayStandin::Request&) {
        const int n = ++served;
        return GatewayStandin::Reply{200, "{}", {{"Set-Cookie", "n=" + std::to_string(n % 3) + "; Path=/"},
                                                 {"Set-Cookie", "t" + std::to_string(n % 2) + "=1; Path=/"}}};
    });
    auto made = RestClient::create(standin->origin() + "/v1/api");
    ASSERT_TRUE(made);
    const RestClient& rest = *made;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            net::EventLoop loop;
            for (int i = 0; i < 5; ++i) {
                if (!rest.tickle(loop)) ++failures;
                if (!rest.cookie_header()) ++failures;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(standin->countOf("/v1/api/tickle"), 20u);
    const std::string header = *rest.cookie_header();
    EXPECT_NE(header.find("n="), std::string::npos);
    EXPECT_NE(header.find("t0=1"), std::string::npos);
    EXPECT_NE(header.find("t1=1"), std::string::npos);
}

}  // namespace
}  // namespace veltrane::ibkr

namespace veltrane::ibkr {
namespace {

// A lookup whose reply reads succeeds; one that does not is a failed reply
// carrying the reader's text.
TEST_F(RestClientTest, LookupRepliesAreReadAsTheirRecordsOrFail) {
    using testing::GatewayStandin;
    struct Case {
        const char* name;
        const char* path;
        std::string body;
        std::string failure;  // empty when the reply reads
    };
    const Case cases[] = {
        {"secdef entries", "/v1/api/iserver/secdef/info",
         R"([{"conid":653400472,"symbol":"SPY","right":"C","strike":512.5,"desc2":{"a":[[]]}}])", ""},
        {"secdef conid as text", "/v1/api/iserver/secdef/info", R"([{"conid":"653400472"}])",
         "invalid type: string \"653400472\", expected i64 at line 1 column 21"},
        {"strikes", "/v1/api/iserver/secdef/strikes", R"({"call":[500,512.5],"put":[500],"note":"x"})", ""},
        {"strike as text", "/v1/api/iserver/secdef/strikes", R"({"call":["512.5"]})",
         "invalid type: string \"512.5\", expected f64 at line 1 column 16"},
        {"strike beyond a double", "/v1/api/iserver/secdef/strikes", R"({"put":[1e999]})",
         "number out of range at line 1 column 13"},
        {"strike NaN", "/v1/api/iserver/secdef/strikes", R"({"put":[NaN]})", "expected value at line 1 column 9"},
        {"stocks", "/v1/api/trsrv/stocks",
         R"({"AAPL":[{"name":"APPLE INC","assetClass":"STK","contracts":[{"conid":265598,"exchange":"NASDAQ","isUS":true}]}]})",
         ""},
        {"stock without name", "/v1/api/trsrv/stocks", R"({"AAPL":[{"contracts":[]}]})",
         "missing field `name` at line 1 column 25"},
        {"futures", "/v1/api/trsrv/futures", R"({"ES":[{"symbol":"ES","conid":495512557,"ltd":20250320}]})", ""},
        {"futures expiration as text", "/v1/api/trsrv/futures",
         R"({"ES":[{"symbol":"ES","conid":1,"expirationDate":"20250321"}]})",
         "invalid type: string \"20250321\", expected i64 at line 1 column 59"},
    };
    const std::string prefix = "json: ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin->route("GET", c.path, GatewayStandin::Reply{200, c.body});
        RestClient rest = client();
        std::optional<IbkrError> error;
        const std::string_view path = c.path;
        if (path.ends_with("info")) {
            auto r = rest.secdef_info(loop, 756733, "OPT", "MAR25", 512.5, 'C', std::nullopt);
            if (!r) error = r.error();
            else EXPECT_EQ(r->front().strike, 512.5);
        } else if (path.ends_with("strikes")) {
            auto r = rest.secdef_strikes(loop, 756733, "OPT", "MAR25", std::nullopt);
            if (!r) error = r.error();
            else EXPECT_EQ(r->call.back(), 512.5);
        } else if (path.ends_with("stocks")) {
            auto r = rest.stocks(loop, {"AAPL"});
            if (!r) error = r.error();
            else EXPECT_EQ(r->at("AAPL").front().contracts.front().conid, 265598);
        } else {
            auto r = rest.futures(loop, {"ES"});
            if (!r) error = r.error();
            else EXPECT_EQ(r->at("ES").front().ltd, 20250320);
        }
        if (c.failure.empty()) {
            EXPECT_FALSE(error) << error->display();
        } else {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->display(), prefix + c.failure);
        }
    }
}

}  // namespace
}  // namespace veltrane::ibkr

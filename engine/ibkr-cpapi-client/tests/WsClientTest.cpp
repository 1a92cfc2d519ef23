#include "veltrane/ibkr/WsClient.h"

#include "GatewayTestSupport.h"

#include <thread>

namespace veltrane::ibkr {
namespace {

using testing::GatewayStandin;
using namespace std::chrono_literals;

class WsClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        standin = testing::trustedStandin();
        standin->acceptWebSockets({});
        standin->route("POST", "/v1/api/tickle",
                       GatewayStandin::Reply{200, "{}", {{"Set-Cookie", "x-sess-uuid=abc; Path=/; Secure"}}});
        auto made = RestClient::create(standin->origin() + "/v1/api");
        ASSERT_TRUE(made);
        rest.emplace(std::move(*made));
    }
    // Returns once the stand-in has registered the socket, so it can send.
    WsClient connected() {
        const int before = standin->webSocketConnections();
        auto ws = WsClient::connect(loop, *rest, 5s);
        EXPECT_TRUE(ws) << ws.error().display();
        EXPECT_TRUE(testing::eventually([&] { return standin->webSocketConnections() > before; }));
        return std::move(ws).value();
    }

    std::unique_ptr<GatewayStandin> standin;
    std::optional<RestClient> rest;
    net::EventLoop loop;
};

TEST_F(WsClientTest, UpgradeCarriesTickleCookieOriginAndAgent) {
    ASSERT_TRUE(rest->tickle(loop));
    WsClient ws = connected();
    const auto upgrade = standin->lastUpgrade();
    ASSERT_TRUE(upgrade);
    EXPECT_EQ(upgrade->target, "/v1/api/ws");
    EXPECT_EQ(upgrade->headers.at("cookie"), "x-sess-uuid=abc");
    EXPECT_EQ(upgrade->headers.at("origin"), standin->origin());
    EXPECT_EQ(upgrade->headers.at("user-agent"), kBrowserUserAgent);
    EXPECT_EQ(standin->webSocketConnections(), 1);
}

TEST_F(WsClientTest, NoCookiesMeansNoCookieHeader) {
    WsClient ws = connected();
    ASSERT_TRUE(standin->lastUpgrade());
    EXPECT_FALSE(standin->lastUpgrade()->hasHeader("cookie"));
}

TEST_F(WsClientTest, CookieWithControlByteIsLeftOffTheUpgrade) {
    rest->cookies()->store(*net::Url::parse(rest->base_url()), {std::string("bad=a\x02z; Path=/")});
    WsClient ws = connected();
    ASSERT_TRUE(standin->lastUpgrade());
    EXPECT_FALSE(standin->lastUpgrade()->hasHeader("cookie"));
}

TEST_F(WsClientTest, SendsSubscriptionTextsAndKeepAlive) {
    WsClient ws = connected();
    ASSERT_TRUE(ws.subscribe_depth("DU123", 265598, std::nullopt));
    ASSERT_TRUE(ws.subscribe_depth("DU123", 265598, "SMART"));
    EXPECT_EQ(ws.recv(50ms).kind, WsOutcome::Kind::Idle);  // leaves a read pending
    ASSERT_TRUE(ws.unsubscribe_depth("DU123"));
    ASSERT_TRUE(ws.send_text("tic"));
    ASSERT_TRUE(standin->waitForText("tic", 5s));
    EXPECT_EQ(standin->received(), (std::vector<std::string>{"sbd+DU123+265598", "sbd+DU123+265598+SMART", "ubd+DU123", "tic"}));

    const auto refused = ws.subscribe_depth("DU1+X", 1, std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, IbkrError::Kind::Internal);
}

TEST_F(WsClientTest, FramesBecomeOutcomes) {
    WsClient ws = connected();
    ASSERT_TRUE(standin->sendText(R"({"topic":"sbd+265598","data":[]})"));
    auto outcome = ws.recv(5s);
    ASSERT_EQ(outcome.kind, WsOutcome::Kind::Message);
    EXPECT_EQ(outcome.message.kind, GatewayMessage::Kind::BookData);
    EXPECT_EQ(outcome.message.conid, 265598);

    std::string first32;
    for (int i = 0; i < 32; ++i) first32 += "fe";
    struct Binary {
        const char* name;
        std::string bytes;
        GatewayMessage::Kind kind;
        std::string text;
    };
    const Binary binaries[] = {
        {"not UTF-8", std::string("\xff\x00", 2), GatewayMessage::Kind::Other, "binary 2 bytes [ff00...]"},
        {"only the first 32 bytes shown", std::string(40, '\xfe'), GatewayMessage::Kind::Other,
         "binary 40 bytes [" + first32 + "...]"},
        {"UTF-8 is read as text", R"({"error":"no md"})", GatewayMessage::Kind::Notice, "error: no md"},
        {"UTF-8 that is not JSON", "tic \xc3\xa9", GatewayMessage::Kind::Other, "tic \xc3\xa9"},
    };
    for (const auto& c : binaries) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(standin->sendBinary(c.bytes));
        outcome = ws.recv(5s);
        ASSERT_EQ(outcome.kind, WsOutcome::Kind::Message);
        EXPECT_EQ(outcome.message.kind, c.kind);
        EXPECT_EQ(outcome.message.text, c.text);
    }

    ASSERT_TRUE(standin->closeSocket());
    EXPECT_EQ(ws.recv(5s).kind, WsOutcome::Kind::Closed);
    EXPECT_EQ(ws.recv(5s).kind, WsOutcome::Kind::Closed);
    const auto send = ws.send_text("tic");
    ASSERT_FALSE(send);
    EXPECT_EQ(send.error().kind, IbkrError::Kind::WebSocket);
}

TEST_F(WsClientTest, DroppedConnectionIsClosed) {
    WsClient ws = connected();
    ASSERT_TRUE(standin->dropSocket());
    EXPECT_EQ(ws.recv(5s).kind, WsOutcome::Kind::Closed);
}

TEST_F(WsClientTest, PingsAreAnsweredButDoNotEndTheIdleWait) {
    WsClient ws = connected();
    ASSERT_TRUE(standin->sendPing("p1"));
    ASSERT_TRUE(standin->sendPing("p2"));
    EXPECT_EQ(ws.recv(300ms).kind, WsOutcome::Kind::Idle);
    EXPECT_TRUE(testing::eventually([&] { return standin->pongsReceived() == 2; }));
    ASSERT_TRUE(standin->sendText("[]"));
    EXPECT_EQ(ws.recv(5s).kind, WsOutcome::Kind::Message);
}

TEST_F(WsClientTest, WakeEndsTheWaitAndStopCancelsIt) {
    WsClient ws = connected();
    loop.wake();
    EXPECT_EQ(ws.recv(5s).kind, WsOutcome::Kind::Woken);

    std::thread stopper([&] { loop.stop(); });
    const auto outcome = ws.recv(10s);
    stopper.join();
    // The stop may land before the wait starts or during it; either way the
    // wait ends at once with "cancelled".
    ASSERT_EQ(outcome.kind, WsOutcome::Kind::Error);
    EXPECT_EQ(outcome.error.display(), "websocket: cancelled");
}

TEST_F(WsClientTest, RefusedOpensAreWebSocketErrors) {
    standin->acceptWebSockets({.refuseStatus = 403});
    auto refused = WsClient::connect(loop, *rest, 5s);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), "websocket: upgrade declined: 403 Forbidden");

    auto plain = RestClient::create("http://127.0.0.1:1/v1/api");
    ASSERT_TRUE(plain);
    auto wrongScheme = WsClient::connect(loop, *plain, 5s);
    ASSERT_FALSE(wrongScheme);
    EXPECT_EQ(wrongScheme.error().kind, IbkrError::Kind::WebSocket);

    auto unparsable = RestClient::create("nonsense");
    ASSERT_TRUE(unparsable);
    auto badUrl = WsClient::connect(loop, *unparsable, 5s);
    ASSERT_FALSE(badUrl);
    EXPECT_EQ(badUrl.error().kind, IbkrError::Kind::Url);
}

TEST_F(WsClientTest, WrongHostCertificateFailsTheOpen) {
    const auto& ca = testing::sharedTestCa();
    GatewayStandin impostor({true, ca.wrongNameCert, ca.wrongNameKey});
    impostor.acceptWebSockets({});
    auto other = RestClient::create(impostor.origin() + "/v1/api");
    ASSERT_TRUE(other);
    auto ws = WsClient::connect(loop, *other, 5s);
    ASSERT_FALSE(ws);
    EXPECT_NE(ws.error().display().find("certificate verify failed"), std::string::npos) << ws.error().display();
    EXPECT_EQ(impostor.webSocketConnections(), 0);
}

TEST_F(WsClientTest, OpenIsBoundedByItsTimeOut) {
    testing::SilentListener silent;
    auto silentRest = RestClient::create(silent.origin() + "/v1/api");
    ASSERT_TRUE(silentRest);
    auto ws = WsClient::connect(loop, *silentRest, 300ms);
    ASSERT_FALSE(ws);
    EXPECT_EQ(ws.error().display(), "websocket: WebSocket open timed out after 300 ms");
}

}  // namespace
}  // namespace veltrane::ibkr

/*
 * Checks the free functions that build URLs, strike texts and depth subscriptions, with no socket
 * opened. Inputs go straight in and most results are compared as whole texts, so one changed
 * character fails. The depth test also takes the refusal path, where an error value comes back in
 * place of a text.
 */
#include "veltrane/ibkr/IbkrError.h"
#include "veltrane/ibkr/RestClient.h"
#include "veltrane/ibkr/WsClient.h"

#include <gtest/gtest.h>

namespace veltrane::ibkr {
namespace {

TEST(IbkrHelpersTest, JoinUrlAddsNoSlash) {
    // The two parts are put end to end, so the caller must supply exactly one slash between them.
    EXPECT_EQ(join_url("https://127.0.0.1:5000/v1/api", "/tickle"), "https://127.0.0.1:5000/v1/api/tickle");
    EXPECT_EQ(join_url("https://127.0.0.1:5000/v1/api/", "/tickle"), "https://127.0.0.1:5000/v1/api//tickle");
    EXPECT_EQ(join_url("https://h", "tickle"), "https://htickle");
}

TEST(IbkrHelpersTest, StrikeTextIsShortestRoundTrip) {
    // Whole values lose their ".0", and 1e21 is written out in digits with no exponent.
    const std::pair<double, const char*> cases[] = {
        {185.0, "185"}, {187.5, "187.5"}, {0.1, "0.1"}, {1e21, "1000000000000000000000"}, {2.675, "2.675"}, {-3.0, "-3"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(strike_text(value), text) << value;
}

TEST(IbkrHelpersTest, WebSocketUrlAndOrigin) {
    struct Case {
        const char* base;
        const char* ws;
        const char* origin;
    };
    const Case cases[] = {
        {"https://127.0.0.1:5000/v1/api", "wss://127.0.0.1:5000/v1/api/ws", "127.0.0.1:5000"},
        {"http://127.0.0.1:5000/v1/api", "http://127.0.0.1:5000/v1/api/ws", "http:"},
        {"https://gw/x/https://y", "wss://gw/x/https://y/ws", "gw"},
        {"https://gw", "wss://gw/ws", "gw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(ws_url(c.base), c.ws);
        EXPECT_EQ(origin_for(c.ws), c.origin);
    }
    EXPECT_EQ(origin_for("ws://localhost:81/ws"), "localhost:81");
    EXPECT_EQ(origin_for("wss://hostonly"), "hostonly");
}

TEST(IbkrHelpersTest, DepthSubscriptionTexts) {
    EXPECT_EQ(*depth_subscription_text("DU123", 265598, std::nullopt), "sbd+DU123+265598");
    EXPECT_EQ(*depth_subscription_text("DU123", 265598, "SMART"), "sbd+DU123+265598+SMART");

    struct Refused {
        const char* name;
        std::string account;
        std::optional<std::string> exchange;
        const char* says;
    };
    const Refused refused[] = {
        {"plus in account", "DU1+DU2", std::nullopt, "account id contains a character"},
        {"control byte in account", "DU1\n", std::nullopt, "account id contains a character"},
        {"DEL in account", "DU1\x7f", std::nullopt, "account id contains a character"},
        {"blank account", "  ", std::nullopt, "account id is empty"},
        {"plus in exchange", "DU1", "SMART+X", "exchange contains a character"},
        {"empty exchange", "DU1", "", "exchange is empty"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // nullopt means no exchange was given and is accepted above; a present but empty one is
        // refused. The view borrows from the table, which outlives the call.
        std::optional<std::string_view> exchange;
        if (c.exchange) exchange = *c.exchange;
        const auto text = depth_subscription_text(c.account, 1, exchange);
        ASSERT_FALSE(text);
        EXPECT_EQ(text.error().kind, IbkrError::Kind::Internal);
        EXPECT_NE(text.error().display().find(c.says), std::string::npos) << text.error().display();
    }
}

}  // namespace
}  // namespace veltrane::ibkr

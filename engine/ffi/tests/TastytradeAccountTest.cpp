// The tastytrade account driver against the tastytrade stand-in over real
// sockets: the account list, then balances and positions each period with the
// session token, one error for a run of failures, and a new sign-in after a 401.
#include "veltrane/brokers.h"
#include "veltrane/events.h"

#include "DxlinkStandin.h"
#include "EventRecorder.h"
#include "WorkerWaits.h"
#include "tastytrade/TastytradeHandle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace veltrane;
using namespace std::chrono_literals;
using veltrane::testing::GatewayStandin;
using veltrane::test::waitUntil;

// The amounts are JSON strings, not numbers. The published payload is expected to carry this text
// byte for byte, so no amount may pass through a floating-point conversion.
constexpr char kTtBalances[] = R"({"account-number":"5WT0001","cash-balance":"1000.5","net-liquidating-value":"2500.25"})";
// Keys in the order the stand-in writes them.
constexpr char kTtPosition[] = R"({"quantity":"3","quantity-direction":"Short","symbol":"AAPL"})";

class TastytradeAccountTest : public ::testing::Test {
protected:
    void SetUp() override {
        ffi::setTastytradeSignInBoundForTesting(2s);
        ffi::setTastytradeAccountTimingForTesting({100ms});
        ASSERT_EQ(recorder.registerWithEngine(), 0);
        standin.server().route("POST", "/sessions", [this](const GatewayStandin::Request&) {
            // Numbers the tokens, "tok-1" for the first sign-in and "tok-2" for the second, so the
            // authorization header of a request shows which sign-in it belongs to.
            const int n = ++signIns;
            return GatewayStandin::Reply::with(201, R"({"data":{"session-token":"tok-)" + std::to_string(n) + R"("}})");
        });
        standin.routeTastytradeAccount("5WT0001", kTtBalances, {kTtPosition});
    }

    void TearDown() override {
        // The client goes first, while the callback and the recorder still exist. The handle may
        // still be null when creation failed or never ran, and freeing null is allowed.
        veltrane_tastytrade_client_free(handle);
        veltrane_clear_event_callback();
        // The sign-in bound and the account timing are not part of the fixture and would otherwise
        // carry over into later tests.
        ffi::setTastytradeSignInBoundForTesting(15s);
        ffi::setTastytradeAccountTimingForTesting({});
    }

    int32_t create() {
        const std::string config =
            R"({"login":"trader","password":"pw","base_url":")" + standin.origin() + R"("})";
        return veltrane_tastytrade_client_new(config.c_str(), &handle);
    }

    std::vector<std::string> payloadsOf(const std::string& kind) const {
        std::vector<std::string> payloads;
        for (const auto& e : recorder.events())
            if (e.kind == kind) payloads.push_back(e.payload);
        return payloads;
    }

    std::vector<std::string> authorizationsOf(const std::string& path) {
        std::vector<std::string> tokens;
        // Keeps one entry per request, in order. A request without the header gives an empty
        // string, so a missing token shows up as a mismatch and is not skipped.
        for (const auto& request : standin.server().requests())
            if (request.path == path) tokens.push_back(request.headers.count("authorization") ? request.headers.at("authorization") : "");
        return tokens;
    }

    veltrane::testing::DxlinkStandin standin;
    test::EventRecorder recorder;
    TastytradeHandle* handle = nullptr;
    // Incremented in the route handler and read from the test body, hence atomic.
    std::atomic<int> signIns{0};
};

TEST_F(TastytradeAccountTest, AskedForTheAccountTheClientPublishesItsBalancesAndPositions) {
    ASSERT_EQ(create(), 0) << veltrane_last_error();
    // Three of the 100 ms periods set in SetUp, long enough for an unwanted poll to show.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(standin.server().countOf("/customers/me/accounts"), 0u) << "nothing is polled before it is asked for";

    ASSERT_EQ(veltrane_tastytrade_subscribe_account(handle), 0) << veltrane_last_error();
    ASSERT_EQ(veltrane_tastytrade_subscribe_account(handle), 0) << "a second call does nothing";
    // Two payloads show that polling repeats, while the count below shows that the account list is
    // not fetched again with each period.
    ASSERT_TRUE(waitUntil([&] { return payloadsOf("tastytrade.account").size() >= 2; }));
    EXPECT_EQ(payloadsOf("tastytrade.account").front(),
              std::string(R"({"account_number":"5WT0001","balances":)") + kTtBalances + R"(,"positions":[)" +
                  kTtPosition + "]}");
    EXPECT_EQ(standin.server().countOf("/customers/me/accounts"), 1u) << "one driver, listing once";
    const auto tokens = authorizationsOf("/accounts/5WT0001/balances");
    ASSERT_FALSE(tokens.empty());
    // The header holds the bare token, without a scheme such as "Bearer" in front.
    EXPECT_EQ(tokens.front(), "tok-1") << "the sign-in's session token";
    EXPECT_EQ(veltrane_tastytrade_subscribe_account(nullptr), 1);
}

TEST_F(TastytradeAccountTest, ALapsedTokenIsReportedOnceAndTheNextPollSignsInAgain) {
    // Refuses only the first sign-in's token, so balances can succeed only after the client has
    // signed in a second time.
    standin.server().route("GET", "/accounts/5WT0001/balances", [](const GatewayStandin::Request& request) {
        return request.headers.at("authorization") == "tok-1" ? GatewayStandin::Reply::with(401, "token expired")
                                                              : GatewayStandin::Reply::with(200, std::string(R"({"data":)") + kTtBalances + "}");
    });
    ASSERT_EQ(create(), 0) << veltrane_last_error();
    ASSERT_EQ(veltrane_tastytrade_subscribe_account(handle), 0);
    // An account event needs the balances, which "tok-1" never gets, so its arrival means the
    // second sign-in has already happened.
    ASSERT_TRUE(waitUntil([&] { return !payloadsOf("tastytrade.account").empty(); }));
    EXPECT_EQ(signIns.load(), 2) << "the creation's sign-in, then one after the 401";
    std::vector<std::string> accountErrors;
    // Error events share one kind for several sources, so the payload's own "kind" member is
    // needed to pick out the account errors.
    for (const std::string& payload : payloadsOf("tastytrade.error"))
        if (payload.find(R"("kind":"account")") != std::string::npos) accountErrors.push_back(payload);
    ASSERT_EQ(accountErrors.size(), 1u);
    EXPECT_NE(accountErrors.front().find("401"), std::string::npos) << accountErrors.front();
    EXPECT_EQ(authorizationsOf("/accounts/5WT0001/positions").back(), "tok-2");
}

}  // namespace

// The IBKR client against the gateway stand-in over real sockets: the start
// sequence, the depth driver's texts, keep-alive and reconnect, and free.
#include "IbkrGatewayFixture.h"
#include "veltrane/ibkr/RestClient.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace veltrane;
using namespace std::chrono_literals;
using veltrane::testing::GatewayStandin;
using test::waitUntil;

using IbkrClientTest = test::IbkrGatewayFixture;

TEST_F(IbkrClientTest, StartTicklesThenOpensTheSocketWithTheTicklesCookieAndOrigin) {
    ASSERT_EQ(start(), 0) << veltrane_last_error();
    // Status 2 is connected, 1 is connecting and 0 is a driver that has ended. It is already 2
    // when start() returns, so the socket is opened within the call.
    EXPECT_EQ(veltrane_ibkr_client_get_status(handle), 2);

    const auto requests = standin->requests();
    // Stops the test here, because the checks below index the first request.
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(standin->countOf("/v1/api/tickle"), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/v1/api/tickle");
    EXPECT_EQ(requests[0].body, "{}");
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/json");

    const auto upgrade = standin->lastUpgrade();
    ASSERT_TRUE(upgrade.has_value());
    EXPECT_EQ(upgrade->path, "/v1/api/ws");
    // The cookie value comes from the tickle's answer, which is why the tickle has to precede the
    // upgrade.
    EXPECT_EQ(upgrade->headers.at("cookie"), "SBID=abc123");
    EXPECT_EQ(upgrade->headers.at("origin"), standin->origin());
    EXPECT_EQ(upgrade->headers.at("user-agent"), ibkr::kBrowserUserAgent);

    ASSERT_EQ(veltrane_ibkr_subscribe_depth(handle, R"({"symbol":"AAPL","exchange":"SMART"})"), 0);
    // The request names only a symbol, while the text carries the contract number 265598, so the
    // client has resolved AAPL itself. The exchange is added as the last part; the unsubscribe
    // text carries the account alone.
    EXPECT_TRUE(standin->waitForText("sbd+DU123+265598+SMART", 5s));
    ASSERT_EQ(veltrane_ibkr_unsubscribe_depth(handle), 0);
    EXPECT_TRUE(standin->waitForText("ubd+DU123", 5s));
}

TEST_F(IbkrClientTest, QuietSocketGetsATickleThenTic) {
    // Must be set before start(). Shortens the quiet time after which the driver sends its
    // keep-alive.
    timing.depth.idle = 150ms;
    ASSERT_EQ(start(), 0) << veltrane_last_error();

    ASSERT_TRUE(standin->waitForText("tic", 5s));
    EXPECT_GE(standin->countOf("/v1/api/tickle"), 2u);  // the start's, then the keep-alive's
    // Still the first connection: the keep-alive went over the open socket without a reconnect.
    EXPECT_EQ(standin->webSocketConnections(), 1);
    EXPECT_EQ(veltrane_ibkr_client_get_status(handle), 2);
}

TEST_F(IbkrClientTest, RefusedUpgradeIsANetworkErrorNamingTheWebSocket) {
    standin->acceptWebSockets({"/v1/api/ws", 403, true});
    EXPECT_EQ(start(), 8);
    // A failed start hands out no client, so there is nothing to free.
    EXPECT_EQ(handle, nullptr);
    const std::string error = veltrane_last_error();
    // Only the beginning is compared, as the rest is the socket layer's own description of the
    // failure.
    const std::string expected = "IBKR WebSocket open failed (check gateway login): websocket: ";
    EXPECT_EQ(error.substr(0, expected.size()), expected) << error;
}

TEST_F(IbkrClientTest, UpgradeThatNeverAnswersEndsAtTheOpenBound) {
    // Moves the WebSocket endpoint to another path, so the client's upgrade request falls to the
    // ordinary route below, which accepts it and never answers.
    standin->acceptWebSockets({"/elsewhere", 0, true});
    GatewayStandin::Reply hang;
    hang.hang = true;
    standin->route("GET", "/v1/api/ws", hang);
    // Without a short bound the test would wait for as long as the normal open timeout lasts.
    timing.depth.openTimeout = 300ms;
    EXPECT_EQ(start(), 8);
    const std::string error = veltrane_last_error();
    const std::string expected = "IBKR WebSocket open failed (check gateway login): websocket: ";
    EXPECT_EQ(error.substr(0, expected.size()), expected) << error;
}

TEST_F(IbkrClientTest, TickleAnsweredWithAnErrorStatusIsANetworkErrorWithTheBody) {
    GatewayStandin::Reply refused;
    refused.status = 401;
    refused.body = "not logged in";
    standin->route("POST", "/v1/api/tickle", refused);
    EXPECT_EQ(start(), 8);
    EXPECT_STREQ(veltrane_last_error(),
                 "IBKR gateway not reachable or not logged in — start the Client Portal Gateway and log in first: "
                 "api error: 401 — not logged in");
    // The tickle failed first, so no upgrade was tried.
    EXPECT_EQ(standin->webSocketConnections(), 0);
}

TEST_F(IbkrClientTest, LostSocketIsReopenedAndTheSubscriptionSentAgain) {
    ASSERT_EQ(start(), 0) << veltrane_last_error();
    // A contract number in the request is used as given, and with no exchange the text ends after
    // it.
    ASSERT_EQ(veltrane_ibkr_subscribe_depth(handle, R"({"symbol":"SPY","conid":756733})"), 0);
    ASSERT_TRUE(standin->waitForText("sbd+DU123+756733", 5s));

    ASSERT_TRUE(waitUntil([&] { return standin->dropSocket(); }));
    // Exactly two: one from the subscribe call and one sent by the driver after reconnecting, with
    // no second call from the test.
    EXPECT_TRUE(waitUntil([&] { return countReceived("sbd+DU123+756733") == 2; }));
    EXPECT_EQ(standin->webSocketConnections(), 2);
    EXPECT_TRUE(waitForStatuses(3));
    // The loss is announced as connecting, with no disconnected in between.
    EXPECT_EQ(statuses(), (std::vector<std::string>{status("connected"), status("connecting"), status("connected")}));
    EXPECT_EQ(veltrane_ibkr_client_get_status(handle), 2);
}

TEST_F(IbkrClientTest, FailedReconnectIsReportedAndRetried) {
    ASSERT_EQ(start(), 0) << veltrane_last_error();
    // Refuses new upgrades before the open socket is closed; in the other order the driver could
    // reconnect at once and report nothing.
    standin->acceptWebSockets({"/v1/api/ws", 403, true});
    ASSERT_TRUE(waitUntil([&] { return standin->closeSocket(); }));

    // A second error proves that the driver tried again after the first failure.
    ASSERT_TRUE(waitUntil([&] { return payloadsOf("ibkr.error").size() >= 2; }));
    const std::string expected = R"({"kind":"reconnect_failed","error":"websocket: )";
    EXPECT_EQ(payloadsOf("ibkr.error")[0].substr(0, expected.size()), expected);
    EXPECT_EQ(veltrane_ibkr_client_get_status(handle), 1);  // connecting until it succeeds

    // Default settings accept upgrades again, and the driver must recover by itself.
    standin->acceptWebSockets({});
    EXPECT_TRUE(waitUntil([&] { return veltrane_ibkr_client_get_status(handle) == 2; }));
}

TEST_F(IbkrClientTest, DriverEventsComeFromTheIbkrWorkerThreads) {
    // The callback captures nothing, so it can be passed as a plain function pointer; static
    // locals are what it can still reach. The mutex is needed because driver threads append while
    // the test thread reads the size.
    static std::mutex namesMutex;
    static std::vector<std::string> threadNames;
    const auto recordThreadName = [](const char*, const uint8_t*, size_t, void*) {
        // Linux limits a thread name to 16 bytes with its terminator.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        const std::lock_guard lock(namesMutex);
        threadNames.emplace_back(name);
    };
    ASSERT_EQ(veltrane_set_event_callback(recordThreadName, nullptr), 0);
    ASSERT_EQ(start(), 0) << veltrane_last_error();
    ASSERT_TRUE(waitUntil([&] { return standin->dropSocket(); }));
    ASSERT_TRUE(waitUntil([&] {
        const std::lock_guard lock(namesMutex);
        return threadNames.size() >= 3;  // connected, connecting, connected
    }));
    // Cleared before the names are read for the last check, so later events are not meant for this
    // recorder.
    veltrane_clear_event_callback();
    const std::lock_guard lock(namesMutex);
    for (const auto& name : threadNames) EXPECT_EQ(name, "ibkr-ffi");
}

TEST_F(IbkrClientTest, GatewayErrorOnTheSocketBecomesAnErrorEvent) {
    ASSERT_EQ(start(), 0) << veltrane_last_error();
    // The quotes inside the message are escaped in the incoming JSON and must be escaped again in
    // the event, or its payload would not parse.
    ASSERT_TRUE(waitUntil([&] { return standin->sendText(R"({"topic":"sbd+DU123+1","error":"no \"depth\" permission"})"); }));
    ASSERT_TRUE(waitUntil([&] { return !payloadsOf("ibkr.error").empty(); }));
    EXPECT_EQ(payloadsOf("ibkr.error")[0], R"({"kind":"gateway_message","error":"error: no \"depth\" permission"})");
}

TEST_F(IbkrClientTest, ExitedDriverDropsCommandsWithInternalError) {
    ASSERT_EQ(start(), 0) << veltrane_last_error();
    // Ends the depth driver but leaves the handle valid, so the next calls meet a client with
    // nobody to take its commands.
    ffi::endDepthDriverForTesting(*handle);
    // The caller learns of the loss through 100 instead of having the command silently queued.
    EXPECT_EQ(veltrane_ibkr_subscribe_depth(handle, R"({"symbol":"AAPL"})"), 100);
    EXPECT_STREQ(veltrane_last_error(), "IBKR driver task has exited; subscribe dropped");
    EXPECT_EQ(veltrane_ibkr_client_get_status(handle), 0);
}

// Relies on the fixture making the options client fail unless a test turns that off, as the next
// one does.
TEST_F(IbkrClientTest, OptionsClientFailureLeavesTheDepthSideWorking) {
    ASSERT_EQ(start(), 0);
    // start() succeeds and still leaves this text behind, so the return code alone does not tell
    // whether options are available.
    const std::string note = "IBKR options client init failed (depth unaffected): transport: ";
    EXPECT_EQ(std::string(veltrane_last_error()).substr(0, note.size()), note);
    EXPECT_EQ(veltrane_ibkr_subscribe_options(handle, R"({"symbol":"SPY"})"), 4);
    EXPECT_EQ(veltrane_ibkr_subscribe_depth(handle, R"({"symbol":"QQQ"})"), 0);
    EXPECT_TRUE(standin->waitForText("sbd+DU123+320227571", 5s));
}

TEST_F(IbkrClientTest, OptionsSubscribeReachesTheOptionsDriver) {
    timing.failOptionsClient = false;
    // An empty answer to the stock lookup is enough, since the test only needs to see the driver's
    // first request.
    GatewayStandin::Reply noStocks;
    noStocks.body = "{}";
    standin->route("GET", "/v1/api/trsrv/stocks", noStocks);
    ASSERT_EQ(start(), 0) << veltrane_last_error();
    ASSERT_EQ(veltrane_ibkr_subscribe_options(handle, R"({"symbol":"SPY"})"), 0);
    EXPECT_TRUE(standin->waitForRequests("/v1/api/trsrv/stocks", 1, 5s));
    ASSERT_EQ(veltrane_ibkr_unsubscribe_options(handle), 0);
}

TEST_F(IbkrClientTest, FreeReturnsWhileTheDriverWaitsOnAHungKeepAlive) {
    // The first idle period comes soon, so the driver is quickly inside a keep-alive.
    timing.depth.idle = 50ms;
    ASSERT_EQ(start(), 0) << veltrane_last_error();
    GatewayStandin::Reply hang;
    hang.hang = true;
    // Set only after start(), whose own tickle needs an answer. The next tickle is the keep-alive,
    // and it hangs.
    standin->route("POST", "/v1/api/tickle", hang);
    // The count includes the start's tickle, so 2 means that the driver is now waiting on the hung
    // one.
    ASSERT_TRUE(standin->waitForRequests("/v1/api/tickle", 2, 5s));
    EXPECT_EQ(veltrane_ibkr_client_free(handle), 0);  // ends the hung tickle with "cancelled"
    // The handle is gone after free, so nothing may use it again.
    handle = nullptr;
}


// Several callers queue commands while the driver sends them; free then
// joins both drivers.
using IbkrClientConcurrencyTest = test::IbkrGatewayFixture;

TEST_F(IbkrClientConcurrencyTest, CommandsFromSeveralThreadsAllReachTheSocketThenFreeJoins) {
    ASSERT_EQ(start(), 0) << veltrane_last_error();
    constexpr int kThreads = 4;
    constexpr int kRounds = 25;
    std::atomic<int> failures{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t) {
        callers.emplace_back([&, t] {
            // Each thread has its own contract number, 1000 to 1003, so its texts can be counted
            // apart from the others'.
            const std::string request = R"({"symbol":"X","conid":)" + std::to_string(1000 + t) + "}";
            for (int i = 0; i < kRounds; ++i) {
                // Failures are counted rather than asserted, and the test thread judges the total
                // after the joins.
                if (veltrane_ibkr_subscribe_depth(handle, request.c_str()) != 0) ++failures;
                if (veltrane_ibkr_unsubscribe_depth(handle) != 0) ++failures;
                if (veltrane_ibkr_client_get_status(handle) < 0) ++failures;
            }
        });
    }
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(failures.load(), 0);

    // Every unsubscribe sends ubd, and so does every subscribe that finds one current.
    const auto allSent = [&] {
        std::size_t subscribes = 0;
        for (int t = 0; t < kThreads; ++t) subscribes += countReceived("sbd+DU123+" + std::to_string(1000 + t));
        const auto total = static_cast<std::size_t>(kThreads * kRounds);
        return subscribes == total && countReceived("ubd+DU123") >= total;
    };
    EXPECT_TRUE(waitUntil(allSent));
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(countReceived("sbd+DU123+" + std::to_string(1000 + t)), static_cast<std::size_t>(kRounds));
    // At most 200: 100 from the unsubscribe calls and up to one more for each of the 100
    // subscribes, depending on how the threads interleave.
    EXPECT_LE(countReceived("ubd+DU123"), static_cast<std::size_t>(2 * kThreads * kRounds));

    // Called after every caller has joined, so no thread can still be using the handle.
    EXPECT_EQ(veltrane_ibkr_client_free(handle), 0);
    handle = nullptr;
}

}  // namespace

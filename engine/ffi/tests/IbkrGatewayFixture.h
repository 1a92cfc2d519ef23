// An IBKR client against the gateway stand-in over real TLS sockets, with
// every wait of the client shortened and its events recorded.
#pragma once

#include "veltrane/brokers.h"

#include "EventRecorder.h"
#include "GatewayStandin.h"
#include "TestCa.h"
#include "WorkerWaits.h"
#include "ibkr/IbkrHandle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace veltrane::test {

using namespace std::chrono_literals;

class IbkrGatewayFixture : public ::testing::Test {
protected:
    using GatewayStandin = veltrane::testing::GatewayStandin;

    void SetUp() override {
        const auto& ca = veltrane::testing::sharedTestCa();
        standin = std::make_unique<GatewayStandin>(GatewayStandin::Options{true, ca.serverCert, ca.serverKey});
        // The session is reported as connected but not authenticated, and the tests still reach
        // the status "connected" with it.
        standin->route("POST", "/v1/api/tickle",
                       GatewayStandin::Reply{200,
                                             R"({"session":"s1","iserver":{"authStatus":{"authenticated":false,"connected":true}}})",
                                             {{"Set-Cookie", "SBID=abc123; Path=/"}}});
        standin->acceptWebSockets({});
        timing.rest.connect = 1000ms;
        timing.rest.request = 2000ms;
        timing.depth.openTimeout = 2000ms;
        // Waits start at 20 ms, double and stop growing at 100 ms, so reconnection tests finish
        // quickly.
        timing.depth.backoff = {20, 100, 2.0};
        timing.failOptionsClient = true;  // keeps the stand-in's log to the depth side
        ASSERT_EQ(recorder.registerWithEngine(), 0);
    }

    void TearDown() override {
        veltrane_ibkr_client_free(handle);
        veltrane_clear_event_callback();
        ffi::setIbkrTimingForTesting(std::nullopt);
    }

    std::string config() const {
        return R"({"account_id":"DU123","gateway_url":")" + standin->origin() + R"(/v1/api"})";
    }

    // The override must be in place before the client is created, so tests change timing before
    // they call this. The id is saved because a freed handle can no longer be asked.
    int32_t start() {
        ffi::setIbkrTimingForTesting(timing);
        const int32_t result = veltrane_ibkr_client_new(config().c_str(), &handle);
        clientId = veltrane_ibkr_client_id(handle);
        return result;
    }

    std::size_t countReceived(const std::string& text) const {
        const auto texts = standin->received();
        return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
    }

    // Status and depth payloads end with this client's id: it is checked and
    // cut off, so the tests compare the rest.
    std::vector<std::string> payloadsOf(const std::string& kind) const {
        std::vector<std::string> payloads;
        const bool identified = kind == "ibkr.status" || kind == "ibkr.market_depth";
        // With id 7, {"status":"connected","client_id":7} loses the tail ,"client_id":7} and gets
        // its closing brace back, which leaves {"status":"connected"}.
        const std::string tail = ",\"client_id\":" + std::to_string(clientId) + "}";
        for (const auto& e : recorder.events()) {
            if (e.kind != kind) continue;
            if (!identified) {
                payloads.push_back(e.payload);
            } else if (e.payload.size() > tail.size() && e.payload.ends_with(tail)) {
                payloads.push_back(e.payload.substr(0, e.payload.size() - tail.size()) + "}");
            } else {
                // Marks the test as failed but goes on; the payload is left out of the result.
                ADD_FAILURE() << kind << " without this client's id: " << e.payload;
            }
        }
        return payloads;
    }

    std::vector<std::string> statuses() const { return payloadsOf("ibkr.status"); }

    static std::string status(const char* word) { return std::string(R"({"status":")") + word + "\"}"; }

    // Waits for the status events to reach `count`.
    bool waitForStatuses(std::size_t count) const {
        return waitUntil([&] { return statuses().size() >= count; });
    }

    std::unique_ptr<GatewayStandin> standin;
    ffi::IbkrTiming timing;
    EventRecorder recorder;
    IbkrHandle* handle = nullptr;
    uint64_t clientId = 0;
};

}  // namespace veltrane::test

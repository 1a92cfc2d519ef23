// Callers on several threads subscribe and unsubscribe while the depth
// driver loses its socket and reconnects; free then joins everything.
#include "IbkrGatewayFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace veltrane;
using namespace std::chrono_literals;
using test::waitUntil;

using IbkrDepthConcurrencyTest = test::IbkrGatewayFixture;

TEST_F(IbkrDepthConcurrencyTest, CommandsDuringReconnectionsAreAcceptedAndFreeEndsTheDriver) {
    ASSERT_EQ(start(), 0) << veltrane_last_error();
    constexpr int kThreads = 4;
    constexpr int kRounds = 40;
    constexpr int kMaxRounds = 5000;
    // Callers go on until the driver has reconnected at least twice under them.
    const auto reconnectedTwice = [&] { return standin->webSocketConnections() >= 3; };
    std::atomic<int> failures{0};
    std::atomic<bool> callersDone{false};
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t) {
        callers.emplace_back([&, t] {
            const std::string request = R"({"symbol":"X","conid":)" + std::to_string(2000 + t) + "}";
            for (int i = 0; i < kMaxRounds && (i < kRounds || !reconnectedTwice()); ++i) {
                if (veltrane_ibkr_subscribe_depth(handle, request.c_str()) != 0) ++failures;
                if (veltrane_ibkr_unsubscribe_depth(handle) != 0) ++failures;
                if (veltrane_ibkr_client_get_status(handle) < 1) ++failures;  // never ended meanwhile
                std::this_thread::sleep_for(1ms);
            }
        });
    }
    // Drops the socket whenever one is open, until the callers are through.
    std::thread dropper([&] {
        while (!callersDone) {
            standin->dropSocket();
            std::this_thread::sleep_for(10ms);
        }
    });
    for (auto& caller : callers) caller.join();
    callersDone = true;
    dropper.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(reconnectedTwice());

    EXPECT_EQ(veltrane_ibkr_client_free(handle), 0);
    handle = nullptr;
    const auto seen = statuses();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), status("connected"));
    EXPECT_EQ(seen.back(), status("disconnected"));
    // A reconnection ends connected, or disconnected when free came first.
    for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
        if (seen[i] == status("connecting")) {
            EXPECT_NE(seen[i + 1], status("connecting")) << i;
        }
    }
}

}  // namespace

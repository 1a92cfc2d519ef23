// The tastytrade handle and its worker runtime under concurrent callers
// (also run under the thread sanitizer).
#include "veltrane/brokers.h"
#include "veltrane/engine.h"
#include "veltrane/events.h"

#include "GatewayStandin.h"
#include "TestCa.h"
#include "WorkerThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using veltrane::testing::GatewayStandin;
using veltrane::testing::sharedTestCa;

std::atomic<int> connectingEvents{0};

void countConnecting(const char* kind, const uint8_t*, size_t, void*) {
    if (std::string(kind) == "tastytrade.status") connectingEvents.fetch_add(1);
}

TEST(TastytradeConcurrencyTest, SubscribesFromManyThreadsAllReachTheDriver) {
    GatewayStandin standin({true, sharedTestCa().serverCert, sharedTestCa().serverKey});
    GatewayStandin::Reply token;
    token.body = R"({"data":{"session-token":"tok"}})";
    standin.route("POST", "/sessions", token);
    connectingEvents = 0;
    ASSERT_EQ(veltrane_set_event_callback(&countConnecting, nullptr), 0);

    TastytradeHandle* handle = nullptr;
    const std::string config = R"({"login":"a","password":"b","base_url":")" + standin.origin() + R"("})";
    ASSERT_EQ(veltrane_tastytrade_client_new(config.c_str(), &handle), 0) << veltrane_last_error();

    constexpr int kThreads = 4;
    constexpr int kEach = 25;
    std::atomic<int> refused{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t) {
        callers.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                if (veltrane_tastytrade_subscribe_options(handle, R"({"symbol":"SPY"})") != 0) refused.fetch_add(1);
                if (veltrane_tastytrade_client_get_status(handle) != 2) refused.fetch_add(1);
            }
        });
    }
    for (std::thread& caller : callers) caller.join();
    EXPECT_EQ(refused.load(), 0);

    // Each subscription tries its chain (and one renewed sign-in) before the next is taken,
    // which under the sanitizer on a busy machine is a third of a second or more: wait while
    // subscriptions keep arriving, so only a lost one (the count stops short) fails.
    int seen = connectingEvents.load();
    auto quietSince = std::chrono::steady_clock::now();
    while (seen < kThreads * kEach && std::chrono::steady_clock::now() - quietSince < 15s) {
        std::this_thread::sleep_for(2ms);
        if (const int now = connectingEvents.load(); now != seen) {
            seen = now;
            quietSince = std::chrono::steady_clock::now();
        }
    }
    EXPECT_EQ(connectingEvents.load(), kThreads * kEach);

    EXPECT_EQ(veltrane_tastytrade_client_free(handle), 0);
    veltrane_clear_event_callback();
}

TEST(TastytradeConcurrencyTest, RuntimeDropsQueuedWorkOnShutdownAndJoinsTheRunningTask) {
    veltrane::ffi::WorkerThreads runtime("test-runtime", 1);
    std::promise<void> started;
    std::promise<void> release;
    auto running = runtime.submit([&] {
        started.set_value();
        release.get_future().wait();
        return 1;
    });
    started.get_future().wait();
    auto queued = runtime.submit([] { return 2; });

    std::thread stopper([&] { runtime.shutdown(); });
    // The runtime refuses work from the moment it has dropped its queue.
    while (runtime.post([] {})) std::this_thread::yield();
    release.set_value();
    stopper.join();

    EXPECT_EQ(running.get(), 1);
    EXPECT_THROW(queued.get(), std::future_error);
}

}  // namespace

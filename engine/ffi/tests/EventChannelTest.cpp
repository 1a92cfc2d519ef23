/*
 * Drives the engine's event callback registration: who receives an event, on which thread, and
 * what happens when the registration is replaced, cleared or its lock poisoned. An EventRecorder
 * registers itself as user data, heartbeats or emitEvent produce events, and the recorded copies
 * are checked. Delivery is synchronous, so a test can read the events as soon as the emitting call
 * returns. The registration and its lock outlive a single test, so the fixture resets both.
 */
#include "veltrane/events.h"

#include "EventRecorder.h"
#include "events/EventChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace veltrane;

using test::EventRecorder;

// The registration holds a raw pointer to a recorder on the test's stack. Clearing it afterwards
// keeps later events from reaching a destroyed recorder, and clearing the poison mark keeps one
// test's poisoned lock out of the next.
class EventChannelConcurrencyTest : public ::testing::Test {
protected:
    void TearDown() override {
        veltrane_clear_event_callback();
        ffi::eventChannelMutexForTesting().clearPoison();
    }
};

TEST_F(EventChannelConcurrencyTest, HeartbeatDeliversWholeMillisecondsOnTheCallingThreadBeforeReturning) {
    EventRecorder recorder;
    ASSERT_EQ(recorder.registerWithEngine(), 0);
    const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch()).count();

    EXPECT_EQ(veltrane_heartbeat(), 0);

    const auto events = recorder.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, "heartbeat");
    EXPECT_EQ(events[0].thread, std::this_thread::get_id());
    ASSERT_EQ(events[0].payload.size(), 8u);
    double ms = 0;
    // The payload is a double in the machine's own byte order; memcpy is used because the string's
    // bytes need not be aligned for one.
    std::memcpy(&ms, events[0].payload.data(), 8);
    EXPECT_EQ(ms, std::floor(ms));
    EXPECT_GE(ms, static_cast<double>(before));
    // The window also pins the unit: seconds would fall below the lower bound, microseconds above
    // this one.
    EXPECT_LT(ms, static_cast<double>(before) + 60'000);
}

// Both recorders share one static callback, so only the user data shows which of them was called.
TEST_F(EventChannelConcurrencyTest, SecondRegistrationReplacesTheFirstWithItsUserData) {
    EventRecorder first;
    EventRecorder second;
    first.registerWithEngine();
    second.registerWithEngine();

    veltrane_heartbeat();

    EXPECT_TRUE(first.events().empty());
    EXPECT_EQ(second.events().size(), 1u);
}

TEST_F(EventChannelConcurrencyTest, NothingIsDeliveredWhenClearedOrRegisteredNull) {
    EventRecorder recorder;
    recorder.registerWithEngine();
    EXPECT_EQ(veltrane_clear_event_callback(), 0);
    EXPECT_EQ(veltrane_heartbeat(), 0);

    EXPECT_EQ(veltrane_set_event_callback(nullptr, &recorder), 0);
    EXPECT_EQ(veltrane_heartbeat(), 0);

    EXPECT_TRUE(recorder.events().empty());
}

TEST_F(EventChannelConcurrencyTest, EmptyPayloadArrivesAsNullPointerAndZeroLength) {
    EventRecorder recorder;
    recorder.registerWithEngine();
    const uint8_t byte = 7;

    // The pointer passed in is valid; the zero length alone makes it arrive as null. The recorded
    // payload would be empty either way, so the flag has to show it.
    ffi::emitEvent("ibkr.status", &byte, 0);

    const auto events = recorder.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, "ibkr.status");
    EXPECT_TRUE(events[0].payloadPointerNull);
}

// The callback clears the registration from inside itself: no deadlock,
// and the next event is dropped.
TEST_F(EventChannelConcurrencyTest, CallbackMayClearItsOwnRegistration) {
    // Static, because a lambda that becomes a plain function pointer cannot capture. It is reset
    // since it keeps its value when the test is repeated in one process.
    static std::atomic<int> calls{0};
    calls = 0;
    veltrane_set_event_callback([](const char*, const uint8_t*, size_t, void*) {
        ++calls;
        veltrane_clear_event_callback();
    }, nullptr);

    EXPECT_EQ(veltrane_heartbeat(), 0);
    EXPECT_EQ(veltrane_heartbeat(), 0);

    EXPECT_EQ(calls.load(), 1);
}

TEST_F(EventChannelConcurrencyTest, PoisonedRegistrationLockIsUsedAsSound) {
    try {
        // The exception unwinds through the guard, and that marks the mutex as poisoned.
        const core::PoisonGuard guard(ffi::eventChannelMutexForTesting());
        throw std::runtime_error("fault while holding the registration lock");
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(ffi::eventChannelMutexForTesting().isPoisoned());
    EventRecorder recorder;

    recorder.registerWithEngine();
    veltrane_heartbeat();
    veltrane_clear_event_callback();
    veltrane_heartbeat();

    // One event proves that registering, delivering and clearing all still worked: the first
    // heartbeat arrived and the second was dropped.
    EXPECT_EQ(recorder.events().size(), 1u);
}

// Heartbeats from several threads each run the callback on their own thread
// while another thread keeps re-registering.
TEST_F(EventChannelConcurrencyTest, EventsRunOnTheirEmittingThreadsWhileRegistrationChanges) {
    EventRecorder recorder;
    recorder.registerWithEngine();
    constexpr int kThreads = 4;
    constexpr int kBeatsPerThread = 200;

    std::atomic<bool> done{false};
    // Registers the same recorder each time, so a beat must be recorded whichever registration it
    // meets.
    std::thread registrar([&] {
        while (!done) recorder.registerWithEngine();
    });
    std::vector<std::thread> emitters;
    std::vector<std::thread::id> emitterIds(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        emitters.emplace_back([&, t] {
            emitterIds[t] = std::this_thread::get_id();
            for (int i = 0; i < kBeatsPerThread; ++i) veltrane_heartbeat();
        });
    }
    // Joined before done is set, so registration keeps changing for as long as beats are sent. No
    // emitter is joined until all have started, which keeps their thread ids distinct.
    for (auto& t : emitters) t.join();
    done = true;
    registrar.join();

    const auto events = recorder.events();
    ASSERT_EQ(events.size(), static_cast<std::size_t>(kThreads * kBeatsPerThread));
    for (int t = 0; t < kThreads; ++t) {
        const auto onThread = std::count_if(events.begin(), events.end(),
                                            [&](const test::RecordedEvent& e) { return e.thread == emitterIds[t]; });
        EXPECT_EQ(onThread, kBeatsPerThread) << "emitter " << t;
    }
}

}  // namespace

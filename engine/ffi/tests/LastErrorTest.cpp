/*
 * Checks the text and clock helpers at the C boundary: the last error is kept per thread, stays
 * after a later success, and reaches C callers without inner NUL bytes. Calls that are bound to
 * fail store known texts, which are then read back on the same thread or compared across several.
 * The engine version must be one shared pointer, and the wall clock must agree with the system
 * clock.
 */
#include "veltrane/bars.h"
#include "veltrane/boundary.h"

#include "Guard.h"
#include "Memory.h"

#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace veltrane;
using namespace std::string_view_literals;

// Runs `body` on a thread of its own, so it starts with an empty slot.
template <class Body>
void onNewThread(Body body) {
    // Joining before return keeps the caller's locals alive for the body and finishes its checks
    // within the test. A failed ASSERT in the body leaves just the body.
    std::thread(body).join();
}

int32_t askForRecentBars(std::size_t count, EngineBar** p, std::size_t* n) {
    return veltrane_get_recent_bars(count, 0xC0FFEE, p, n);
}

TEST(LastErrorConcurrencyTest, NewThreadReadsAnEmptyText) {
    onNewThread([] {
        const char* text = veltrane_last_error();
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "");
    });
}

TEST(LastErrorConcurrencyTest, FailureTextOutlivesALaterSuccess) {
    onNewThread([] {
        // Both outputs start with junk, so the null and zero below prove that a refused request
        // clears them. The address is not dereferenced.
        EngineBar* p = reinterpret_cast<EngineBar*>(0x1);
        std::size_t n = 7;

        EXPECT_EQ(askForRecentBars(70000, &p, &n), 3);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(n, 0u);
        EXPECT_STREQ(veltrane_last_error(), "veltrane_get_recent_bars: requested 70000 bars > 65536 cap");

        EXPECT_EQ(askForRecentBars(2, &p, &n), 0);
        EXPECT_STREQ(veltrane_last_error(), "veltrane_get_recent_bars: requested 70000 bars > 65536 cap");
    });
}

TEST(LastErrorConcurrencyTest, EachThreadReadsOnlyItsOwnFailure) {
    // Stores a text on the main thread first; the last check shows that the workers' failures did
    // not replace it.
    EXPECT_EQ(veltrane_ingest_bars(0, nullptr, 0), 3);
    constexpr int kThreads = 4;
    std::barrier allFailed(kThreads);
    std::vector<std::thread> threads;
    // Sized up front, so each thread writes its own element without a lock, and the joins make
    // those writes visible here.
    std::vector<std::string> seen(kThreads);

    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            EngineBar* p = nullptr;
            std::size_t n = 0;
            askForRecentBars(70000 + t, &p, &n);
            allFailed.arrive_and_wait();  // every thread has stored its text before any reads
            seen[t] = veltrane_last_error();
        });
    }
    for (auto& t : threads) t.join();

    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(seen[t], "veltrane_get_recent_bars: requested " + std::to_string(70000 + t) + " bars > 65536 cap");
    }
    EXPECT_STREQ(veltrane_last_error(), "veltrane_ingest_bars: seed 0 is reserved");
}

TEST(LastErrorConcurrencyTest, NulBytesInATextBecomeQuestionMarks) {
    struct Case {
        const char* name;
        std::string_view message;
        const char* stored;
    };
    // The sv suffix keeps the NULs in the length: the first message has 3 bytes, and the last has
    // 4.
    for (const Case& c : {Case{"inner NUL", "a\0b"sv, "a?b"}, Case{"only NULs", "\0\0\0"sv, "???"},
                          Case{"trailing NUL", "end\0"sv, "end?"}}) {
        ffi::setLastError(c.message);
        EXPECT_STREQ(veltrane_last_error(), c.stored) << c.name;

        char* handedOut = ffi::handOutString(c.message);
        EXPECT_STREQ(handedOut, c.stored) << c.name;
        // Equal lengths show that each NUL was replaced one for one, neither dropped nor taken as
        // the end.
        EXPECT_EQ(std::strlen(handedOut), c.message.size()) << c.name;
        veltrane_free_string(handedOut);
    }
    veltrane_free_string(nullptr);
}

TEST(LastErrorConcurrencyTest, EngineVersionIsOneStablePointerOnEveryThread) {
    constexpr int kThreads = 4;
    std::vector<const char*> pointers(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] { pointers[t] = veltrane_get_engine_version(); });
    }
    for (auto& t : threads) t.join();

    const char* mine = veltrane_get_engine_version();
    EXPECT_STREQ(mine, "6.OF.2.5l1020");
    // Comparing const char* with EXPECT_EQ compares addresses, not text. The threads that fetched
    // them have already ended.
    for (const char* p : pointers) EXPECT_EQ(p, mine);
}

TEST(EngineClockTest, WallClockGivesWholeMillisecondsSinceTheEpoch) {
    const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch()).count();

    const double ms = veltrane_wall_clock_ms();

    EXPECT_EQ(ms, std::floor(ms));
    // The earlier reading was cut down to whole milliseconds, so it cannot exceed a later one
    // unless the clock is set back. The minute above it leaves room for a slow machine.
    EXPECT_GE(ms, static_cast<double>(before));
    EXPECT_LT(ms, static_cast<double>(before) + 60'000);
}

}  // namespace

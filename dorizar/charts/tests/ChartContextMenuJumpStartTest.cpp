/*
 * Checks which time the jump prompt starts at: each case hands jumpStartMs a bar count, a first
 * visible index and a time reader, then compares the milliseconds returned and confirms that each
 * index read was a loaded one.
 */
#include "charts/ChartContextMenu.h"

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

// Stored times in seconds, one bar a minute from 1,000,000 s.
double jumpStartStoredTime(int64_t index)
{
    return 1'000'000.0 + 60.0 * double(index);
}

TEST(ChartContextMenuJumpStart, ThePromptStartsAtTheFirstBarInViewTheLastPastTheEndAndNowWithoutBars)
{
    struct Case {
        const char* name;
        int64_t loaded;
        int64_t firstVisible;
        int64_t expectedMs;
    };
    const int64_t now = 2'000'000'000;
    // Index 25 of 10 bars falls back to index 9: 1,000,000 + 9 × 60 = 1,000,540 s, or
    // 1,000,540,000 ms. Without bars no index is valid, so the result must be now.
    const std::vector<Case> cases = {
        {"the first bar in view", 10, 3, 1'000'180'000},
        {"the first loaded bar", 10, 0, 1'000'000'000},
        {"past the end: the last loaded bar", 10, 25, 1'000'540'000},
        {"no bars: now", 0, 0, now},
    };
    for (const Case& c : cases) {
        std::vector<int64_t> asked;
        const int64_t ms = ChartContextMenu::jumpStartMs(
            c.loaded, c.firstVisible,
            [&](int64_t i) {
                asked.push_back(i);
                return jumpStartStoredTime(i);
            },
            now);
        EXPECT_EQ(ms, c.expectedMs) << c.name;
        for (int64_t i : asked) {
            EXPECT_GE(i, 0) << c.name;
            EXPECT_LT(i, c.loaded) << c.name;
        }
    }
}

} // namespace
} // namespace veltrane

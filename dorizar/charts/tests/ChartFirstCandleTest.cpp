/*
 * The first see() closes the measurement for good and returns the time since the stamped start, or
 * nothing if no positive start was stamped before it.
 */
#include "charts/ChartFirstCandle.h"

#include <gtest/gtest.h>

#include <optional>

namespace veltrane {
namespace {

TEST(ChartFirstCandleTest, TellsTheTimeOnlyAtTheFirstSightAndOnlyAfterAStampedStart)
{
    struct Case {
        const char* name;
        int64_t startMs;
        std::optional<int64_t> told;
    } cases[] = {
        {"a stamped start", 1'000, 250},
        {"no start: the raster path", 0, std::nullopt},
        {"a start at or before 0 is none", -5, std::nullopt},
    };
    // For the stamped start the first sight gives 1'250 - 1'000 = 250. Without a usable start it
    // gives nothing, yet still counts as seen.
    for (const Case& c : cases) {
        ChartFirstCandle first;
        first.stampStart(c.startMs);
        EXPECT_FALSE(first.seen()) << c.name;
        EXPECT_EQ(first.see(1'250), c.told) << c.name;
        EXPECT_TRUE(first.seen()) << c.name;
        EXPECT_EQ(first.see(2'000), std::nullopt) << c.name << ": a later frame tells nothing";
    }
}

TEST(ChartFirstCandleTest, AStartStampedAfterTheFirstSightIsNeverTold)
{
    ChartFirstCandle first;
    EXPECT_EQ(first.see(100), std::nullopt);
    first.stampStart(50);
    EXPECT_EQ(first.see(400), std::nullopt);
    EXPECT_TRUE(first.seen());
}

} // namespace
} // namespace veltrane

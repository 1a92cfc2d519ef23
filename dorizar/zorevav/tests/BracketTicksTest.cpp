/*
 * Runs one table of prices through bracketDistanceTicks and expects a whole count of ticks from
 * the entry, or 0 as the refusal when the leg is on the wrong side, off the tick grid or not
 * computable.
 */
#include "zorevav/BracketTicks.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(BracketTicksTest, WholeTicksOnTheLegsOwnSideElseRefused)
{
    struct Case {
        const char* name;
        double price;
        double entry;
        double tick;
        bool isLong;
        bool isTarget;
        int ticks;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 5002.5 is 2.5 from 5000, or 10 ticks of 0.25, while 5000.3 is 1.2 ticks away and is refused,
    // not rounded to 1. 2411.8 less 2411.4 is not exactly 0.4 in binary, so the whole-tick check
    // has to allow a small error. 1e300 divided by 1e-9 overflows a double to infinity, which must
    // be caught before a conversion to int.
    const Case cases[] = {
        {"long target above", 5002.5, 5000, 0.25, true, true, 10},
        {"long stop below", 4998, 5000, 0.25, true, false, 8},
        {"short target below", 4998, 5000, 0.25, false, true, 8},
        {"short stop above", 5002.5, 5000, 0.25, false, false, 10},
        {"long target below the entry", 4998, 5000, 0.25, true, true, 0},
        {"long stop above the entry", 5002.5, 5000, 0.25, true, false, 0},
        {"short target above the entry", 5002.5, 5000, 0.25, false, true, 0},
        {"at the entry", 5000, 5000, 0.25, true, true, 0},
        {"no entry", 5002.5, 0, 0.25, true, true, 0},
        {"no tick", 5002.5, 5000, 0, true, true, 0},
        {"negative tick", 5002.5, 5000, -0.25, true, true, 0},
        {"sub-tick offset", 5000.1, 5000, 0.25, true, true, 0},
        {"off the grid past a whole tick", 5000.3, 5000, 0.25, true, true, 0},
        {"unreadable price", nan, 5000, 0.25, true, true, 0},
        {"unreadable entry", 5002.5, nan, 0.25, true, true, 0},
        {"tenth tick", 2411.8, 2411.4, 0.1, true, true, 4},
        {"far beyond an int", 1e300, 1, 1e-9, true, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bracketDistanceTicks(c.price, c.entry, c.tick, c.isLong, c.isTarget), c.ticks) << c.name;
}

} // namespace
} // namespace veltrane

/*
 * Checks how order round times, in the order they were taken, are cut into groups of perMinute and
 * turned into one report line per group.
 */
#include "app/DeskSoak.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(DeskSoakReportTest, OrderRoundsAreReportedMinuteByMinute)
{
    // In the second case {4, 1, 9} sorts to 1, 4, 9 with median 4; the remainder {30, 2} still
    // gets a line, its p50 being the upper value, 30.
    const struct Case {
        const char* name;
        std::vector<double> rounds;
        int perMinute;
        QStringList lines;
    } cases[] = {
        {"no orders", {}, 60, {}},
        {"a minute and a part",
         {4, 1, 9, 30, 2},
         3,
         {QStringLiteral("orders minute=1 rounds=3 p50=4.00ms max=9.00ms"),
          QStringLiteral("orders minute=2 rounds=2 p50=30.00ms max=30.00ms")}},
        {"a rate under one a minute counts each round as its own minute",
         {5, 7},
         0,
         {QStringLiteral("orders minute=1 rounds=1 p50=5.00ms max=5.00ms"),
          QStringLiteral("orders minute=2 rounds=1 p50=7.00ms max=7.00ms")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeskSoak::orderRoundLines(c.rounds, c.perMinute), c.lines);
    }
}

} // namespace
} // namespace veltrane

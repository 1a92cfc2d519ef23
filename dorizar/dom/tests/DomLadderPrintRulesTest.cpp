// What a ladder makes of a print: a screenshot keeps no footprint or multi-window prints,
// clusters key on the book's tick (a quarter before the first book), and the volume
// buckets are sized by the symbol's root only while they are shown.
#include "dom/DomLadderPrintRules.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(DomLadderPrintRulesTest, VolumeBucketsAreSizedByTheRoot)
{
    struct Case {
        const char* symbol;
        int64_t size;
    };
    const Case cases[] = {{"ES", 3000}, {" mes ", 3000}, {"NQZ5", 1500}, {"MNQ", 1500}, {"CL", 1000}, {"", 1000}};
    for (const Case& c : cases)
        EXPECT_EQ(volumeBucketSizeFor(QString::fromLatin1(c.symbol)), c.size) << c.symbol;
}

TEST(DomLadderPrintRulesTest, FollowTheSwitchesModesAndTick)
{
    struct Case {
        const char* name;
        bool screenshot;
        bool mtfVa;
        bool buckets;
        double bookTick;
        bool keepFootprint;
        bool keepMtf;
        double clusterTick;
        int64_t bucketSize;
    };
    const Case cases[] = {
        {"live, everything shown", false, true, true, 0.5, true, true, 0.5, 3000},
        {"screenshot keeps no footprint or windows", true, true, false, 0.5, false, false, 0.5, 0},
        {"before the first book", false, false, false, 0, true, false, 0.25, 0},
    };
    for (const Case& c : cases) {
        DomLadderSettings settings;
        DomViewSwitches switches;
        switches.mtfVa = c.mtfVa;
        switches.volumeBuckets = c.buckets;
        DomOwnerModes modes;
        modes.screenshot = c.screenshot;
        DomRowGrid grid;
        grid.setBookTick(c.bookTick);
        const DomPrintRules rules = ladderPrintRules(settings, switches, modes, DomSymbolConstants::forSymbol("ES"),
                                                     grid, QStringLiteral("ES"));
        EXPECT_EQ(rules.keepFootprint, c.keepFootprint) << c.name;
        EXPECT_EQ(rules.keepMtfPrints, c.keepMtf) << c.name;
        EXPECT_DOUBLE_EQ(rules.clusterTick, c.clusterTick) << c.name;
        EXPECT_EQ(rules.volumeBucketSize, c.bucketSize) << c.name;
    }
}

} // namespace
} // namespace veltrane

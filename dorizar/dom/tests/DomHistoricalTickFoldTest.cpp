// A tick of the session's history folded in: it always counts in the session profile, and
// in a reset's baseline only when it traded before the reset, so the delta shown still
// counts from the reset.
#include "dom/DomDeltaBaseline.h"

#include "dom/LadderPriceKey.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

constexpr int64_t kFoldResetMs = 1'750'000'000'000;

TEST(DomHistoricalTickFoldTest, AnEarlierTickCountsInTheSessionButNotInTheDeltaShown)
{
    struct Case {
        const char* name;
        int64_t tickMs;
        double shownBuy;
    };
    const Case cases[] = {
        {"traded before the reset", kFoldResetMs - 1, 0},
        {"traded after the reset", kFoldResetMs + 1, 4},
    };
    for (const Case& c : cases) {
        DomPrintMemory prints;
        DomDeltaBaseline baseline;
        ASSERT_TRUE(baseline.reset(DomDeltaBaseline::AllPrices, 4500.0, prints.sessionProfile(), kFoldResetMs))
            << c.name;
        foldHistoricalTick(prints, baseline, {c.tickMs, 4500.25, 4, true});
        const int64_t key = ladderPriceKey(4500.25);
        EXPECT_DOUBLE_EQ(prints.sessionProfile().value(key).buy, 4) << c.name;
        EXPECT_DOUBLE_EQ(baseline.shown(prints.sessionProfile()).value(key).buy, c.shownBuy) << c.name;
    }
}

} // namespace
} // namespace veltrane

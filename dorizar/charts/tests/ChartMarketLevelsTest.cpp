/*
 * Checks how the setters of ChartMarketLevels report change. A setter returns whether it changed
 * something and bumps one or two of four generation counters; overlayKey must differ once a
 * counter has moved. Each change runs on a fresh object whose counters start at 0, so the expected
 * bumps are also the expected totals. Two setters count each call as a change, while the others
 * tested compare first and return false for the value they already hold.
 */
#include "charts/ChartMarketLevels.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace veltrane {
namespace {

// Doubles as the expected bumps in the table, in the order gex, ladder, period, econ: {1, 1, 0, 0}
// is one gex and one ladder bump. The four are compared together, so a counter that moves when it
// should stay also fails.
struct Generations {
    uint64_t gex = 0;
    uint64_t ladder = 0;
    uint64_t period = 0;
    uint64_t econ = 0;
    friend bool operator==(const Generations&, const Generations&) = default;
};

Generations generationsOf(const ChartMarketLevels& m)
{
    return {m.gexGeneration(), m.ladderGeneration(), m.periodGeneration(), m.econGeneration()};
}

GexStrike strikeAt(double price)
{
    GexStrike s;
    s.strike = price;
    s.netGex = 1;
    return s;
}

TEST(ChartMarketLevelsTest, AChangeBumpsWhatItTouchesAndTheSameValueAgainNothing)
{
    struct Case {
        const char* name;
        std::function<bool(ChartMarketLevels&)> set;
        Generations bumps;
        bool repeatChanges;
    };
    GexSummary summary;
    summary.regime = QStringLiteral("positive");
    ChartEconEvent event;
    event.title = QStringLiteral("CPI");
    // Strikes, priors and events are built or copied anew on each call, so a repeat can only be
    // recognised by its contents.
    const std::vector<Case> cases = {
        {"gamma levels, taken whole every reply", [](ChartMarketLevels& m) { return m.setGexLevels({}); },
         {1, 0, 0, 0}, true},
        {"period levels, taken whole every reply", [](ChartMarketLevels& m) { return m.setPeriodLevels({}); },
         {0, 0, 1, 0}, true},
        {"the gamma switch", [](ChartMarketLevels& m) { return m.setGexEnabled(false); }, {1, 0, 0, 0}, false},
        {"the feed's status", [](ChartMarketLevels& m) { return m.setGexStatus(QStringLiteral("stale")); },
         {1, 0, 0, 0}, false},
        {"strikes", [](ChartMarketLevels& m) { return m.setStrikes({strikeAt(5000)}); }, {1, 1, 0, 0}, false},
        {"earlier windows", [](ChartMarketLevels& m) { return m.setPriors({{5, {QPointF(5000, 1)}, 0}}); },
         {0, 1, 0, 0}, false},
        {"top strikes", [](ChartMarketLevels& m) { return m.setTopStrikes({QPointF(5000, 1)}); }, {0, 1, 0, 0},
         false},
        {"the summary", [summary](ChartMarketLevels& m) { return m.setSummary(summary); }, {1, 0, 0, 0}, false},
        {"the ladder switch", [](ChartMarketLevels& m) { return m.setLadderEnabled(false); }, {1, 1, 0, 0}, false},
        {"the ladder side", [](ChartMarketLevels& m) { return m.setLadderPos(0); }, {0, 1, 0, 0}, false},
        {"economic events", [event](ChartMarketLevels& m) { return m.setEconEvents({event}); }, {0, 0, 0, 1},
         false},
    };
    for (const Case& k : cases) {
        ChartMarketLevels m;
        EXPECT_TRUE(k.set(m)) << k.name;
        EXPECT_EQ(generationsOf(m), k.bumps) << k.name;
        // Taken between the two sets, since it is the repeat that must leave the counters alone;
        // the setters taken whole are exempt from that check.
        const Generations once = generationsOf(m);
        EXPECT_EQ(k.set(m), k.repeatChanges) << k.name << " again";
        if (!k.repeatChanges)
            EXPECT_EQ(generationsOf(m), once) << k.name << " again";
    }
}

TEST(ChartMarketLevelsTest, TheLadderSideIsClampedBeforeItIsCompared)
{
    ChartMarketLevels m;
    ASSERT_EQ(m.ladderPos(), 2);
    // 7 clamps to the 2 already held. Compared before the clamp, 7 against 2 would look like a
    // change and bump the ladder.
    EXPECT_FALSE(m.setLadderPos(7)) << "7 is the right side, already held";
    EXPECT_EQ(m.ladderGeneration(), 0u);
    EXPECT_TRUE(m.setLadderPos(-3));
    EXPECT_EQ(m.ladderPos(), 0);
    EXPECT_TRUE(m.setLadderPos(1));
    EXPECT_EQ(m.ladderPos(), 1);
}

TEST(ChartMarketLevelsTest, AChangeToAnyOneGenerationGivesANewOverlayKey)
{
    ChartEconEvent event;
    event.title = QStringLiteral("CPI");
    const std::vector<std::pair<const char*, std::function<void(ChartMarketLevels&)>>> cases = {
        {"gamma levels", [](ChartMarketLevels& l) { l.setGexLevels({}); }},
        {"the ladder", [](ChartMarketLevels& l) { l.setPriors({{5, {QPointF(5000, 1)}, 0}}); }},
        {"period levels", [](ChartMarketLevels& l) { l.setPeriodLevels({}); }},
        {"economic events", [event](ChartMarketLevels& l) { l.setEconEvents({event}); }},
    };
    for (const auto& [name, change] : cases) {
        ChartMarketLevels m;
        const uint64_t before = m.overlayKey();
        change(m);
        EXPECT_NE(m.overlayKey(), before) << name;
        EXPECT_EQ(m.overlayKey(), m.overlayKey()) << name << ": read again, unchanged";
    }
}

TEST(ChartMarketLevelsTest, StrikesThatMoveTheLevelsAndTheLadderTogetherGiveANewOverlayKey)
{
    ChartMarketLevels m;
    const uint64_t before = m.overlayKey();
    ASSERT_TRUE(m.setStrikes({strikeAt(5000)}));
    // Both counters stand at 1 here, and equal values can cancel out: a key made by XOR would give
    // 1 ^ 1 = 0, the same as before the change.
    ASSERT_EQ(m.gexGeneration(), m.ladderGeneration());
    EXPECT_NE(m.overlayKey(), before);
}

} // namespace
} // namespace veltrane

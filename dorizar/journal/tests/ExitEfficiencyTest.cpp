// Exit efficiency of closed trades and the replay of planned brackets over minute bars.
#include "journal/ExitEfficiency.h"
#include "journal/PlanReplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace veltrane {
namespace {

// The trade counts as closed because closeMs is not zero; a test that wants an open one sets it
// back to 0.
JournalTrade gradedTrade(int64_t id, double mfe, double gross, double net, double mae = 0.0)
{
    JournalTrade trade;
    trade.id = id;
    trade.closeMs = 2000;
    trade.openMs = 1000;
    trade.mfe = mfe;
    trade.grossPnl = gross;
    trade.netPnl = net;
    trade.mae = mae;
    return trade;
}

// Takes the trade by value and returns the changed copy, so it can wrap gradedTrade inside a case.
// The source goes on a single entry fill, which is enough to decide whether the trade is graded.
JournalTrade withFillSource(JournalTrade trade, const char* source)
{
    JournalFill fill;
    fill.price = 100.0;
    fill.qty = 1;
    fill.source = QString::fromLatin1(source);
    trade.entryFills = {fill};
    return trade;
}

TEST(ExitEfficiencyTest, AnEmptyListHasNoEfficiency)
{
    const ExitEfficiency result = exitEfficiency({}, {});
    EXPECT_EQ(result.graded, 0);
    // With no peak to divide by, the ratio is NaN; a 0 would read as a trader who kept nothing.
    EXPECT_TRUE(std::isnan(result.efficiency())) << "never 0 %";
    EXPECT_TRUE(std::isnan(result.medianEfficiency));
    EXPECT_TRUE(result.points.isEmpty());
}

// What a list holding just this trade should add up to. Efficiency is a fraction of the peak, so
// 0.75 means three quarters kept, and it goes below zero when a trade that had a peak ends as a
// loser.
struct GradeCase {
    const char* name;
    JournalTrade trade;
    int graded;
    int neverFavorable;
    int imported;
    int bucket; // -1: none
    double efficiency; // NaN: none
    double leftOnTable;
    double heatSum;
};

class ExitEfficiencyGradeTest : public ::testing::TestWithParam<GradeCase> {};

TEST_P(ExitEfficiencyGradeTest, OneTradeLandsWhereItsPeakSays)
{
    const GradeCase& c = GetParam();
    const ExitEfficiency result = exitEfficiency({c.trade}, {});
    EXPECT_EQ(result.graded, c.graded);
    EXPECT_EQ(result.neverFavorable, c.neverFavorable);
    EXPECT_EQ(result.imported, c.imported);
    // All six buckets are checked, so a trade counted twice or in the wrong place fails. A bucket
    // of -1 equals no index and therefore expects six zeros.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(result.givebackBuckets[std::size_t(i)], i == c.bucket ? 1 : 0) << "bucket " << i;
    // NaN compares unequal even to itself, so an expected NaN needs its own check.
    if (std::isnan(c.efficiency))
        EXPECT_TRUE(std::isnan(result.efficiency()));
    else
        EXPECT_DOUBLE_EQ(result.efficiency(), c.efficiency);
    EXPECT_DOUBLE_EQ(result.leftOnTable(), c.leftOnTable);
    EXPECT_DOUBLE_EQ(result.heatSum, c.heatSum);
}

const double kNoEfficiency = std::nan("");

// Efficiency is net over peak, and the money left is peak less net. GaveBackAQuarter peaks at 200
// and nets 150: it keeps 0.75, leaves 50 and lands in bucket 2. The loser peaks at 100 and nets
// -60, not its gross of -50: that gives -0.6, 160 left and the last bucket. With mfe 0 and a net
// of 300, the net itself serves as the peak. Heat is the size of mae, so -80 adds 80. The name
// function must return unique names that are valid in a test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExitEfficiencyGradeTest,
    ::testing::Values(
        GradeCase{"NeverFavorable", gradedTrade(1, 0, -250, -260), 0, 1, 0, -1, kNoEfficiency, 0, 0},
        GradeCase{"KeptItAll", gradedTrade(2, 200, 200, 200, -10), 1, 0, 0, 0, 1.0, 0, 10},
        GradeCase{"GaveBackAQuarter", gradedTrade(3, 200, 150, 150), 1, 0, 0, 2, 0.75, 50, 0},
        GradeCase{"PeakIsTheNetWithoutMarks", gradedTrade(4, 0, 300, 300), 1, 0, 0, 0, 1.0, 0, 0},
        GradeCase{"ALoserAfterAPeakGivesBackAll", gradedTrade(5, 100, -50, -60, -80), 1, 0, 0, 5, -0.6, 160, 80},
        GradeCase{"ImportedFillIsNeverGraded", withFillSource(gradedTrade(6, 200, 200, 200), "sierra-fills"), 0, 0,
                  1, -1, kNoEfficiency, 0, 0},
        GradeCase{"SimulatedLegsAreGraded", withFillSource(gradedTrade(7, 200, 200, 200), "sim_theo"), 1, 0, 0, 0,
                  1.0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExitEfficiencyTest, EfficiencyIsMoneyWeightedAndTheMedianIsPerTrade)
{
    // Its 500 would shift the sums and the median if the open trade were let in.
    JournalTrade open = gradedTrade(9, 500, 500, 500);
    open.closeMs = 0;
    JournalTrade tagged = gradedTrade(3, 1000, 100, 100);
    tagged.tagIds = {8, 5};
    const ExitEfficiency result =
        exitEfficiency({gradedTrade(1, 100, 100, 100), gradedTrade(2, 0, 100, 100), tagged, open},
                       {{5, QColor(1, 2, 3)}, {8, QColor()}});
    EXPECT_EQ(result.graded, 3) << "an open trip counts nowhere";
    // Net 100 + 100 + 100 over peaks 100 + 100 + 1000 is 300 / 1200 = 0.25. The plain mean of the
    // three ratios would be 0.7.
    EXPECT_DOUBLE_EQ(result.efficiency(), 0.25);
    // The ratios are 1, 1 and 0.1, so the middle one is 1 however large the third trade's peak is.
    EXPECT_DOUBLE_EQ(result.medianEfficiency, 1.0);
    EXPECT_DOUBLE_EQ(result.leftOnTable(), 900.0);
    ASSERT_EQ(result.points.size(), 3);
    EXPECT_EQ(result.points.at(2).tradeId, 3);
    EXPECT_DOUBLE_EQ(result.points.at(2).peak, 1000.0);
    // Tag 8 comes first on the trade but its colour is invalid, so tag 5 supplies the colour.
    EXPECT_EQ(result.points.at(2).color, QColor(1, 2, 3)) << "the first tag with a valid colour";
    EXPECT_FALSE(result.points.at(0).color.isValid());
}

// Long or short at 5000 in ES, the planned levels given, opened at 09:30:20.
JournalTrade plannedTrade(int qty, double stop, double target)
{
    JournalTrade trade;
    trade.id = 42;
    trade.multiplier = 50.0;
    // Twenty seconds into minute 570, so bar 570 also covers prices from before the entry, and bar
    // 571 is the first to lie wholly after it.
    trade.openMs = 570 * 60000 + 20000;
    trade.grossPnl = 50.0;
    trade.plannedStop = stop;
    trade.plannedTarget = target;
    JournalFill fill;
    fill.price = 5000.0;
    // The sign carries the side: a negative quantity is a short.
    fill.qty = qty;
    trade.entryFills = {fill};
    return trade;
}

// A bar is stamped with the start of its minute, on the same day-zero clock as plannedTrade.
MinuteBar minute(int minuteOfDay, double open, double high, double low, double close)
{
    return MinuteBar{int64_t(minuteOfDay) * 60000, open, high, low, close};
}

// An exitMs and exitPrice of 0 go with outcomes that have no exit. An ambiguous replay still names
// the minute in exitMs, but has no price and no result.
struct ReplayCase {
    const char* name;
    JournalTrade trade;
    QList<MinuteBar> bars;
    PlanOutcome outcome;
    int64_t exitMs;
    double exitPrice;
    double planPnl; // NaN: none
};

class PlanReplayTest : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(PlanReplayTest, TheBracketAloneOverTheBars)
{
    const ReplayCase& c = GetParam();
    const PlanReplay replay = replayPlan(c.trade, c.bars, 0.25);
    EXPECT_EQ(replay.tradeId, 42);
    EXPECT_EQ(replay.outcome, int32_t(c.outcome));
    EXPECT_EQ(replay.exitMs, c.exitMs);
    EXPECT_DOUBLE_EQ(replay.exitPrice, c.exitPrice);
    if (std::isnan(c.planPnl))
        EXPECT_TRUE(std::isnan(replay.planPnl));
    else
        EXPECT_DOUBLE_EQ(replay.planPnl, c.planPnl);
    EXPECT_DOUBLE_EQ(replay.actualGross, 50.0);
}

// Stands for an absent result, and in NoPlannedLevels also for an absent stop.
const double kNoPnl = std::nan("");

// A target needs a trade one tick beyond it: a high of 5004 is no fill, 5004.25 fills at 5004 and
// earns 4 x 50 = 200. A stop fills on a touch, or at the open if the bar starts past it: (4997.5 -
// 5000) x 50 = -125. Two levels in one bar, or a level reached in the entry minute, stay ambiguous
// because the bar does not tell the order of prices. Bar 569 spans both levels but precedes the
// entry, so it is ignored. An unfinished trade is valued at the last close, timed at that bar's
// end.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlanReplayTest,
    ::testing::Values(
        ReplayCase{"TouchingTheTargetIsNotAFill",
                   plannedTrade(1, 4998, 5004),
                   {minute(571, 5001, 5004, 5000, 5003), minute(572, 5003, 5004.25, 5002, 5004)},
                   PlanOutcome::Target, 572 * 60000, 5004, 200},
        ReplayCase{"AStopGapIsFilledAtTheOpen",
                   plannedTrade(1, 4998, 5004),
                   {minute(571, 4997.5, 4999, 4996, 4997)},
                   PlanOutcome::Stop, 571 * 60000, 4997.5, -125},
        ReplayCase{"AStopTouchFillsAtTheStop",
                   plannedTrade(1, 4998, 0),
                   {minute(571, 4999, 5001, 4998, 4999)},
                   PlanOutcome::Stop, 571 * 60000, 4998, -100},
        ReplayCase{"BothLevelsInOneMinute",
                   plannedTrade(1, 4998, 5004),
                   {minute(571, 5000, 5004.25, 4998, 5000)},
                   PlanOutcome::Ambiguous, 571 * 60000, 0, kNoPnl},
        ReplayCase{"TheEntryMinuteReachingALevel",
                   plannedTrade(1, 4998, 5004),
                   {minute(570, 5000, 5001, 4997, 5000)},
                   PlanOutcome::Ambiguous, 570 * 60000, 0, kNoPnl},
        ReplayCase{"AShortTargetNeedsATickThrough",
                   plannedTrade(-2, 0, 4996),
                   {minute(571, 4999, 5000, 4996, 4997), minute(572, 4997, 4998, 4995.75, 4996)},
                   PlanOutcome::Target, 572 * 60000, 4996, 400},
        ReplayCase{"NeitherLevelByTheLastBar",
                   plannedTrade(1, 4990, 5010),
                   {minute(569, 5000, 5020, 4980, 5000), minute(571, 5000, 5002, 4999, 5001.5),
                    minute(572, 5001, 5003, 5000, 5002)},
                   PlanOutcome::OpenAtEnd, 573 * 60000, 5002, 100},
        ReplayCase{"NoPlannedLevels", plannedTrade(1, kNoPnl, 0), {minute(571, 5000, 5001, 4999, 5000)},
                   PlanOutcome::NoPlan, 0, 0, kNoPnl},
        ReplayCase{"BarsOnlyBeforeTheEntry", plannedTrade(1, 4998, 5004), {minute(569, 5000, 5001, 4999, 5000)},
                   PlanOutcome::NoTape, 0, 0, kNoPnl},
        ReplayCase{"NoBars", plannedTrade(1, 4998, 5004), {}, PlanOutcome::NoTape, 0, 0, kNoPnl}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlanReplaySummaryTest, PlanAndActualAreComparedOnReplayedTradesOnly)
{
    const auto replay = [](PlanOutcome outcome, double plan, double actual) {
        PlanReplay r;
        r.outcome = int32_t(outcome);
        r.planPnl = plan;
        r.actualGross = actual;
        return r;
    };
    // The trade without a plan is not considered at all. The ambiguous and tapeless ones are
    // counted, but their actual 80 and 90 stay out of the sums, since there is no plan result to
    // set against them.
    const PlanReplaySummary summary =
        summarizePlanReplays({replay(PlanOutcome::Target, 200, 50), replay(PlanOutcome::Stop, -125, 50),
                              replay(PlanOutcome::Ambiguous, kNoPnl, 80), replay(PlanOutcome::NoTape, kNoPnl, 90),
                              replay(PlanOutcome::NoPlan, kNoPnl, 70)});
    EXPECT_EQ(summary.considered, 4);
    EXPECT_EQ(summary.replayed, 2);
    EXPECT_EQ(summary.ambiguous, 1);
    EXPECT_EQ(summary.noTape, 1);
    // 200 beats the actual 50, while -125 does not.
    EXPECT_EQ(summary.planBetter, 1);
    EXPECT_DOUBLE_EQ(summary.planSum, 75.0);
    EXPECT_DOUBLE_EQ(summary.actualSum, 100.0);
}

} // namespace
} // namespace veltrane

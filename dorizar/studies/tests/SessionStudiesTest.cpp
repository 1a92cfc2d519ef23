// Session levels and the session VWAP bands over hand-made intraday histories around
// known US Eastern clock times.
#include "studies/SessionStudies.h"

#include "studies/StudyRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

using studies::Bar;
using studies::InputKind;
using studies::SessionLevelsStudy;
using studies::StudyContext;
using studies::StudyOutput;
using studies::VwapBandsStudy;

// 2024-01-08 23:00 UTC (18:00 EST, a Monday evening).
constexpr int64_t kSessionTestStart = 1704754800;
// Half an hour, so bar k opens k / 2 hours after the start: bar 48 is 24 hours later, at 18:00 EST
// on Tuesday.
constexpr int64_t kSessionTestStep = 1800;

// Rising bars: bar k opens at 1000 + k, high open + 5, low open - 5, close open + 1.
std::vector<Bar> risingBars(size_t count, int64_t start = kSessionTestStart, int64_t step = kSessionTestStep,
                            bool millis = false)
{
    std::vector<Bar> bars;
    for (size_t k = 0; k < count; ++k) {
        Bar bar;
        bar.time = start + int64_t(k) * step;
        // The start and step are given in seconds either way; the whole time is scaled at the end,
        // so both forms describe the same clock times.
        if (millis)
            bar.time *= 1000;
        // Each bar is one higher than the last, so a level names its bar: a high of 1052 is bar 47
        // (1047 + 5) and a low of 995 is bar 0 (1000 - 5).
        bar.open = 1000 + double(k);
        bar.high = bar.open + 5;
        bar.low = bar.open - 5;
        bar.close = bar.altClose = bar.open + 1;
        bar.volume = 10;
        bars.push_back(bar);
    }
    return bars;
}

// The context points into the vector without owning it, so the bars must outlive every use of the
// context.
StudyContext sessionContext(const std::vector<Bar>& bars, int32_t sessionHour)
{
    return {.bars = bars.data(), .count = bars.size(), .tickSize = 0.25, .lastBarClosed = true,
            .sessionHour = sessionHour};
}

// Runs one compute on a fresh study. A boundary of -1 leaves the roll hour to the context's
// sessionHour; 0 or more overrides it.
SessionLevelsStudy computedLevels(const std::vector<Bar>& bars, int32_t sessionHour, int64_t boundary = -1)
{
    SessionLevelsStudy study;
    study.fillDefaults();
    // Set after fillDefaults(), so that the default doesn't take the place of the case's own
    // boundary.
    study.values["boundary"] = {.kind = InputKind::Int, .i = boundary};
    StudyOutput out;
    study.compute(sessionContext(bars, sessionHour), 0, out);
    // This study answers through its level fields, so it must draw no line and ask for no pane of
    // its own.
    EXPECT_TRUE(out.subgraphs.empty());
    EXPECT_FALSE(out.ownPane);
    return study;
}

TEST(SessionStudiesTest, TheRegistryMakesBothWithTheirInputsAndLabels)
{
    const std::unique_ptr<studies::Study> levels = studies::StudyRegistry::instance().create("sessions");
    const std::unique_ptr<studies::Study> bands = studies::StudyRegistry::instance().create("vwapbands");
    // ASSERT rather than EXPECT, as both pointers are used right after and a null one would crash
    // the whole program.
    ASSERT_NE(dynamic_cast<SessionLevelsStudy*>(levels.get()), nullptr);
    ASSERT_NE(dynamic_cast<VwapBandsStudy*>(bands.get()), nullptr);
    EXPECT_EQ(levels->inputs().size(), 7u);
    EXPECT_EQ(levels->inputs()[0].label, "Day Boundary (UTC hr, -1 = auto)");
    EXPECT_TRUE(levels->inputValue("ib").b);
    EXPECT_TRUE(levels->hasMembers());
    // Nothing has been computed yet, so the study has levels to offer but none is filled in.
    EXPECT_FALSE(levels->membersReady());
    EXPECT_FALSE(bands->hasMembers());
    EXPECT_EQ(levels->label(), "Session Lvls");
    EXPECT_EQ(bands->label(), "VWAP Bands");

    struct Case {
        int64_t boundary;
        const char* levels;
        const char* bands;
    };
    // A boundary of 0 adds no suffix, as the default doesn't above. Other hours get two digits, 5
    // becoming 05Z, and 40 is clamped to 23.
    const Case cases[] = {{0, "Session Lvls", "VWAP Bands"},
                          {5, "Session Lvls (roll 05Z)", "VWAP Bands (roll 05Z)"},
                          {22, "Session Lvls (roll 22Z)", "VWAP Bands (roll 22Z)"},
                          {40, "Session Lvls (roll 23Z)", "VWAP Bands (roll 23Z)"}};
    for (const Case& c : cases) {
        levels->values["boundary"] = {.kind = InputKind::Int, .i = c.boundary};
        bands->values["boundary"] = {.kind = InputKind::Int, .i = c.boundary};
        EXPECT_EQ(levels->label(), c.levels);
        EXPECT_EQ(bands->label(), c.bands);
    }
}

TEST(SessionStudiesTest, EasternOffsetFollowsTheUsClockChanges)
{
    struct Case {
        const char* name;
        int64_t utc;
        int64_t offset;
    };
    // The clocks change at 2:00 local time, which is 07:00 UTC in March (from UTC-5) and 06:00 UTC
    // in November (from UTC-4). Each change is tested one second before and right on it, so an
    // error of one in the comparison shows.
    const Case cases[] = {
        {"2024-03-10 06:59:59 UTC is still standard", 1710053999, -18000},
        {"2024-03-10 07:00 UTC is daylight", 1710054000, -14400},
        {"2024-11-03 05:59:59 UTC is still daylight", 1730613599, -14400},
        {"2024-11-03 06:00 UTC is standard", 1730613600, -18000},
        {"midsummer", 1720000000, -14400},
        {"midwinter", 1704754800, -18000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(studies::easternOffsetSeconds(c.utc), c.offset) << c.name;
}

TEST(SessionStudiesTest, IntradayStepNeedsARegularGridThatDividesHalfAnHour)
{
    struct Case {
        const char* name;
        std::vector<int64_t> gaps;
        int64_t step;
    };
    // The step is the smallest gap, if enough gaps share it and it divides 1800. With 60, 60, 60,
    // 60, 120 the share is 4 of 5, or 80 %, and passes; with 60, 300, 300, 300, 60 it is 2 of 5,
    // or 40 %, and gives 0. A gap of 2700 is regular but doesn't divide 1800. Two bars give a
    // single gap, too little to call a grid.
    const Case cases[] = {
        {"30 minutes", {1800, 1800, 1800, 1800}, 1800},
        {"one minute with a gap", {60, 60, 60, 60, 120}, 60},
        {"45 minutes", {2700, 2700, 2700}, 0},
        {"daily", {86400, 86400, 86400}, 0},
        {"fewer than 60 % at the smallest", {60, 300, 300, 300, 60}, 0},
        {"two bars", {60}, 0},
    };
    for (const Case& c : cases) {
        std::vector<Bar> bars(1);
        bars[0].time = kSessionTestStart;
        // Each gap is added to the last bar's time, so n gaps make n + 1 bars.
        for (int64_t gap : c.gaps) {
            Bar bar;
            bar.time = bars.back().time + gap;
            bars.push_back(bar);
        }
        EXPECT_EQ(studies::intradayBarStep(sessionContext(bars, 0)), c.step) << c.name;
    }
}

// 83 half-hour bars from Monday 18:00 EST to Wednesday 11:00 EST (16:00 UTC), the trading
// day rolling at 23:00 UTC (18:00 EST): bar 48 opens Wednesday's trading day, bar 60 is
// 00:00 EST, bar 66 03:00, bar 79 09:30, bar 81 10:30.
TEST(SessionStudiesTest, LevelsOfAWinterDayFromHalfHourBars)
{
    const std::vector<Bar> bars = risingBars(83);
    for (int64_t millis = 0; millis < 2; ++millis) {
        SCOPED_TRACE(millis ? "millisecond times" : "second times");
        // Both passes expect the same numbers, so the study has to bring millisecond times down to
        // seconds before it finds clock times.
        const SessionLevelsStudy s
            = computedLevels(millis ? risingBars(83, kSessionTestStart, kSessionTestStep, true) : bars, 23);
        EXPECT_TRUE(s.membersReady());
        ASSERT_TRUE(s.todayOpenValid);
        EXPECT_EQ(s.todayOpen, 1048);
        ASSERT_TRUE(s.priorValid);
        // The prior day is bars 0 to 47: high 1047 + 5, low 1000 - 5, and the close of bar 47,
        // 1047 + 1.
        EXPECT_EQ(s.priorHigh, 1052);
        EXPECT_EQ(s.priorLow, 995);
        EXPECT_EQ(s.priorClose, 1048);
        ASSERT_TRUE(s.overnightValid);
        // Overnight runs from the roll to 09:30, bars 48 to 78: high 1078 + 5, low 1048 - 5. Bar
        // 79 opens at 09:30 and is already outside.
        EXPECT_EQ(s.overnightHigh, 1083);
        EXPECT_EQ(s.overnightLow, 1043);
        ASSERT_TRUE(s.ibValid);
        // The initial balance is the first hour from 09:30, bars 79 and 80: high 1080 + 5, low
        // 1079 - 5. Taking in bar 81 would give 1086.
        EXPECT_EQ(s.ibHigh, 1085);
        EXPECT_EQ(s.ibLow, 1074);
        ASSERT_TRUE(s.londonValid);
        // London is 03:00 to 09:30, bars 66 to 78, so it shares its high with the overnight range,
        // while its low is 1066 - 5.
        EXPECT_EQ(s.londonHigh, 1083);
        EXPECT_EQ(s.londonLow, 1061);
        EXPECT_EQ(s.londonOpen, 1066);
        ASSERT_TRUE(s.asianValid);
        // The Asian window is 18:00 to 03:00, bars 48 to 65: high 1065 + 5, low 1048 - 5.
        EXPECT_EQ(s.asianHigh, 1070);
        EXPECT_EQ(s.asianLow, 1043);
        ASSERT_TRUE(s.midnightValid);
        EXPECT_EQ(s.midnightOpen, 1060);
    }
}

TEST(SessionStudiesTest, TheRollHourComesFromTheBoundaryOrTheClampedSessionHour)
{
    const std::vector<Bar> bars = risingBars(83);
    struct Case {
        const char* name;
        int32_t sessionHour;
        int64_t boundary;
        double todayOpen;
    };
    // The open names the bar at the last roll. The history starts at 23:00 UTC on Monday, so 22:00
    // on Tuesday is 23 hours on, bar 46; 23:00 is bar 48; 00:00 on Wednesday is 25 hours on, bar
    // 50; and 05:00 is bar 60.
    const Case cases[] = {
        {"session hour 22 cuts at 22:00 UTC", 22, -1, 1046},
        {"session hour -3 reads 0", -3, -1, 1050},
        {"session hour 30 reads 23", 30, -1, 1048},
        {"boundary 5 wins over the context", 22, 5, 1060},
    };
    for (const Case& c : cases)
        EXPECT_EQ(computedLevels(bars, c.sessionHour, c.boundary).todayOpen, c.todayOpen) << c.name;
}

TEST(SessionStudiesTest, OnlyTheCurrentDayGivesTheOpenButNoPriorOrOvernight)
{
    // Bars 48.. alone: Wednesday's trading day.
    std::vector<Bar> bars = risingBars(83);
    // With the earlier day gone there is nothing to take prior levels from, and the overnight
    // range is withheld too. The initial balance needs just bars 79 and 80, which are still there.
    bars.erase(bars.begin(), bars.begin() + 48);
    const SessionLevelsStudy s = computedLevels(bars, 23);
    EXPECT_TRUE(s.todayOpenValid);
    EXPECT_FALSE(s.priorValid);
    EXPECT_FALSE(s.overnightValid);
    EXPECT_TRUE(s.ibValid);
}

TEST(SessionStudiesTest, IrregularOrDailyBarsGiveNoOvernightOrInitialBalance)
{
    // Sixty bars of 45 minutes reach past 09:30 on Wednesday, so the missing levels come from the
    // step, which is 0 for 2700 seconds, and not from a short history.
    const std::vector<Bar> fortyFive = risingBars(60, kSessionTestStart, 2700);
    const SessionLevelsStudy s45 = computedLevels(fortyFive, 23);
    EXPECT_FALSE(s45.overnightValid);
    EXPECT_FALSE(s45.ibValid);
    EXPECT_TRUE(s45.todayOpenValid);

    // Daily bars at 05:10 UTC (00:10 EST): the midnight open still comes from them.
    const std::vector<Bar> daily = risingBars(10, 1704690600, 86400);
    const SessionLevelsStudy d = computedLevels(daily, 0);
    EXPECT_FALSE(d.overnightValid);
    EXPECT_FALSE(d.ibValid);
    EXPECT_TRUE(d.priorValid);
    ASSERT_TRUE(d.midnightValid);
    // The last of the ten bars opens at 1000 + 9, ten minutes after Eastern midnight and so near
    // enough to count.
    EXPECT_EQ(d.midnightOpen, 1009);
}

TEST(SessionStudiesTest, BeforeThreeEasternLondonComesFromThePreviousDate)
{
    // The history ends at bar 62 (01:00 EST Wednesday): London is Tuesday's 03:00-09:30.
    std::vector<Bar> bars = risingBars(63);
    // Today's London window hasn't begun at 01:00, so the last full one is used: bars 18 to 30, as
    // bar 31 opens at 09:30.
    const SessionLevelsStudy s = computedLevels(bars, 23);
    ASSERT_TRUE(s.londonValid);
    EXPECT_EQ(s.londonOpen, 1018); // bar 18: Tuesday 03:00 EST
    EXPECT_EQ(s.londonHigh, 1005 + 30); // bar 30: 09:00 EST
    ASSERT_TRUE(s.asianValid);
    EXPECT_EQ(s.asianLow, 995 + 48) << "today's Asian window holds bars 48..62";
}

TEST(SessionStudiesTest, AMidnightBarHalfAnHourLateGivesNoMidnightOpen)
{
    // Hourly bars from 00:30 EST: none starts within 30 minutes of midnight.
    std::vector<Bar> bars = risingBars(6, 1704691800, 3600);
    // The first bar starts exactly 30 minutes after midnight, so this also pins the limit itself
    // as outside.
    EXPECT_FALSE(computedLevels(bars, 0).midnightValid);
    EXPECT_FALSE(computedLevels(std::vector<Bar>{}, 0).membersReady());
}

TEST(SessionStudiesTest, EveryComputeClearsTheFlagsFirst)
{
    // One study is used for both computes. computedLevels() would make a new one, whose flags
    // start out clear and prove nothing.
    SessionLevelsStudy study;
    study.fillDefaults();
    const std::vector<Bar> bars = risingBars(83);
    StudyOutput out;
    study.compute(sessionContext(bars, 23), 0, out);
    ASSERT_TRUE(study.londonValid);
    study.compute(StudyContext{}, 0, out);
    EXPECT_FALSE(study.membersReady());
}

std::vector<Bar> vwapBars(const std::vector<std::array<double, 5>>& rows)
{
    // time offset (s), high, low, close, volume
    std::vector<Bar> bars;
    for (const auto& row : rows) {
        Bar bar;
        // The base is midnight UTC, so an offset reads as seconds into the day and 86400 begins
        // the next one.
        bar.time = 1704672000 + int64_t(row[0]); // 2024-01-08 00:00 UTC
        bar.high = row[1];
        bar.low = row[2];
        // The open merely copies the close; the expected values below follow from high, low, close
        // and volume alone.
        bar.close = bar.open = row[3];
        bar.volume = row[4];
        bars.push_back(bar);
    }
    return bars;
}

// The default inputs are kept, so the day rolls at the given sessionHour.
StudyOutput computedBands(const std::vector<Bar>& bars, int32_t sessionHour = 0)
{
    VwapBandsStudy study;
    study.fillDefaults();
    StudyOutput out;
    study.compute(sessionContext(bars, sessionHour), 0, out);
    return out;
}

TEST(SessionStudiesTest, VwapBandsWeighTheTypicalPriceByVolumeAndRestartDaily)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Bar> bars = vwapBars({{0, 12, 8, 10, 1},
                                            {60, 13, 9, 11, 3},
                                            {86400, 21, 19, 20, 5}, // the next day starts afresh
                                            {86460, 20, 20, 20, nan}}); // missing volume weighs 1
    const StudyOutput out = computedBands(bars);
    // One-sigma bounds share a single band, the upper in values and the lower in values2, while
    // the two-sigma bounds are separate subgraphs. That makes four, not five.
    ASSERT_EQ(out.subgraphs.size(), 4u);
    EXPECT_EQ(out.subgraphs[0].name, "VWAP");
    EXPECT_EQ(out.subgraphs[1].name, "+/-1s");
    EXPECT_EQ(out.subgraphs[1].style, studies::SubgraphStyle::Band);
    EXPECT_EQ(out.subgraphs[1].color, 0x60FF6B35u);
    EXPECT_EQ(out.subgraphs[2].name, "+2s");
    EXPECT_EQ(out.subgraphs[3].name, "-2s");
    EXPECT_FALSE(out.ownPane);
    const auto& vwap = out.subgraphs[0].values;
    const auto& upper1 = out.subgraphs[1].values;
    const auto& lower1 = out.subgraphs[1].values2;
    const auto& upper2 = out.subgraphs[2].values;
    ASSERT_EQ(vwap.size(), 4u);
    EXPECT_DOUBLE_EQ(vwap[0], 10);
    EXPECT_DOUBLE_EQ(upper1[0], 10) << "the first bar of a day has no deviation";
    // The typical prices are (12 + 8 + 10) / 3 = 10 and (13 + 9 + 11) / 3 = 11, so the average is
    // (10 * 1 + 11 * 3) / 4 = 10.75.
    EXPECT_DOUBLE_EQ(vwap[1], 10.75);
    // The variance is weighted by volume too: (1 * 100 + 3 * 121) / 4 - 10.75 * 10.75 = 115.75 -
    // 115.5625 = 0.1875.
    const double sigma = std::sqrt(0.1875);
    EXPECT_NEAR(upper1[1], 10.75 + sigma, 1e-12);
    EXPECT_NEAR(lower1[1], 10.75 - sigma, 1e-12);
    EXPECT_NEAR(upper2[1], 10.75 + 2 * sigma, 1e-12);
    // Had the sums run on over midnight, the first day's prices would pull this below 20.
    EXPECT_DOUBLE_EQ(vwap[2], 20);
    EXPECT_DOUBLE_EQ(upper1[2], 20);
    // A NaN used as a weight would turn the sums, and with them the rest of the day, into NaN.
    EXPECT_DOUBLE_EQ(vwap[3], 20);
}

TEST(SessionStudiesTest, ZeroVolumeVwapIsTheRunningMeanAndUnreadableBarsAreGaps)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Bar> bars = vwapBars({{0, 10, 10, 10, 0}, {60, 14, 14, 14, 0}, {120, nan, 1, 1, 9},
                                            {180, 12, 12, 12, inf}});
    const StudyOutput out = computedBands(bars);
    const auto& vwap = out.subgraphs[0].values;
    ASSERT_EQ(vwap.size(), 4u);
    // Both volumes so far are 0, and dividing by their sum would give no number; the plain mean
    // (10 + 14) / 2 is used instead.
    EXPECT_DOUBLE_EQ(vwap[1], 12);
    // A NaN high leaves the bar without a typical price, so the line and the band both get a gap
    // in that place and the values keep in step with the bars.
    EXPECT_TRUE(std::isnan(vwap[2]));
    EXPECT_TRUE(std::isnan(out.subgraphs[1].values2[2]));
    EXPECT_DOUBLE_EQ(vwap[3], 12) << "the unreadable bar left the sums alone; an unreadable volume weighs 1";

    const StudyOutput empty = computedBands({});
    // No bars still give the four subgraphs, each ready to be indexed by a caller but with no
    // values in it.
    ASSERT_EQ(empty.subgraphs.size(), 4u);
    EXPECT_TRUE(empty.subgraphs[0].values.empty());
}

TEST(SessionStudiesTest, VwapDaysFollowTheRollHour)
{
    // 21:00 and 23:00 UTC: one day with roll 0, two with roll 22.
    const std::vector<Bar> bars = vwapBars({{75600, 10, 10, 10, 1}, {82800, 20, 20, 20, 1}});
    // With roll 0 both bars count, (10 + 20) / 2 = 15. With roll 22 the 23:00 bar starts a new day
    // and stands alone at 20.
    EXPECT_DOUBLE_EQ(computedBands(bars, 0).subgraphs[0].values[1], 15);
    EXPECT_DOUBLE_EQ(computedBands(bars, 22).subgraphs[0].values[1], 20);
}

} // namespace
} // namespace veltrane

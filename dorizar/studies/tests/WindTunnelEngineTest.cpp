/*
 * Checks the path from a job to a judgement on a study's signals. A job and its bars give a
 * series, computed in chunks behind a blank lead; the series is searched for firings; the moves
 * after those firings are summed up and compared with the moves after all bars. A separate check
 * recomputes sampled firings to find values that depend on later bars. Seeded walks serve where
 * only general properties matter, and small hand-made bars where exact numbers do. Tests that use
 * a special study must register it before they compute.
 */
#include "studies/WindTunnelOutcomes.h"
#include "studies/WindTunnelSeries.h"

#include "WindTunnelFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace veltrane::studies {
namespace {

using testing_support::kWindTunnelBarStart;
using testing_support::rsiSpec;
using testing_support::seededWalkBars;

constexpr double kNaN = MoveStats::kNaN;

// The spec and studyId share the number 1, which is how the job finds its study. Tests vary the
// returned job by changing its type, id or line.
WindTunnelJob rsiJob(const std::vector<Bar>& bars)
{
    WindTunnelJob job;
    job.specs = {rsiSpec(1)};
    job.studyId = 1;
    // The job holds its own copy of the bars, so later changes to the caller's vector do not reach
    // it.
    job.bars = std::make_shared<const std::vector<Bar>>(bars);
    return job;
}

// Bars one minute apart, open = close = 100 + i, high/low half a point either side.
std::vector<Bar> stairBars(size_t n)
{
    // Because the close climbs exactly one point a bar, a move over five bars is 5, and expected
    // results can be read from bar counts.
    std::vector<Bar> bars(n);
    for (size_t i = 0; i < n; ++i) {
        const double c = 100 + double(i);
        bars[i] = {.time = kWindTunnelBarStart + 60 * int64_t(i), .open = c, .high = c + 0.5, .low = c - 0.5,
                   .close = c, .altClose = c};
    }
    return bars;
}

// One row of the condition table. An empty second vector means that the condition is given no
// second line to compare with.
struct ConditionCase {
    const char* name;
    std::vector<double> line;
    std::vector<double> second;
    FiringKind kind;
    bool fires;
};

TEST(WindTunnelFiringTest, EachConditionFiresOnlyOnItsCrossing)
{
    std::vector<Bar> bars = stairBars(2);
    // The closes go from 1 to 3, so the price passes a flat line of 2 upwards. Only the two price
    // conditions depend on these closes.
    bars[0].close = 1;
    bars[1].close = 3;
    const std::vector<ConditionCase> cases = {
        {"above value", {1, 3}, {}, FiringKind::CrossesAbove, true},
        {"below value", {1, 3}, {}, FiringKind::CrossesBelow, false},
        {"below value going down", {3, 1}, {}, FiringKind::CrossesBelow, true},
        {"above line", {1, 3}, {2, 2}, FiringKind::CrossesAboveLine, true},
        {"below line", {1, 3}, {2, 2}, FiringKind::CrossesBelowLine, false},
        {"line needs second values", {1, 3}, {}, FiringKind::CrossesAboveLine, false},
        {"price closes above", {2, 2}, {}, FiringKind::PriceClosesAbove, true},
        {"price closes below", {2, 2}, {}, FiringKind::PriceClosesBelow, false},
        {"turns on from NaN", {kNaN, 5}, {}, FiringKind::TurnsOn, true},
        {"turns on from 0", {0, 5}, {}, FiringKind::TurnsOn, true},
        {"already on", {5, 5}, {}, FiringKind::TurnsOn, false},
        {"NaN never crosses", {kNaN, 3}, {}, FiringKind::CrossesAbove, false},
        {"unknown kind", {1, 3}, {}, FiringKind(7), false},
    };
    // Each condition is tested at bar 1 against bar 0, with 2.0 as the level. NaN counts as off
    // for TurnsOn, so going from NaN to 5 fires, but it is on neither side of a level and so
    // cannot start a crossing. A kind that is not handled simply does not fire.
    for (const ConditionCase& c : cases)
        EXPECT_EQ(firingConditionHolds(c.line, c.second, bars, 1, {c.kind, 2.0}), c.fires) << c.name;
}

TEST(WindTunnelFiringTest, RsiCrossingSeventyOnSeededTapeIsFoundAfterTheLead)
{
    const std::vector<Bar> bars = seededWalkBars(25000, 7);
    const WindTunnelJob job = rsiJob(bars);
    const WindTunnelSeries series = windTunnelComputeSeries(job, bars, nullptr);
    ASSERT_TRUE(series.message.empty()) << series.message;
    // The search starts at 2000, the first bar after the lead.
    const std::vector<uint64_t> firings = windTunnelFindFirings(series, bars, {FiringKind::CrossesAbove, 70}, 2000);
    ASSERT_FALSE(firings.empty());
    for (uint64_t f : firings) {
        EXPECT_GE(f, 2000u);
        // A value exactly on the level still counts as not above it, so a move from 70 to 70.1 is
        // a crossing. Bar 1999 is blank and cannot be the near side of one, which puts the
        // earliest possible firing at bar 2001.
        EXPECT_LE(series.values[f - 1], 70);
        EXPECT_GT(series.values[f], 70);
    }
}

TEST(WindTunnelSeriesTest, ChunkedRsiEqualsOnePassAndLeavesTheLeadBlank)
{
    const std::vector<Bar> bars = seededWalkBars(25000, 11);
    const WindTunnelJob job = rsiJob(bars);
    std::vector<std::pair<int, int>> progress;
    const WindTunnelSeries series =
        windTunnelComputeSeries(job, bars, nullptr, [&](int done, int total) { progress.push_back({done, total}); });
    ASSERT_TRUE(series.message.empty()) << series.message;
    ASSERT_EQ(series.values.size(), 25000u);
    // The lead covers bars 0 to 1999 and is left as NaN, so values still warming up can neither be
    // drawn nor fire.
    EXPECT_TRUE(std::isnan(series.values[1999]));
    EXPECT_TRUE(std::isfinite(series.values[2000]));
    EXPECT_EQ(series.lineNames, std::vector<std::string>{"RSI"});
    // The 23,000 bars after the lead are cut into pieces of 10,000, which makes three chunks.
    // Progress is reported after each one and ends with done equal to total.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));

    std::vector<double> whole;
    std::vector<std::string> names;
    std::string message;
    ASSERT_TRUE(windTunnelComputeChunk(job, bars, 0, 25000, whole, nullptr, names, message));
    // RSI smoothing carries a fading share of all earlier bars, so a chunk that does not start at
    // bar 0 may differ from a single pass in the last digits. The tolerance allows for that; a
    // chunk with too short a warm-up would miss it.
    for (size_t i = 2000; i < bars.size(); ++i)
        ASSERT_NEAR(series.values[i], whole[i], 1e-6) << "bar " << i;
}

TEST(WindTunnelSeriesTest, TwoChunksReportProgressInOrder)
{
    const std::vector<Bar> bars = seededWalkBars(12001, 3);
    std::vector<std::pair<int, int>> progress;
    windTunnelComputeSeries(rsiJob(bars), bars, nullptr, [&](int d, int t) { progress.push_back({d, t}); });
    // One bar more than a full chunk is enough to need a second one, so the chunk count must round
    // up.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}})); // 10,001 bars past a lead of 2,000
}

// One way for a series to fail, with the exact message expected. A secondLine of -1 means that
// none is asked for; a cancelled row sets the stop flag before the run.
struct SeriesFailureCase {
    const char* name;
    size_t bars;
    std::string type;
    int64_t specId;
    int32_t line;
    int32_t secondLine;
    bool cancelled;
    std::string message;
};

TEST(WindTunnelSeriesTest, FailuresSayWhy)
{
    testing_support::registerPeekNextCloseStudy();
    // Each row has a single reason to fail. The id 2 row leaves the job looking for study 1, which
    // is then not in the list, and the missing lines are found only once the study has produced
    // output.
    const std::vector<SeriesFailureCase> cases = {
        {"no bars", 0, "rsi", 1, 0, -1, false, "Too few bars to test on."},
        {"one bar", 1, "rsi", 1, 0, -1, false, "Too few bars to test on."},
        {"stopped before the first chunk", 600, "rsi", 1, 0, -1, true, "Stopped."},
        {"study not in the list", 600, "rsi", 2, 0, -1, false,
         "The study could not be built. If it is a compiled study, load it again from the Study Editor."},
        {"unknown type", 600, "no.such.type", 1, 0, -1, false,
         "The study could not be built. If it is a compiled study, load it again from the Study Editor."},
        {"no such line", 600, "rsi", 1, 3, -1, false, "The study has no such line on these bars."},
        {"no such second line", 600, "rsi", 1, 0, 4, false, "The study has no such second line on these bars."},
    };
    for (const SeriesFailureCase& c : cases) {
        const std::vector<Bar> bars = seededWalkBars(c.bars, 5);
        WindTunnelJob job = rsiJob(bars);
        job.specs[0].typeId = c.type;
        job.specs[0].id = c.specId;
        job.line = c.line;
        job.secondLine = c.secondLine;
        // The flag is passed in every case, so the rows that are not cancelled also show that a
        // flag left false does not stop the run.
        std::atomic<bool> cancel = c.cancelled;
        int calls = 0;
        const WindTunnelSeries series = windTunnelComputeSeries(job, bars, &cancel, [&](int, int) { ++calls; });
        EXPECT_EQ(series.message, c.message) << c.name;
        if (c.cancelled) {
            // Progress stands for finished chunks, so a run stopped before the first must report
            // none.
            EXPECT_EQ(calls, 0) << c.name;
        }
    }
}

TEST(WindTunnelSeriesTest, FewBarsHaveNoLeadAndAllGetValues)
{
    testing_support::registerPeekNextCloseStudy();
    const std::vector<Bar> bars = seededWalkBars(4, 2);
    WindTunnelJob job = rsiJob(bars);
    job.specs[0].typeId = testing_support::PeekNextCloseStudy::kType;
    const WindTunnelSeries series = windTunnelComputeSeries(job, bars, nullptr);
    ASSERT_TRUE(series.message.empty());
    // Four bars could never outlast a lead of 2,000, so a short series gets none and bar 0 already
    // has a value. The study returns the close of the following bar, which makes the expected
    // value easy to name.
    EXPECT_DOUBLE_EQ(series.values[0], bars[1].close);
}

// A run computes without a symbol, so a compiled study's book, tape and gamma requests
// answer for none; the thread's own symbol is back whichever way the run ends.
TEST(WindTunnelSeriesTest, StudiesComputeWithoutTheThreadsSymbolWhichComesBackAfter)
{
    testing_support::registerSymbolNotingStudy();
    QStringList& seen = testing_support::SymbolNotingStudy::seen();
    const std::vector<Bar> bars = seededWalkBars(600, 9);
    WindTunnelJob job = rsiJob(bars);
    job.specs[0].typeId = testing_support::SymbolNotingStudy::kType;
    const QString chartSymbol = QStringLiteral("ES");
    // The swap returns the symbol the thread had before, which is kept so that the last line can
    // put it back for later tests.
    const QString before = swapThreadStudySymbol(chartSymbol);

    // The list is shared by all instances of the study, so it is emptied before counting.
    seen.clear();
    const WindTunnelSeries series = windTunnelComputeSeries(job, bars, nullptr);
    ASSERT_TRUE(series.message.empty()) << series.message;
    EXPECT_EQ(threadStudySymbol(), chartSymbol);

    job.line = 5;
    EXPECT_EQ(windTunnelComputeSeries(job, bars, nullptr).message, "The study has no such line on these bars.");
    EXPECT_EQ(threadStudySymbol(), chartSymbol) << "a failed run puts it back too";
    job.line = 0;

    const std::vector<uint64_t> firings = {200, 300, 400};
    // Three firings with a limit of three means that each one is sampled, and each sample runs the
    // study once more.
    const auto [sampled, changed] = windTunnelRepaintCheck(job, bars, series, firings, 3, nullptr);
    EXPECT_EQ(sampled, 3);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(threadStudySymbol(), chartSymbol);

    // The count comes first, since the loop below would also pass on an empty list.
    ASSERT_EQ(seen.size(), 5) << "one series, one failed series, three look-ahead samples";
    for (const QString& symbol : seen)
        EXPECT_TRUE(symbol.isEmpty()) << symbol.toStdString();
    restoreThreadStudySymbol(before);
}

TEST(WindTunnelBarsTest, OutliersAwayFromTheLocalMedianAreDropped)
{
    std::vector<Bar> bars(200);
    for (size_t i = 0; i < bars.size(); ++i)
        bars[i].close = 7500 + 0.5 * double(i);
    // Two bad closes side by side and one further on lie about 17 percent below their neighbours.
    // The local median hardly moves for so few, while an average, or a comparison with the
    // previous bar alone, could be misled by the pair.
    bars[50].close = 6250;
    bars[51].close = 6251;
    bars[120].close = 6300;
    EXPECT_EQ(dropPriceOutliers(bars, 0.02), 3);
    EXPECT_EQ(bars.size(), 197u);
    // Bars are removed in place and the rest move up, so index 50 now holds the former bar 52 with
    // a close of 7526.
    EXPECT_GT(bars[50].close, 7000);

    // Four bars are too few to judge, so nothing is dropped even though one close is a billion.
    std::vector<Bar> four(4);
    four[2].close = 1e9;
    four[1].close = 1;
    EXPECT_EQ(dropPriceOutliers(four, 0.02), 0);
}

TEST(WindTunnelBarsTest, OutliersMatchTheMedianOfEveryWindowAcrossSeededTape)
{
    std::vector<Bar> bars = seededWalkBars(3000, 17, 60, 100);
    // Every 97th bar is moved 5 percent off, up at even and down at odd indexes, well past the 2
    // percent limit. That makes 31 altered bars, of which at least 20 must go.
    for (size_t i = 0; i < bars.size(); i += 97)
        bars[i].close *= i % 2 == 0 ? 1.05 : 0.95;
    std::vector<char> expected(bars.size(), 0);
    const auto n = int64_t(bars.size());
    // The slow reference result: each close is compared with the median of up to 30 bars on either
    // side and itself. Windows shrink at the ends, from 61 bars down to 31, so some have an even
    // size and take the mean of the two middle closes. All medians come from the untouched bars,
    // so dropping one bar does not affect the verdict on the next.
    for (int64_t k = 0; k < n; ++k) {
        std::vector<double> window;
        for (int64_t j = std::max<int64_t>(0, k - 30); j <= std::min(n - 1, k + 30); ++j)
            window.push_back(bars[size_t(j)].close);
        std::sort(window.begin(), window.end());
        const size_t mid = window.size() / 2;
        const double median = window.size() % 2 == 1 ? window[mid] : (window[mid - 1] + window[mid]) / 2;
        expected[size_t(k)] = std::abs(bars[size_t(k)].close - median) > median * 0.02;
    }
    std::vector<Bar> kept;
    for (size_t i = 0; i < bars.size(); ++i)
        if (!expected[i])
            kept.push_back(bars[i]);
    // This call changes the bars, so the expected list has to be complete before it.
    const int64_t removed = dropPriceOutliers(bars, 0.02);
    EXPECT_GE(removed, 20);
    ASSERT_EQ(bars.size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
        ASSERT_EQ(bars[i].time, kept[i].time) << i;
}

TEST(WindTunnelBarsTest, HeikinAshiKeepsTheRealCloseAside)
{
    const std::vector<Bar> bars = {{.time = 1, .open = 10, .high = 12, .low = 9, .close = 11},
                                   {.time = 2, .open = 11, .high = 13, .low = 10, .close = 12}};
    const std::vector<Bar> ha = toHeikinAshi(bars);
    ASSERT_EQ(ha.size(), 2u);
    // The new close is the mean of the bar's four prices, (11 + 13 + 10 + 12) / 4 = 11.5. The new
    // open is the midpoint of the previous converted bar, whose open and close are both 10.5. The
    // true close of 12 survives in altClose, so prices that really traded remain available.
    EXPECT_DOUBLE_EQ(ha[1].close, 11.5);
    EXPECT_DOUBLE_EQ(ha[1].open, 10.5);
    EXPECT_DOUBLE_EQ(ha[1].high, 13);
    EXPECT_DOUBLE_EQ(ha[1].low, 10);
    EXPECT_DOUBLE_EQ(ha[1].altClose, 12);
    EXPECT_EQ(ha[1].time, 2);
}

TEST(WindTunnelOutcomeTest, StairTapeReadLongCountsOneTrialPerWindow)
{
    // The last argument replaces the hour lookup and puts both firings in hour 9, whatever their
    // times.
    const WindTunnelOutcomes out =
        windTunnelMeasureOutcomes(stairBars(12), {2, 3}, true, 60, 0, [](int64_t) { return 9; });
    EXPECT_EQ(out.firings[0].count, 1); // bar 3 is inside bar 2's five bars
    EXPECT_DOUBLE_EQ(out.firings[0].median, 5);
    EXPECT_DOUBLE_EQ(out.firings[0].hitRate, 1);
    // The entry is bar 2's close of 102, and the best price within five bars is the high of bar 7,
    // 107.5.
    EXPECT_DOUBLE_EQ(out.firings[0].medianFavourable, 5.5);
    EXPECT_DOUBLE_EQ(out.firings[0].medianAdverse, -0.5);
    ASSERT_EQ(out.rows.size(), 2u);
    EXPECT_DOUBLE_EQ(out.rows[0].move5, 5);
    // Fifteen bars after bar 2 would be bar 17, past the end, so this move is blank while the
    // five-bar move is known.
    EXPECT_TRUE(std::isnan(out.rows[0].move15));
    // A row carries the time its bar closes, the start time plus the 60 seconds of the bar.
    EXPECT_EQ(out.rows[0].closeTime, kWindTunnelBarStart + 2 * 60 + 60);
    // Hours count rows, so bar 3 is included here although it was left out of the five-bar trials.
    EXPECT_EQ(out.hourCount[9], 2);
    // Bars 0 to 6 have five bars after them, hence 7. Unlike the firings, the all-bar baseline
    // keeps overlapping windows.
    EXPECT_EQ(out.allBars[0].count, 7);
    EXPECT_DOUBLE_EQ(out.allBars[0].hitRate, 1);
}

TEST(WindTunnelOutcomeTest, ShortReadAndGapsAndHorizonsNearTheEnd)
{
    const WindTunnelOutcomes shortRead = windTunnelMeasureOutcomes(stairBars(12), {2}, false, 60, 0);
    // A short read flips the sign, so the rise of 5 counts as a loss of 5 and never as a hit.
    EXPECT_DOUBLE_EQ(shortRead.firings[0].median, -5);
    EXPECT_DOUBLE_EQ(shortRead.firings[0].hitRate, 0);
    EXPECT_DOUBLE_EQ(shortRead.rows[0].move5, -5);

    std::vector<Bar> gapped = stairBars(12);
    // Moving bars 5 to 11 an hour later opens a gap inside the window from bar 2 to bar 7. Five
    // bars no longer mean five minutes there, so the move is left blank and not counted.
    for (size_t i = 5; i < 12; ++i)
        gapped[i].time += 3600;
    const WindTunnelOutcomes gap = windTunnelMeasureOutcomes(gapped, {2}, true, 60, 0);
    EXPECT_EQ(gap.firings[0].count, 0);
    EXPECT_TRUE(std::isnan(gap.rows[0].move5));

    // Bar 8 would need bar 13, but the last is 11. The firing keeps its row, with a blank move,
    // and adds nothing to the trial count.
    const WindTunnelOutcomes nearEnd = windTunnelMeasureOutcomes(stairBars(12), {8}, true, 60, 0);
    ASSERT_EQ(nearEnd.rows.size(), 1u);
    EXPECT_TRUE(std::isnan(nearEnd.rows[0].move5));
    EXPECT_EQ(nearEnd.firings[0].count, 0);
}

TEST(WindTunnelOutcomeTest, FiringsThreeBarsApartAreTwoRowsButOneTrialAtFiveBars)
{
    const std::vector<Bar> bars = seededWalkBars(200, 9);
    const WindTunnelOutcomes out = windTunnelMeasureOutcomes(bars, {100, 103}, true, 60, 0);
    EXPECT_EQ(out.rows.size(), 2u);
    // Bar 103 lies inside the window from 100 to 105. Counting both would treat largely the same
    // price move as two independent trials.
    EXPECT_EQ(out.firings[0].count, 1);
    int hours = 0;
    for (int32_t c : out.hourCount)
        hours += c;
    EXPECT_EQ(hours, 2);
    EXPECT_DOUBLE_EQ(out.rows[0].move5, bars[105].close - bars[100].close);
}

TEST(WindTunnelOutcomeTest, NewYorkHourFollowsDaylightTime)
{
    // 2024-07-01 13:59 UTC closes at 14:00 UTC = 10:00 in New York (EDT).
    std::vector<Bar> bars = stairBars(30);
    for (size_t i = 0; i < bars.size(); ++i)
        bars[i].time = 1719842340 + 60 * int64_t(i);
    const WindTunnelOutcomes out = windTunnelMeasureOutcomes(bars, {0}, true, 60, 0);
    // The hour is taken from the bar's close. Its opening time, 9:59 in New York, would have put
    // it under hour 9.
    EXPECT_EQ(out.hourCount[10], 1);
    EXPECT_DOUBLE_EQ(out.hourMean15[10], 15);
    // An hour without firings has a blank mean, so it cannot be mistaken for an hour with an
    // average move of zero.
    EXPECT_TRUE(std::isnan(out.hourMean15[11]));
}

TEST(WindTunnelOutcomeTest, WinningOftenButLosingOnAverageIsNotBetter)
{
    std::vector<Bar> bars(400);
    for (size_t i = 0; i < bars.size(); ++i)
        bars[i] = {.time = kWindTunnelBarStart + 60 * int64_t(i), .open = 100, .high = 100, .low = 100, .close = 100};
    std::vector<uint64_t> firings;
    // Firings are six bars apart and each window is five long, so all 60 count as separate trials
    // and every entry close stays at 100. The first 36 gain 0.25 and the other 24 lose 1.
    for (int k = 0; k < 60; ++k) {
        const auto at = size_t(6 * k);
        firings.push_back(at);
        for (size_t j = at + 1; j <= at + 5; ++j)
            bars[j].close = k < 36 ? 100.25 : 99;
    }
    const WindTunnelOutcomes out = windTunnelMeasureOutcomes(bars, firings, true, 60, 0);
    EXPECT_DOUBLE_EQ(out.firings[0].hitRate, 0.6);
    // (36 x 0.25 - 24 x 1) / 60 = -0.25, although 60 percent of the trials win. The verdict must
    // follow the average move and not the hit rate.
    EXPECT_NEAR(out.firings[0].mean, -0.25, 1e-12);
    EXPECT_NE(windTunnelVerdict(out.firings[0], out.allBars[0]), Beats);
}

TEST(WindTunnelStatsTest, WilsonIntervalOfHalf)
{
    const auto [low, high] = wilsonInterval95(50, 100);
    // For 50 hits in 100 the interval is centred on 0.5 and reaches about 0.096 to each side. Zero
    // trials have no rate, so the result is NaN and not a division by zero.
    EXPECT_NEAR(low, 0.4038, 0.0001);
    EXPECT_NEAR(high, 0.5962, 0.0001);
    EXPECT_TRUE(std::isnan(wilsonInterval95(0, 0).first));
    const MoveStats one = summarizeMoves({2}, {3}, {-1});
    // A single move has no spread to estimate a range from, so the range is blank while the median
    // is still given.
    EXPECT_TRUE(std::isnan(one.ciLow));
    EXPECT_DOUBLE_EQ(one.median, 2);
    // The input need not be sorted: 1, 4, 2, 3 has 2 and 3 in the middle, which gives 2.5. The
    // lists of favourable and adverse moves may be empty.
    EXPECT_DOUBLE_EQ(summarizeMoves({1, 4, 2, 3}, {}, {}).median, 2.5);
}

TEST(WindTunnelStatsTest, VerdictAgainstAllBars)
{
    struct Case {
        const char* name;
        int32_t count;
        double allMean;
        int32_t verdict;
    };
    // The all-bar mean is held against a firing range of 0.5 to 1.5. Below it the firings beat the
    // baseline, above it they are worse, and a mean on either end is still noise. At least 30
    // firings are required, and a blank baseline also reads as too few, since there is nothing to
    // compare with.
    const std::vector<Case> cases = {
        {"below the range beats", 100, 0.1, Beats}, {"above the range is worse", 100, 2.0, Worse},
        {"inside is noise", 100, 1.0, Noise},       {"range ends count as noise", 100, 0.5, Noise},
        {"ten is too few", 10, 0.1, TooFew},        {"29 is too few", 29, 0.1, TooFew},
        {"30 is judged", 30, 0.1, Beats},           {"no all-bar mean", 100, kNaN, TooFew},
    };
    for (const Case& c : cases) {
        MoveStats firings;
        firings.count = c.count;
        firings.ciLow = 0.5;
        firings.ciHigh = 1.5;
        MoveStats all;
        all.mean = c.allMean;
        EXPECT_EQ(windTunnelVerdict(firings, all), c.verdict) << c.name;
    }
}

TEST(WindTunnelStatsTest, NearlyEqualTreatsBlanksAlike)
{
    // NaN and infinity both count as blank and match each other. Between numbers the tolerance
    // grows with size: 0.5 in a million passes, yet 0.000002 next to zero does not.
    EXPECT_TRUE(nearlyEqual(kNaN, INFINITY));
    EXPECT_FALSE(nearlyEqual(kNaN, 0));
    EXPECT_TRUE(nearlyEqual(1000000, 1000000.5));
    EXPECT_FALSE(nearlyEqual(0, 0.000002));
}

TEST(WindTunnelRepaintTest, RsiIsCleanAndAPeekingStudyIsCaught)
{
    testing_support::registerPeekNextCloseStudy();
    const std::vector<Bar> bars = seededWalkBars(25000, 13);
    WindTunnelJob job = rsiJob(bars);
    WindTunnelSeries series = windTunnelComputeSeries(job, bars, nullptr);
    std::vector<uint64_t> firings = windTunnelFindFirings(series, bars, {FiringKind::CrossesAbove, 70}, 2000);
    const auto [sampled, changed] = windTunnelRepaintCheck(job, bars, series, firings, 20, nullptr);
    // At least ten samples are required, as a result of no changes would mean little if hardly
    // anything had been sampled.
    EXPECT_GE(sampled, 10);
    EXPECT_EQ(changed, 0);

    job.specs[0].typeId = testing_support::PeekNextCloseStudy::kType;
    // The series must be computed again after the type changes, because the check compares its
    // samples with the series passed in. The firings have to come from the new series too.
    series = windTunnelComputeSeries(job, bars, nullptr);
    ASSERT_TRUE(series.message.empty());
    firings = windTunnelFindFirings(series, bars, {FiringKind::PriceClosesAbove, 0}, 2000);
    const auto [peekSampled, peekChanged] = windTunnelRepaintCheck(job, bars, series, firings, 20, nullptr);
    // This guards the next line, which would also hold if nothing had been sampled. The study's
    // value is the next bar's close, so every sampled firing has to be reported as changed.
    EXPECT_GE(peekSampled, 1);
    EXPECT_EQ(peekChanged, peekSampled);

    // No firings, or a stop flag already set, gives zero samples and zero changes. A caller must
    // look at the sample count before reading zero changes as a pass.
    EXPECT_EQ(windTunnelRepaintCheck(job, bars, series, {}, 20, nullptr), (std::pair<int32_t, int32_t>{0, 0}));
    std::atomic<bool> stop = true;
    EXPECT_EQ(windTunnelRepaintCheck(job, bars, series, firings, 20, &stop), (std::pair<int32_t, int32_t>{0, 0}));
}

} // namespace
} // namespace veltrane::studies

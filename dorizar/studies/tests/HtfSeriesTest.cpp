/*
 * Checks how chart bars are merged into wider, clock-aligned buckets, and how bucket values are
 * mapped back onto the chart's bars. The helpers make bars with predictable numbers, wrap them in
 * a context, and run the two steps in order: a plan, which finds the interval or an error, and
 * then the series built from it. Parameterised tests cover the planning errors, the detection of
 * the interval, the closing of the last bucket and the duration text. The last test covers the
 * cache that keeps plans and series between requests.
 */
#include "studies/HtfSeries.h"

#include "StudyPluginTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace veltrane::studies {
namespace {

using testing_support::kNineAm;

// Counts from nine o'clock, so at(9, 5) is kNineAm + 300.
int64_t at(int hour, int minute)
{
    return kNineAm + (hour - 9) * 3600 + minute * 60;
}

// Bar i has open i + 1, high i + 2, low i, close i + 1.5, volume 10 (buy 6, sell 4), flag i.
std::vector<Bar> barsAt(const std::vector<int64_t>& times)
{
    std::vector<Bar> bars;
    for (size_t i = 0; i < times.size(); ++i) {
        const double v = double(i);
        bars.push_back(Bar{times[i], v + 1, v + 2, v, v + 1.5, v + 1.25, 10, 6, 4, uint8_t(i)});
    }
    return bars;
}

std::vector<int64_t> evenTimes(int64_t start, int count, int64_t step)
{
    std::vector<int64_t> times;
    for (int i = 0; i < count; ++i)
        times.push_back(start + i * step);
    return times;
}

// The context points into the given vector, so the vector must outlive it and must not grow
// meanwhile. A barSeconds of 0 means the length is not given and has to be found from the bar
// times.
StudyContext contextOver(const std::vector<Bar>& bars, int32_t barSeconds, bool lastBarClosed = false)
{
    StudyContext context;
    context.bars = bars.data();
    context.count = bars.size();
    context.tickSize = 0.25;
    context.sessionHour = 22;
    context.barSeconds = barSeconds;
    context.lastBarClosed = lastBarClosed;
    return context;
}

// Runs both steps on one context, because the plan has to describe the same bars that the series
// is built from. A temporary vector may be passed in: it lives until the full call has ended.
HtfSeries build(const std::vector<Bar>& bars, int32_t multiple, int32_t barSeconds, bool lastBarClosed = false)
{
    const StudyContext context = contextOver(bars, barSeconds, lastBarClosed);
    return buildHtfSeries(context, makeHtfPlan(context, multiple, 0));
}

TEST(HtfSeriesTest, PartialLeadingBucketIsDroppedAndBarsSeeOnlyClosedBuckets)
{
    const auto bars = barsAt(evenTimes(at(9, 3), 12, 60)); // 09:03 .. 09:14
    const HtfSeries series = build(bars, 5, 60);

    ASSERT_TRUE(series.error.empty()) << series.error;
    EXPECT_TRUE(series.leadingBucketDropped);
    // The bars at 09:03 and 09:04 belong to the bucket starting at 09:00, whose first three
    // minutes are not loaded. It is dropped, they get -1, and index 0 goes to the 09:05 bucket.
    EXPECT_EQ(series.bucketOfBar, (std::vector<int64_t>{-1, -1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}));
    // A bar does not see the bucket it lies in. Even bar 6, which ends the 09:05 bucket, still has
    // -1; bar 7 is the first to see bucket 0.
    EXPECT_EQ(series.closedBucketOfBar, (std::vector<int64_t>{-1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0}));
    ASSERT_EQ(series.bars.size(), 2u);
    EXPECT_EQ(series.bars[0].time, at(9, 5));
    EXPECT_EQ(series.bars[1].time, at(9, 10));
    EXPECT_EQ(series.bucketLength, 300);
    EXPECT_EQ(series.barInterval, 60);
    EXPECT_EQ(series.tickSize, 0.25);
    EXPECT_EQ(series.sessionHour, 22);

    // The 09:05 bucket merges chart bars 2..6.
    const Bar& b = series.bars[0];
    EXPECT_EQ(b.open, 3);
    EXPECT_EQ(b.high, 8);
    EXPECT_EQ(b.low, 2);
    EXPECT_EQ(b.close, 7.5);
    EXPECT_EQ(b.altClose, 7.25);
    EXPECT_EQ(b.volume, 50);
    EXPECT_EQ(b.buyVolume, 30);
    EXPECT_EQ(b.sellVolume, 20);
    EXPECT_EQ(b.flag, 6);
}

TEST(HtfSeriesTest, BarsStartingOnABucketBoundaryDropNothing)
{
    const HtfSeries series = build(barsAt(evenTimes(at(9, 0), 10, 60)), 5, 60);

    ASSERT_TRUE(series.error.empty()) << series.error;
    EXPECT_FALSE(series.leadingBucketDropped);
    EXPECT_EQ(series.bucketOfBar, (std::vector<int64_t>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(series.bars.at(0).time, at(9, 0));
}

// Loading less history must not change the buckets that remain. Both series drop their partial
// 09:00 bucket, one with four bars and one with two, and keep 09:05, 09:10 and 09:15.
TEST(HtfSeriesTest, FewerBarsInFrontChangeNoPublishedBucket)
{
    const HtfSeries longer = build(barsAt(evenTimes(at(9, 1), 19, 60)), 5, 60);  // 09:01 .. 09:19
    const HtfSeries shorter = build(barsAt(evenTimes(at(9, 3), 17, 60)), 5, 60); // 09:03 .. 09:19

    ASSERT_EQ(longer.bars.size(), 3u);
    ASSERT_EQ(shorter.bars.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(longer.bars[i].time, shorter.bars[i].time);
        EXPECT_EQ(longer.bars[i].volume, shorter.bars[i].volume);
    }
}

TEST(HtfSeriesTest, TimesBefore1970AlignToTheClock)
{
    // -180 lies 120 s into the bucket starting at -300, so that bucket is partial.
    const HtfSeries series = build(barsAt(evenTimes(-180, 8, 60)), 5, 60);

    ASSERT_TRUE(series.error.empty()) << series.error;
    EXPECT_TRUE(series.leadingBucketDropped);
    EXPECT_EQ(series.bucketOfBar, (std::vector<int64_t>{-1, -1, -1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(series.bars.at(0).time, 0);
}

struct ErrorCase {
    const char* name;
    std::vector<int64_t> times;
    int32_t multiple;
    int32_t barSeconds;
    const char* error;
};

class HtfPlanErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// A plan that failed can still be passed to buildHtfSeries: the series repeats the error text and
// holds no bars, so a caller may check either of them.
TEST_P(HtfPlanErrorTest, PlanAndSeriesCarryTheReason)
{
    const ErrorCase& c = GetParam();
    const auto bars = barsAt(c.times);
    const StudyContext context = contextOver(bars, c.barSeconds);
    const HtfPlan plan = makeHtfPlan(context, c.multiple, 0);
    const HtfSeries series = buildHtfSeries(context, plan);

    EXPECT_EQ(plan.error, c.error);
    EXPECT_EQ(series.error, c.error);
    EXPECT_TRUE(series.bars.empty());
}

// The irregular times have six different steps, so none can serve as the interval. The last case
// has bars from 09:01 to 09:04, which all lie in the partial 09:00 bucket; dropping it leaves
// nothing to build. The first field becomes the test's name and therefore has to be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, HtfPlanErrorTest,
    ::testing::Values(
        ErrorCase{"IrregularTimes", {0, 7, 100, 130, 400, 401, 1000}, 5, 0,
                  "these bars have no fixed time interval, so there is no higher timeframe to build from them"},
        ErrorCase{"MultipleOne", evenTimes(at(9, 0), 10, 60), 1, 60,
                  "the higher timeframe has to be at least 2 chart bars wide"},
        ErrorCase{"SingleBar", {at(9, 0)}, 5, 60, "not enough bars loaded to build a higher timeframe"},
        ErrorCase{"AllInOnePartialBucket", evenTimes(at(9, 1), 4, 60), 5, 60,
                  "not enough bars loaded to build a higher timeframe"}),
    [](const auto& info) { return info.param.name; });

// An interval of 0 is the expected answer where none can be detected.
struct IntervalCase {
    const char* name;
    std::vector<int64_t> times;
    int32_t barSeconds;
    int64_t interval;
};

class BarIntervalTest : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(BarIntervalTest, GivenOrDetected)
{
    const IntervalCase& c = GetParam();
    const auto bars = barsAt(c.times);
    EXPECT_EQ(barInterval(contextOver(bars, c.barSeconds)), c.interval);
}

// The interval is in the unit of the bar times, hence 60000 for millisecond times. A step of 120
// among steps of 60 is accepted as a gap, being a multiple. Steps of 60, 60, 70, 70, 90, 90 give
// no interval, as the most common one covers two of six; nor do six steps of 60 with one of 90,
// which is no multiple. Steps of 120, 60, 120, 60 tie, and 60 wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, BarIntervalTest,
    ::testing::Values(
        IntervalCase{"GapIsAMultipleOfTheMode", {0, 60, 120, 240, 300, 360, 420, 480, 540, 600, 660}, 0, 60},
        IntervalCase{"BarSecondsWithSecondTimes", {at(9, 0), at(9, 1)}, 60, 60},
        IntervalCase{"BarSecondsWithMillisecondTimes", {at(9, 0) * 1000, at(9, 1) * 1000}, 60, 60000},
        IntervalCase{"FewerThanFourBars", {0, 60, 120}, 0, 0},
        IntervalCase{"ModeHeldByTooFewDifferences", {0, 60, 120, 190, 260, 350, 440}, 0, 0},
        IntervalCase{"TooManyDifferencesOffTheMode", {0, 60, 120, 180, 240, 300, 360, 450}, 0, 0},
        IntervalCase{"TieGoesToTheSmallerDifference", {0, 120, 180, 300, 360}, 0, 60},
        IntervalCase{"RepeatedTimesAreIgnored", {0, 0, 60, 60, 120, 180}, 0, 60}),
    [](const auto& info) { return info.param.name; });

struct ClosedCase {
    const char* name;
    int barCount; // one-minute bars from 09:00
    bool lastBarClosed;
    bool lastBucketClosed;
};

class LastBucketClosedTest : public ::testing::TestWithParam<ClosedCase> {};

// Both conditions are needed. Ten bars from 09:00 end at 09:10, a bucket boundary, but the bucket
// counts as closed only if the last bar is closed too. With nine bars, the 09:09 bar is still to
// come.
TEST_P(LastBucketClosedTest, NeedsAClosedLastBarThatEndsItsBucket)
{
    const ClosedCase& c = GetParam();
    const HtfSeries series = build(barsAt(evenTimes(at(9, 0), c.barCount, 60)), 5, 60, c.lastBarClosed);
    ASSERT_TRUE(series.error.empty()) << series.error;
    EXPECT_EQ(series.lastBucketClosed, c.lastBucketClosed);
}

INSTANTIATE_TEST_SUITE_P(Cases, LastBucketClosedTest,
                         ::testing::Values(ClosedCase{"ClosedBarEndsBucket", 10, true, true},
                                           ClosedCase{"ClosedBarMidBucket", 9, true, false},
                                           ClosedCase{"FormingBarEndsBucket", 10, false, false}),
                         [](const auto& info) { return info.param.name; });

struct DurationCase {
    const char* name;
    int32_t barSeconds;
    int32_t multiple;
    const char* text;
};

class HtfDurationTextTest : public ::testing::TestWithParam<DurationCase> {};

// Just the two fields are set, as the text depends on their product: 60 x 1440 seconds make one
// day, while 10 x 7 = 70 is no whole number of minutes and stays in seconds. Without a bar length,
// the multiple alone is shown.
TEST_P(HtfDurationTextTest, LargestWholeUnit)
{
    const DurationCase& c = GetParam();
    HtfSeries series;
    series.barSeconds = c.barSeconds;
    series.multiple = c.multiple;
    EXPECT_EQ(htfDurationText(series), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, HtfDurationTextTest,
                         ::testing::Values(DurationCase{"Hour", 60, 60, "1h"}, DurationCase{"Day", 60, 1440, "1D"},
                                           DurationCase{"Minutes", 60, 5, "5m"}, DurationCase{"Seconds", 10, 7, "70s"},
                                           DurationCase{"NoBarLength", 0, 5, "x5"}),
                         [](const auto& info) { return info.param.name; });

TEST(HtfSeriesTest, MappedValuesComeFromTheNewestClosedBucket)
{
    const HtfSeries series = build(barsAt(evenTimes(at(9, 0), 12, 60)), 5, 60); // buckets 09:00, 09:05, 09:10

    // One bucket value only: the bars whose closed bucket is the second see nothing.
    const std::vector<double> mapped = mapHtfValues(series, {100});

    ASSERT_EQ(mapped.size(), 12u);
    for (size_t i = 0; i < 12; ++i) {
        if (i >= 5 && i < 10) {
            EXPECT_EQ(mapped[i], 100) << i;
        } else {
            EXPECT_TRUE(std::isnan(mapped[i])) << i;
        }
    }
}

TEST(HtfSeriesTest, SelfTestSeriesUsesMultipleFiveOverTheDetectedInterval)
{
    const auto bars = barsAt(evenTimes(at(9, 0), 10, 60));
    // The bar length is passed as 0, so the 60 seconds come from the bar times, and 5 x 60 gives
    // the bucket length of 300.
    const HtfSeries series = buildHtfSeriesFromContext(contextOver(bars, 0));

    EXPECT_EQ(series.multiple, 5);
    EXPECT_EQ(series.bucketLength, 300);
    EXPECT_EQ(series.bars.size(), 2u);
}

TEST(HtfCacheTest, DetectsTheIntervalOnceAndBuildsEachMultipleOnce)
{
    const auto minuteBars = barsAt(evenTimes(at(9, 0), 20, 60));
    const auto twoMinuteBars = barsAt(evenTimes(at(9, 0), 20, 120));
    HtfCache cache;

    // Held by reference on purpose: the address comparison below shows that the second request
    // returns the stored series and does not build a new one.
    const HtfSeries& first = cache.series(5, contextOver(minuteBars, 0));
    // Later requests keep the interval found first, whatever context they bring.
    EXPECT_EQ(cache.plan(2, contextOver(twoMinuteBars, 0)).interval, 60);
    EXPECT_EQ(&cache.series(5, contextOver(twoMinuteBars, 0)), &first);
    EXPECT_EQ(first.bucketLength, 300);
}

} // namespace
} // namespace veltrane::studies

// The Redav Uravizara numeric kernels against values worked out by hand for small inputs.
#include "studies/TrendArchitectKernels.h"

#include "TrendBarSeries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace veltrane {
namespace {

using studies::Bar;

Bar kernelRangeBar(int64_t time, double high, double low, double close)
{
    // The open is set to the close, and the volume keeps its default. Range, interval and ATR
    // tests choose just the time, high, low and close they need.
    Bar bar;
    bar.time = time;
    bar.open = close;
    bar.high = high;
    bar.low = low;
    bar.close = close;
    return bar;
}

// True ranges 2, 3 (gap up from 9) and 1.5 (gap down from 11.5).
std::vector<Bar> threeKernelBars()
{
    return {kernelRangeBar(0, 10, 8, 9), kernelRangeBar(60, 12, 11, 11.5), kernelRangeBar(120, 11, 10, 10.5)};
}

TEST(TrendKernelsTest, TrueRangeTakesTheGapToThePreviousClose)
{
    // Bar 1: the range is 1, but its high of 12 lies 3 above the previous close of 9. Bar 2: the
    // range is again 1, but its low of 10 lies 1.5 below the previous close of 11.5. The largest
    // of the distances wins.
    const std::vector<Bar> bars = threeKernelBars();
    EXPECT_DOUBLE_EQ(studies::trueRange(bars.data(), 0), 2.0) << "the first bar has no previous close";
    EXPECT_DOUBLE_EQ(studies::trueRange(bars.data(), 1), 3.0);
    EXPECT_DOUBLE_EQ(studies::trueRange(bars.data(), 2), 1.5);
}

TEST(TrendKernelsTest, MeanTrueRangeStopsAtTheFirstBar)
{
    const std::vector<Bar> bars = threeKernelBars();
    // k is the index of the newest bar and n the number of bars looked back over. For k = 2 and n
    // = 2 the result is (3 + 1.5) / 2 = 2.25. With n = 5 there are three bars to use, and the
    // divisor is 3 and not 5. A window of zero or less gives 0 without dividing.
    const struct {
        const char* name;
        size_t k;
        int64_t n;
        double expected;
    } cases[] = {
        {"two bars", 2, 2, 2.25},
        {"window past the start", 2, 5, 6.5 / 3},
        {"one bar", 1, 1, 3.0},
        {"empty window", 2, 0, 0.0},
        {"negative window", 2, -3, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(studies::meanTrueRange(bars.data(), c.k, c.n), c.expected) << c.name;
}

TEST(TrendKernelsTest, TrendAtrIsThePlainMeanThenWildersAverage)
{
    const std::vector<Bar> bars = threeKernelBars();
    // The average is carried from call to call in this variable, so the bars have to be fed in
    // order from index 0. The early results are plain means: 2, then (2 + 3) / 2, then (2 + 3 +
    // 1.5) / 3.
    double running = 0;
    EXPECT_DOUBLE_EQ(studies::trendAtr14(bars.data(), 0, running), 2.0);
    EXPECT_DOUBLE_EQ(studies::trendAtr14(bars.data(), 1, running), 2.5);
    EXPECT_DOUBLE_EQ(studies::trendAtr14(bars.data(), 2, running), 6.5 / 3);

    // Fourteen bars of range 1, then one of range 15: (13 x 1 + 15) / 14 = 2.
    std::vector<Bar> wilder;
    for (int i = 0; i < 14; ++i)
        wilder.push_back(kernelRangeBar(i, 100.5, 99.5, 100));
    wilder.push_back(kernelRangeBar(14, 107.5, 92.5, 100));
    // A new series needs a new start, or the average of the three bars above would leak into this
    // one.
    running = 0;
    for (size_t k = 0; k < 14; ++k)
        EXPECT_DOUBLE_EQ(studies::trendAtr14(wilder.data(), k, running), 1.0) << "bar " << k;
    // A plain mean over all fifteen bars would be 28 / 15, so the change from averaging everything
    // so far to a weight of 1/14 for the new bar is visible here.
    EXPECT_DOUBLE_EQ(studies::trendAtr14(wilder.data(), 14, running), 2.0);
}

TEST(TrendKernelsTest, TrendAtrOfFlatBarsIsFlooredButKeepsTheTrueFigure)
{
    std::vector<Bar> flat(20, kernelRangeBar(0, 100, 100, 100));
    double running = 0;
    for (size_t k = 0; k < flat.size(); ++k)
        EXPECT_DOUBLE_EQ(studies::trendAtr14(flat.data(), k, running), 0.0001) << "bar " << k;
    // The floor of 0.0001 applies to the returned value and not to the carried average. Feeding
    // the floor back would distort later bars once prices move again.
    EXPECT_DOUBLE_EQ(running, 0.0);
}

TEST(TrendKernelsTest, MedianBarIntervalIgnoresRepeatedTimes)
{
    // Repeated times give steps of zero, which are left out before the middle is taken: {0, 0, 60,
    // 60, 120} leaves 60 and 60. One step on its own is not enough, so two bars give 0. The steps
    // 10, 20, 30, 40 have two middle values, and the upper one, 30, is used. The result keeps the
    // unit of the times.
    const struct {
        const char* name;
        std::vector<int64_t> times;
        int64_t expected;
    } cases[] = {
        {"even steps", {0, 60, 120, 180}, 60},
        {"two bars", {0, 60}, 0},
        {"duplicates", {0, 0, 60, 60, 120}, 60},
        {"odd count", {0, 10, 40, 100}, 30},
        {"even count takes the upper middle", {0, 10, 30, 60, 100}, 30},
        {"no positive step", {5, 5, 5}, 0},
        {"milliseconds", {0, 60000, 120000}, 60000},
    };
    for (const auto& c : cases) {
        std::vector<Bar> bars;
        for (const int64_t t : c.times)
            bars.push_back(kernelRangeBar(t, 1, 1, 1));
        EXPECT_EQ(studies::medianBarInterval(bars.data(), bars.size()), c.expected) << c.name;
    }
}

TEST(TrendKernelsTest, GaussianAverageWeighsAroundItsOffset)
{
    const double one[] = {42.0};
    // With one value its weight cancels out, whatever the offset, and with a count of zero the
    // result is 0 instead of 0 / 0.
    EXPECT_DOUBLE_EQ(studies::gaussianAverage(one, 1, 0.85, 6), 42.0);
    EXPECT_DOUBLE_EQ(studies::gaussianAverage(one, 0, 0.85, 6), 0.0);

    const double three[] = {3, 2, 1}; // newest first
    // Centre at the middle value: the weights are symmetric, so the mean is 2.
    EXPECT_DOUBLE_EQ(studies::gaussianAverage(three, 3, 0.5, 1), 2.0);
    // Centre at the newest: weights 1, e^(-1/18), e^(-2/9).
    const double near = std::exp(-1.0 / 18);
    const double far = std::exp(-2.0 / 9);
    EXPECT_NEAR(studies::gaussianAverage(three, 3, 1.0, 1), (3 + 2 * near + far) / (1 + near + far), 1e-12);

    const std::vector<double> rising = testing_support::trendLine(20, 20, -1); // 20 newest .. 1 oldest
    // 10.5 is the plain mean of 1 to 20, so anything above it shows a tilt towards the newest
    // values.
    EXPECT_GT(studies::gaussianAverage(rising.data(), 20, 0.85, 6), 10.5) << "the newest values weigh most";
}

TEST(TrendKernelsTest, QuarticFitReadsTheNewestPoint)
{
    double fitted = -1;
    const double line[] = {5, 4, 3, 2, 1};
    ASSERT_TRUE(studies::quarticFitLast(line, 5, fitted));
    EXPECT_NEAR(fitted, 5.0, 1e-9) << "a straight line is fitted exactly";

    // y = 2 + x^4 on six points from x = 0 (oldest) to 1 (newest).
    std::vector<double> quartic(6);
    // The arrays run newest first, so x = 1 has to land at index 0. The newest value is then 2 + 1
    // = 3, which a fourth-degree fit reproduces exactly.
    for (size_t i = 0; i < 6; ++i)
        quartic[5 - i] = 2 + std::pow(double(i) / 5, 4);
    ASSERT_TRUE(studies::quarticFitLast(quartic.data(), 6, fitted));
    EXPECT_NEAR(fitted, 3.0, 1e-9);

    // Six points leave one residual direction, the fifth difference (-1, 5, -10, 10, -5, 1):
    // a lone newest 1 is fitted as 1 - 1/252, a lone oldest 1 as 1/252.
    const double newestSpike[] = {1, 0, 0, 0, 0, 0};
    ASSERT_TRUE(studies::quarticFitLast(newestSpike, 6, fitted));
    EXPECT_NEAR(fitted, 251.0 / 252, 1e-9);
    const double oldestSpike[] = {0, 0, 0, 0, 0, 1};
    ASSERT_TRUE(studies::quarticFitLast(oldestSpike, 6, fitted));
    EXPECT_NEAR(fitted, 1.0 / 252, 1e-9);

    // Reset to a value that no fit above produced, so that an untouched output can be told from a
    // written one.
    fitted = -1;
    EXPECT_FALSE(studies::quarticFitLast(line, 4, fitted)) << "four points are too few";
    EXPECT_DOUBLE_EQ(fitted, -1) << "a failed fit leaves the value alone";
}

TEST(TrendKernelsTest, HurstExponentOfSmallSeries)
{
    // The expected figure is ln(range / s) / ln(n), with the range of the running sum of
    // deviations and s dividing by n. For 1, 2, 3, 4 the sums are -1.5, -2, -1.5, 0. A constant
    // series has s = 0 and three values are too few; both yield the neutral 0.5 instead of a
    // logarithm of nothing.
    const struct {
        const char* name;
        std::vector<double> values;
        double expected;
    } cases[] = {
        {"constant", {7, 7, 7, 7, 7, 7}, 0.5},
        {"three values", {1, 5, 2}, 0.5},
        // Deviations -1.5 -0.5 0.5 1.5: range 2 of the running sum, s = sqrt(1.25).
        {"straight line", {1, 2, 3, 4}, std::log(2 / std::sqrt(1.25)) / std::log(4.0)},
        // Running sums 1 0 1 0, s = 1: ln(1) / ln(4) = 0.
        {"alternating", {1, -1, 1, -1}, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(studies::hurstExponent(c.values.data(), c.values.size()), c.expected, 1e-12) << c.name;
}

TEST(TrendKernelsTest, RailFlipsOnABreakoutAndTrailsWithoutFalling)
{
    // The state passes from step to step, so the rows below form one sequence and their order
    // matters.
    studies::RailState rail;
    const struct {
        double price;
        // The sign tells the side of the rail: 1 is the upper band, above the price, and -1 the
        // lower band, below it. A breakout upwards therefore turns the direction to -1.
        int32_t direction;
        double value;
    } steps[] = {
        {100, 1, 105},  // first step rides the upper band 100 + 10 x 0.5
        {120, -1, 115}, // breaks above 105: rides the lower band 120 - 5
        {118, -1, 115}, // a lower basic band (113) does not pull the rail down
        {125, -1, 120}, // rising lifts it
        {112, 1, 117},  // below the lower band: back on the upper band 112 + 5
    };
    for (const auto& step : steps) {
        const studies::RailStep got = studies::railStep(rail, step.price, 10, 0.5);
        EXPECT_EQ(got.direction, step.direction) << "price " << step.price;
        EXPECT_DOUBLE_EQ(got.rail, step.value) << "price " << step.price;
    }

    studies::RailState still;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(studies::railStep(still, 100, 10, 0.5).direction, 1) << "equal prices never flip";
}

TEST(TrendKernelsTest, RecencyWeightedMeanFavoursTheNewestGrades)
{
    // Grades run oldest first and weigh by the square of their position: {1, 2, 3} gives (1 x 1 +
    // 2 x 4 + 3 x 9) / 14 = 36 / 14, and {0, 3} gives 12 / 5, the same as 3 / 1.25.
    const struct {
        const char* name;
        std::vector<int32_t> grades;
        double expected;
    } cases[] = {
        {"none", {}, 0.0},
        {"one", {2}, 2.0},
        {"old zero, new three", {0, 3}, 3 / 1.25},
        {"three grades", {1, 2, 3}, 36.0 / 14},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(studies::recencyWeightedMean(c.grades.data(), c.grades.size()), c.expected) << c.name;
}

TEST(TrendKernelsTest, LengthsAreWholeFivesOfAtLeastFive)
{
    // The length is divided by five, rounded and multiplied back: 27.32 / 5 = 5.46 gives 25, and
    // 12.5 / 5 = 2.5 rounds up to 15. 2.0 would round to zero and is lifted to 5.
    const struct {
        double length;
        int32_t expected;
    } cases[] = {{54.64, 55}, {13.66, 15}, {27.32, 25}, {12.5, 15}, {12.0, 10}, {2.0, 5}, {0.0, 5}, {200.0, 200}};
    for (const auto& c : cases)
        EXPECT_EQ(studies::lengthInFives(c.length), c.expected) << c.length;
}

} // namespace
} // namespace veltrane

/*
 * Checks how ChartBarTimes maps times to bars and x positions and back, over a fixed ten-bar
 * series and a viewport of 10 px slots. TenBars supplies the bars and barTimesViewport the
 * geometry; each test hands ChartBarTimes a pointer to the result and compares its answers with
 * numbers worked out from those two helpers. A change to the spacing or the left edge therefore
 * moves the expected x values. Every test also passes a null result, which has to behave like a
 * series without bars.
 */
#include "charts/ChartBarTimes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

// A whole number of seconds, so the division by 1000 for a series in seconds loses nothing.
constexpr int64_t kBarTimesStartMs = 1'700'000'040'000;
constexpr int64_t kBarTimesStepMs = 60'000;

// Ten one-minute bars from kBarTimesStartMs, stored in ms or, as some sources store them, in s.
struct TenBars {
    explicit TenBars(bool inSeconds = false)
    {
        // An eleventh bar past the count, so a read past the loaded bars shows.
        for (int64_t i = 0; i < 11; ++i) {
            ChartV2Bar bar{};
            const int64_t ms = kBarTimesStartMs + i * kBarTimesStepMs;
            bar.time = inSeconds ? ms / 1000 : ms;
            bars.push_back(bar);
        }
        // Taken only after the loop, since push_back may move the storage. The result points into
        // this object's own vector, so a copied TenBars would still point at the bars of the one
        // it was copied from.
        result.bars = bars.data();
        result.bar_count = 10;
    }
    // Gives milliseconds whichever unit the series is stored in. The index may be fractional or
    // negative: 4.5 is 270,000 ms after the start and -3 is 180,000 ms before it.
    static int64_t timeOf(double index) { return kBarTimesStartMs + int64_t(index * double(kBarTimesStepMs)); }
    std::vector<ChartV2Bar> bars;
    ChartV2Result result{};
};

// Bars 2..6 in view, 10 px each, the plot's left edge at 8: bar i's centre is at
// (i - 2 + 0.5) * 10 + 8.
ChartViewport barTimesViewport(double first = 2)
{
    ChartViewState view;
    // The cast drops the fraction, which the next line keeps: 1.5 gives bar 1 and 0.5, so bar 1's
    // centre lands on the left edge at 8. A negative first would not survive the cast.
    view.firstBar = uint64_t(first);
    view.fraction = first - double(view.firstBar);
    view.barCount = 5;
    view.barSpacing = 10;
    return makeViewport(view, ChartPlotGeometry{8, 40, 500, 300, 0, false}, 0, 1);
}

TEST(ChartBarTimesTest, TimesAndTheirFirstBarAtOrAfterReadMillisecondsOrSeconds)
{
    for (const bool inSeconds : {false, true}) {
        const TenBars series(inSeconds);
        const ChartBarTimes times(&series.result);
        EXPECT_EQ(times.count(), 10);
        EXPECT_EQ(times.timeAt(4), TenBars::timeOf(4)) << inSeconds;
        EXPECT_EQ(times.timeAt(-1), 0) << "outside the bars";
        EXPECT_EQ(times.timeAt(10), 0) << "outside the bars";
        // The time after every bar also lies past the eleventh bar, so a search that ran over the
        // count would give 11 instead of 10.
        struct Case {
            const char* name;
            int64_t timeMs;
            int64_t index;
        } cases[] = {
            {"before every bar", TenBars::timeOf(-3), 0},
            {"a bar's own time", TenBars::timeOf(4), 4},
            {"between two bars", TenBars::timeOf(4.5), 5},
            {"after every bar", TenBars::timeOf(12), 10},
        };
        for (const Case& c : cases)
            EXPECT_EQ(times.lowerBound(c.timeMs), c.index) << c.name << " seconds " << inSeconds;
    }
    const ChartBarTimes none(nullptr);
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(none.lowerBound(kBarTimesStartMs), 0);
    EXPECT_EQ(none.timeAt(0), 0);
}

TEST(ChartBarTimesTest, ATimeGoesToTheNearestVisibleBarAndTheEarlierOnATie)
{
    const TenBars series;
    const ChartBarTimes times(&series.result);
    // Bar 3's centre is (3 - 2 + 0.5) * 10 + 8 = 23 and bar 4's is 33, so x tells which bar was
    // picked. The x of a case outside the view is not compared.
    struct Case {
        const char* name;
        double first;
        double at;
        bool inside;
        float x;
    } cases[] = {
        {"a bar's own time", 2, 3, true, 23},
        {"nearer the earlier bar", 2, 3.4, true, 23},
        {"a tie goes to the earlier bar", 2, 3.5, true, 23},
        {"nearer the later bar", 2, 3.6, true, 33},
        {"the last visible bar", 2, 6, true, 53},
        {"before the visible bars", 2, 1, false, 0},
        {"after the visible bars", 2, 7, false, 0},
        {"a bar cut by the left edge counts", 1.5, 1, true, 8},
    };
    for (const Case& c : cases) {
        float x = 0;
        EXPECT_EQ(times.timeToX(TenBars::timeOf(c.at), barTimesViewport(c.first), 5, x), c.inside) << c.name;
        if (c.inside)
            EXPECT_FLOAT_EQ(x, c.x) << c.name;
    }
    float x = 0;
    EXPECT_FALSE(ChartBarTimes(nullptr).timeToX(kBarTimesStartMs, barTimesViewport(), 5, x));
}

TEST(ChartBarTimesTest, OutsideTheVisibleBarsXIsExtrapolatedAlongThem)
{
    const TenBars series;
    const ChartBarTimes times(&series.result);
    const ChartViewport vp = barTimesViewport();
    // The line runs through the centres of the first and last visible bars, 13 and 53, which is 40
    // px over four bars. Two bars before gives 13 - 20 = -7 and three bars after gives 53 + 30 =
    // 83. With one visible bar there is no slope to follow.
    struct Case {
        const char* name;
        int64_t timeMs;
        int64_t visibleCount;
        bool inside;
        float x;
    } cases[] = {
        {"inside", TenBars::timeOf(3), 5, true, 23},
        {"two bars before", TenBars::timeOf(0), 5, false, -7},
        {"three bars after", TenBars::timeOf(9), 5, false, 83},
        {"no time", 0, 5, false,
         float(13 - 40 * double(TenBars::timeOf(2)) / double(TenBars::timeOf(6) - TenBars::timeOf(2)))},
        {"one visible bar stays on it", TenBars::timeOf(0), 1, false, 13},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a call that leaves the flag unset
        // fails.
        bool inside = !c.inside;
        const float x = times.timeToXClamped(c.timeMs, vp, 5, 2, c.visibleCount, 8, inside);
        EXPECT_EQ(inside, c.inside) << c.name;
        // The tolerance grows with x because time 0 lands near -283 million px, where neighbouring
        // floats are 32 apart.
        EXPECT_NEAR(x, c.x, std::abs(c.x) * 1e-5 + 1e-3) << c.name;
    }
    bool inside = true;
    EXPECT_FLOAT_EQ(ChartBarTimes(nullptr).timeToXClamped(kBarTimesStartMs, vp, 5, 2, 5, 8, inside), 8);
    EXPECT_FALSE(inside);
}

TEST(ChartBarTimesTest, TheTimeUnderXIsThatOfAVisibleLoadedBar)
{
    const TenBars series;
    const ChartBarTimes times(&series.result);
    // An x of 200 falls in slot 21, far past the view, so it is held to the last bar. With 8 as
    // the first visible bar the range would reach bar 12, but only ten are loaded and bar 9
    // answers.
    struct Case {
        const char* name;
        float x;
        double first;
        uint64_t firstVisible;
        int64_t visibleCount;
        int64_t timeMs;
    } cases[] = {
        {"the bar under x", 23, 2, 2, 5, TenBars::timeOf(3)},
        {"past the visible bars: the last of them", 200, 2, 2, 5, TenBars::timeOf(6)},
        {"past the loaded bars: the newest", 200, 8, 8, 5, TenBars::timeOf(9)},
        {"nothing visible", 23, 2, 2, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(times.timeAtX(c.x, barTimesViewport(c.first), c.firstVisible, c.visibleCount), c.timeMs) << c.name;
    EXPECT_EQ(ChartBarTimes(nullptr).timeAtX(23, barTimesViewport(), 2, 5), 0);
}

TEST(ChartBarTimesTest, ATimeSitsInsideItsVisibleBarInProportionToTheBarsLength)
{
    const TenBars series;
    const ChartBarTimes times(&series.result);
    const float none = std::numeric_limits<float>::quiet_NaN();
    // A bar's length is the time to the next one, and the last bar has no next. In the 9.25 case
    // bar 9 starts at 78 and a quarter of a minute adds 2.5 px, giving 80.5.
    struct Case {
        const char* name;
        int64_t timeMs;
        uint64_t firstVisible;
        int64_t visibleCount;
        float x;
    } cases[] = {
        {"a bar's open: its slot's left edge", TenBars::timeOf(3), 2, 5, 18},
        {"half way through: its centre", TenBars::timeOf(3.5), 2, 5, 23},
        {"the last bar counts one minute", TenBars::timeOf(9.25), 8, 5, 80.5f},
        {"a minute past the last bar stays on its right edge", TenBars::timeOf(11), 8, 5, 88},
        {"before the first bar", TenBars::timeOf(-1), 0, 5, none},
        {"a bar before the view", TenBars::timeOf(1.5), 2, 5, none},
        {"a bar past the view", TenBars::timeOf(7), 2, 5, none},
        {"nothing visible", TenBars::timeOf(3), 2, 0, none},
    };
    for (const Case& c : cases) {
        const float x = times.xInBar(c.timeMs, barTimesViewport(), c.firstVisible, c.visibleCount);
        // NaN is unequal even to itself, so the cases without a place need their own check.
        if (std::isnan(c.x))
            EXPECT_TRUE(std::isnan(x)) << c.name << " " << x;
        else
            EXPECT_FLOAT_EQ(x, c.x) << c.name;
    }
    EXPECT_TRUE(std::isnan(ChartBarTimes(nullptr).xInBar(kBarTimesStartMs, barTimesViewport(), 2, 5)));
    // The callable keeps the view and the visible range, so only the time is left to pass; it has
    // to agree with xInBar.
    const auto placed = times.xInBarOver(barTimesViewport(), 2, 5);
    EXPECT_FLOAT_EQ(placed(TenBars::timeOf(3.5)), 23);
}

} // namespace
} // namespace veltrane

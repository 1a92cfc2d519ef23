/*
 * Drives the chart's horizontal scale through scrolling, kinetic motion, spacing animation,
 * resizing and range selection, and then checks the time axis labels. Position is a bar index with
 * a fraction, which the view splits into firstBar and fraction. Most tests begin with 100 bars of
 * 8 px, exactly filling the 800 px plot, so expected values can be worked out by hand. Animations
 * move only when the test passes in elapsed seconds, which makes the results independent of a real
 * clock.
 */
#include "charts/ChartTimeScale.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ctime>
#include <limits>

namespace veltrane {
namespace {

constexpr int64_t kTimeScaleBars = 1000;
constexpr float kTimeScalePlotWidth = 800;
constexpr double kTimeScaleInf = std::numeric_limits<double>::infinity();
constexpr double kTimeScaleNaN = std::numeric_limits<double>::quiet_NaN();
// 100 bars in view may run 24 empty slots past the newest.
constexpr double kTimeScaleLastPosition = double(kTimeScaleBars - 100 + 24);

// 100 bars of 8 px from `first`.
ChartTimeScale timeScaleAt(uint64_t first)
{
    ChartTimeScale scale;
    scale.show(first, 100, 8);
    return scale;
}

// The bar under x on the plot.
double timeScaleBarUnder(const ChartTimeScale& scale, float offset)
{
    // Pixels divided by the bar width give bars: from position 500 at 8 px a bar, offset 400 is
    // bar 550.
    return scale.position() + offset / scale.barWidth(kTimeScalePlotWidth);
}

TEST(ChartTimeScaleTest, ThePositionStaysWithinTheScrollWhateverItIsAskedFor)
{
    struct Case {
        const char* name;
        double position;
        uint64_t first;
        double fraction;
    } cases[] = {
        {"inside", 123.75, 123, 0.75},
        {"before the first bar", -5, 0, 0},
        {"NaN", kTimeScaleNaN, 0, 0},
        {"far past the newest", 1e12, uint64_t(kTimeScaleLastPosition), 0},
        {"infinite", kTimeScaleInf, uint64_t(kTimeScaleLastPosition), 0},
    };
    // Starting from 500, which no case expects, means a scrollTo that did nothing would fail. The
    // right-hand limit is 1000 - 100 + 24 = 924, and infinity ends there too, while NaN falls back
    // to 0.
    for (const Case& c : cases) {
        ChartTimeScale scale = timeScaleAt(500);
        scale.scrollTo(c.position, kTimeScaleBars);
        EXPECT_EQ(scale.view().firstBar, c.first) << c.name;
        EXPECT_DOUBLE_EQ(scale.view().fraction, c.fraction) << c.name;
    }
}

TEST(ChartTimeScaleTest, AKineticScrollNeedsAFiniteSpeedOfAtLeastAThirdOfABarASecond)
{
    struct Case {
        const char* name;
        double speed;
        bool runs;
    } cases[] = {
        {"fast right", 10, true}, {"fast left", -10, true}, {"too slow", 0.2, false},
        {"too slow left", -0.2, false}, {"NaN", kTimeScaleNaN, false}, {"infinite", kTimeScaleInf, false},
    };
    // A refused start must leave the velocity at exactly 0 and not the rejected number, since NaN
    // or infinity would spoil the position on the next advance. The sign gives the direction, so
    // the floor applies to the magnitude.
    for (const Case& c : cases) {
        ChartTimeScale scale = timeScaleAt(500);
        scale.startKinetic(c.speed);
        EXPECT_EQ(scale.isKineticActive(), c.runs) << c.name;
        EXPECT_EQ(scale.kineticVelocity(), c.runs ? c.speed : 0.0) << c.name;
        EXPECT_EQ(scale.isMoving(), c.runs) << c.name;
    }
}

TEST(ChartTimeScaleTest, AKineticScrollMovesSlowsAndStopsAtTheEndOrOnceSlow)
{
    ChartTimeScale scale = timeScaleAt(500);
    scale.startKinetic(30);
    // The move uses the speed from before the slowdown: 30 bars a second for 0.1 s is 3 bars.
    // Speed then decays by 0.94 per sixtieth of a second, and 0.1 s holds six of those.
    scale.advanceKinetic(0.1, kTimeScaleBars);
    EXPECT_NEAR(scale.position(), 503, 1e-9);
    EXPECT_NEAR(scale.kineticVelocity(), 30 * std::pow(0.94, 6.0), 1e-9);
    EXPECT_TRUE(scale.isKineticActive());

    ChartTimeScale flung = timeScaleAt(500);
    flung.startKinetic(1000);
    // Unclamped, this would reach bar 1500. Hitting the limit at 924 also ends the motion.
    flung.advanceKinetic(1.0, kTimeScaleBars);
    EXPECT_FALSE(flung.isKineticActive()) << "the end of the scroll stops it";
    EXPECT_DOUBLE_EQ(flung.kineticVelocity(), 0);
    EXPECT_DOUBLE_EQ(flung.position(), kTimeScaleLastPosition);

    ChartTimeScale slow = timeScaleAt(500);
    slow.startKinetic(0.4);
    // 0.4 is just above the starting floor of a third. The step still moves the full 0.4 bars, and
    // after sixty decays the speed is about 0.01, so the scroll stops.
    slow.advanceKinetic(1.0, kTimeScaleBars);
    EXPECT_NEAR(slow.position(), 500.4, 1e-9);
    EXPECT_FALSE(slow.isKineticActive()) << "slowed under the floor";

    ChartTimeScale empty = timeScaleAt(500);
    empty.startKinetic(30);
    // With no bars there is no scroll range; the motion ends and the position is left alone rather
    // than clamped to 0.
    empty.advanceKinetic(0.1, 0);
    EXPECT_FALSE(empty.isKineticActive()) << "no bars to scroll";
    EXPECT_DOUBLE_EQ(empty.position(), 500);
}

TEST(ChartTimeScaleTest, ASpacingAnimationRunsOnlyTowardAPositiveWidth)
{
    // Each of these targets must be refused at the start, as easing toward it could never settle
    // on a usable bar width.
    for (const float target : {0.0f, -3.0f, float(kTimeScaleNaN), float(kTimeScaleInf)}) {
        ChartTimeScale scale = timeScaleAt(500);
        EXPECT_FALSE(scale.startSpacingAnimation(target, 408, false)) << target;
        EXPECT_FALSE(scale.isSpacingAnimating()) << target;
    }
    ChartTimeScale scale = timeScaleAt(500);
    EXPECT_TRUE(scale.startSpacingAnimation(16, 408, false));
    // The second argument is the plot width; 1 counts as no width, and the running animation is
    // dropped.
    scale.advanceSpacing(0.02, 1, kTimeScaleBars, kTimeScaleBars);
    EXPECT_FALSE(scale.isSpacingAnimating()) << "a plot with no width ends it";
}

TEST(ChartTimeScaleTest, ASpacingAnimationEasesKeepingTheAnchorOrTheNewestBarAndSnaps)
{
    constexpr float kLeft = kChartPlotLeft;
    ChartTimeScale scale = timeScaleAt(500);
    // Recorded before the animation, because keeping this bar, 550, under the same x is what the
    // later checks measure.
    const double anchorBar = timeScaleBarUnder(scale, 400);
    ASSERT_TRUE(scale.startSpacingAnimation(16, kLeft + 400, false));
    scale.advanceSpacing(0.02, kTimeScalePlotWidth, kTimeScaleBars, kTimeScaleBars);
    // The width closes the gap to its target exponentially with a time constant of 0.02 s. One
    // such step covers about 63 % of the 8 px gap, giving about 13.06 px.
    EXPECT_NEAR(scale.barWidth(kTimeScalePlotWidth), 8 + 8 * (1 - std::exp(-1.0)), 1e-4);
    EXPECT_NEAR(timeScaleBarUnder(scale, 400), anchorBar, 1e-3);
    // The cap of 100 steps turns an animation that never snaps into a failed check instead of an
    // endless loop.
    for (int i = 0; i < 100 && scale.isSpacingAnimating(); ++i)
        scale.advanceSpacing(0.02, kTimeScalePlotWidth, kTimeScaleBars, kTimeScaleBars);
    EXPECT_FALSE(scale.isSpacingAnimating()) << "snapped onto the target";
    EXPECT_FLOAT_EQ(scale.barWidth(kTimeScalePlotWidth), 16);
    // At 16 px the 400 px left of the anchor hold 25 bars, so the position has moved from 500 to
    // 525.
    EXPECT_NEAR(timeScaleBarUnder(scale, 400), anchorBar, 1e-3);

    // A view showing the newest bar keeps it the last in view, whatever the anchor.
    ChartTimeScale live = timeScaleAt(900);
    ASSERT_TRUE(live.startSpacingAnimation(16, kLeft + 400, true));
    for (int i = 0; i < 100 && live.isSpacingAnimating(); ++i)
        live.advanceSpacing(0.02, kTimeScalePlotWidth, kTimeScaleBars, kTimeScaleBars);
    EXPECT_EQ(int64_t(live.view().firstBar) + live.view().barCount, kTimeScaleBars);
    EXPECT_DOUBLE_EQ(live.view().fraction, 0);
}

TEST(ChartTimeScaleTest, TheViewFollowsBarsOpenedAndAResizeKeepsTheSpacing)
{
    // The view follows only if its right edge stood at the newest known bar: 900 + 100 = 1000, so
    // three new bars move it to 903. A known count of 0 means there was no earlier edge to compare
    // with.
    struct Follow {
        const char* name;
        uint64_t first;
        int64_t bars, known;
        uint64_t expectFirst;
    } follows[] = {
        {"at the newest follows", 900, 1003, 1000, 903},
        {"further back stays", 500, 1003, 1000, 500},
        {"before the first layout stays", 900, 1003, 0, 900},
    };
    for (const Follow& c : follows) {
        ChartTimeScale scale = timeScaleAt(c.first);
        scale.followNewBars(c.bars, c.known);
        EXPECT_EQ(scale.view().firstBar, c.expectFirst) << c.name;
    }

    // The bar count changes so that the spacing can stay: 400 px at 8 px is 50 bars. A view ending
    // at bar 1000 then starts at 950, while an older one keeps its start. A last width of -1
    // stands for no earlier layout and changes nothing. A width of 1e6 asks for 125000 bars and is
    // cut to 5000, which may exceed the bars loaded.
    struct Resize {
        const char* name;
        uint64_t first;
        double width, lastWidth;
        int64_t expectCount;
        double expectPosition;
    } resizes[] = {
        {"newest keeps its right edge", 900, 400, 800, 50, 950},
        {"older keeps its left edge", 500, 400, 800, 50, 500},
        {"same width", 900, 800, 800, 100, 900},
        {"first layout", 900, 400, -1, 100, 900},
        {"clamped to 5000 bars", 0, 1e6, 800, 5000, 0},
    };
    for (const Resize& c : resizes) {
        ChartTimeScale scale = timeScaleAt(c.first);
        scale.keepSpacingAcrossResize(c.width, c.lastWidth, kTimeScaleBars, 10, 5000);
        EXPECT_EQ(scale.view().barCount, c.expectCount) << c.name;
        EXPECT_DOUBLE_EQ(scale.position(), c.expectPosition) << c.name;
        EXPECT_FLOAT_EQ(scale.view().barSpacing, 8) << c.name;
    }

    // A scale that was never given a view starts in automatic layout, and showNewest must not end
    // that. With fewer bars than the 120 asked for, it shows all 50 from bar 0.
    ChartTimeScale automatic;
    automatic.showNewest(50, 120);
    EXPECT_EQ(automatic.view().firstBar, 0u);
    EXPECT_EQ(automatic.view().barCount, 50);
    automatic.showNewest(kTimeScaleBars, 120);
    EXPECT_EQ(automatic.view().firstBar, uint64_t(kTimeScaleBars - 120));
    EXPECT_EQ(automatic.view().barCount, 120);
    EXPECT_TRUE(automatic.isAutoLayout());
}

TEST(ChartTimeScaleTest, ARangeOfBarsIsShownWithItsMarginsAndNeverEveryBar)
{
    // The margin on each side is 35 % of the range but at least 8 bars: 100 bars gain 35 a side,
    // 10 bars gain 8. Near an end the window is shifted, not cut. For 980 to 999 it would run from
    // 972 to 1008, so it moves back to 964 and still holds 36 bars. Above one bar the count stops
    // one short of the total.
    struct Case {
        const char* name;
        int64_t i0, i1, bars;
        uint64_t first;
        int64_t count;
    } cases[] = {
        {"35 % each side", 500, 599, kTimeScaleBars, 465, 170},
        {"at least 8 bars each side", 500, 509, kTimeScaleBars, 492, 26},
        {"one bar", 500, 500, kTimeScaleBars, 492, 17},
        {"near the first bar starts at it", 3, 12, kTimeScaleBars, 0, 26},
        {"near the newest ends at it", 980, 999, kTimeScaleBars, 964, 36},
        {"wider than the bars: all but one", 0, 99, 100, 0, 99},
        {"a single bar", 0, 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        ChartTimeScale scale = timeScaleAt(0);
        scale.showBarRange(c.i0, c.i1, c.bars, kTimeScalePlotWidth);
        EXPECT_EQ(scale.view().firstBar, c.first) << c.name;
        EXPECT_EQ(scale.view().barCount, c.count) << c.name;
        EXPECT_DOUBLE_EQ(scale.view().fraction, 0) << c.name;
        // The stored spacing has to agree with the count, or the next layout would work from a
        // different width. For 170 bars the unclamped value is 800 / 170, about 4.7 px.
        EXPECT_FLOAT_EQ(scale.view().barSpacing, clampBarWidth(kTimeScalePlotWidth / float(c.count),
                                                               kTimeScalePlotWidth, c.bars))
            << c.name;
    }

    // A count of 0, or a chart with a single bar, leaves the view as it was, which is why those
    // rows expect the starting 500 and 100.
    struct Newest {
        const char* name;
        int64_t count, bars;
        uint64_t first;
        int64_t shown;
    } newest[] = {
        {"the newest 20", 20, kTimeScaleBars, uint64_t(kTimeScaleBars - 20), 20},
        {"never every bar", 5000, kTimeScaleBars, 1, kTimeScaleBars - 1},
        {"none asked for", 0, kTimeScaleBars, 500, 100},
        {"a single bar", 20, 1, 500, 100},
    };
    for (const Newest& c : newest) {
        ChartTimeScale scale = timeScaleAt(500);
        scale.showNewestBars(c.count, c.bars, kTimeScalePlotWidth);
        EXPECT_EQ(scale.view().firstBar, c.first) << c.name;
        EXPECT_EQ(scale.view().barCount, c.shown) << c.name;
    }
}

// A calendar day and clock as the display zone breaks a bar down.
std::tm timeScaleCalendar(int year, int month, int day, int hour, int minute)
{
    std::tm t{};
    // std::tm counts years from 1900 and months from 0. The tm_yday set below is not the true day
    // of the year: it allots 31 days to each month, which is enough to give different dates of a
    // year different numbers.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // Only the calendar day matters to the labels.
    t.tm_yday = (month - 1) * 31 + day;
    return t;
}

// ---- time labels ----

TEST(ChartTimeLabelTest, SevenOffsetsSpreadOverTheVisibleBars)
{
    // Label i sits at i * (visible - 1) / 6, rounded with halves going up, so the first and last
    // bars are always labelled. For 100 bars the step is 16.5, giving 17, 33, 50. With fewer than
    // seven bars, offsets repeat.
    const struct {
        int64_t visible;
        std::array<int64_t, 7> offsets;
    } cases[] = {
        {1, {0, 0, 0, 0, 0, 0, 0}},
        {3, {0, 0, 1, 1, 1, 2, 2}},
        {7, {0, 1, 2, 3, 4, 5, 6}},
        {100, {0, 17, 33, 50, 66, 83, 99}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChartTimeScale::labelOffsets(c.visible), c.offsets) << c.visible;
}

TEST(ChartTimeLabelTest, IntradayLabelsDateOnlyTheFirstOfANewDay)
{
    // The language is fixed so that the expected month names do not depend on the machine's
    // locale.
    const QString en = QStringLiteral("en");
    const struct {
        const char* name;
        std::array<std::tm, 7> times;
        bool daily;
        std::array<const char*, 7> texts;
    } cases[] = {
        {"spanning midnight",
         {timeScaleCalendar(2026, 3, 5, 22, 0), timeScaleCalendar(2026, 3, 5, 23, 0), timeScaleCalendar(2026, 3, 6, 0, 0),
          timeScaleCalendar(2026, 3, 6, 1, 0), timeScaleCalendar(2026, 3, 6, 2, 0), timeScaleCalendar(2026, 3, 7, 3, 5),
          timeScaleCalendar(2026, 3, 7, 4, 0)},
         false,
         {"22:00", "23:00", "Mar 06 00:00", "01:00", "02:00", "Mar 07 03:05", "04:00"}},
        {"the first label is always only the clock",
         {timeScaleCalendar(2026, 12, 31, 9, 30), timeScaleCalendar(2027, 1, 1, 9, 30), timeScaleCalendar(2027, 1, 1, 9, 45),
          timeScaleCalendar(2027, 1, 1, 10, 0), timeScaleCalendar(2027, 1, 1, 10, 15), timeScaleCalendar(2027, 1, 1, 10, 30),
          timeScaleCalendar(2027, 1, 1, 10, 45)},
         false,
         {"09:30", "Jan 01 09:30", "09:45", "10:00", "10:15", "10:30", "10:45"}},
        {"daily bars are month and day",
         {timeScaleCalendar(2026, 1, 2, 0, 0), timeScaleCalendar(2026, 1, 9, 0, 0), timeScaleCalendar(2026, 2, 3, 0, 0),
          timeScaleCalendar(2026, 2, 3, 0, 0), timeScaleCalendar(2026, 3, 4, 0, 0), timeScaleCalendar(2026, 11, 30, 0, 0),
          timeScaleCalendar(2026, 12, 1, 0, 0)},
         true,
         {"Jan 02", "Jan 09", "Feb 03", "Feb 03", "Mar 04", "Nov 30", "Dec 01"}},
    };
    for (const auto& c : cases) {
        const std::array<QString, 7> texts = ChartTimeScale::axisLabels(c.times, c.daily, en);
        for (std::size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(texts[i], QString::fromLatin1(c.texts[i])) << c.name << " label " << i;
    }
}

} // namespace
} // namespace veltrane

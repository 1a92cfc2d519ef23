// The Session Stats box: relative volume over the session days, average range and true
// range of the completed bars, the VIX from the engine's registry, and the box itself.
#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"
#include "engine/EngineHandle.h"
#include "ui/ArgbColor.h"
#include "ui/Fnv1a64.h"
#include "ui/Typefaces.h"

#include "PaintedTextCheck.h"

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;

// 2026-01-05 18:00 New York time (23:00 UTC), the start of a session day.
constexpr int64_t kStatsSessionStart = 1767654000;
constexpr int64_t kStatsHour = 3600;
constexpr int64_t kStatsDay = 86400;

// Plain and Heikin-Ashi fields get the same values, so a case can spoil one set and show which of
// them a figure is read from.
ChartV2Bar statsBar(int64_t timeSec, double high, double low, double close, double volume = 100)
{
    ChartV2Bar bar{};
    bar.time = timeSec;
    bar.high = bar.ha_high = high;
    bar.low = bar.ha_low = low;
    bar.close = bar.ha_close = close;
    bar.open = bar.ha_open = close;
    bar.volume = volume;
    return bar;
}

// A bar of range r centred on 100, so the prior close lies inside it.
ChartV2Bar rangeBar(int index, double range)
{
    // Neighbouring bars all close at 100, inside each other's range, so the true range is simply
    // high less low and the expected averages follow from `range` alone.
    return statsBar(kStatsSessionStart + index * 60, 100 + range / 2, 100 - range / 2, 100);
}

// Hourly bars of `volumes` from the start of session day `day`.
void appendSessionDay(std::vector<ChartV2Bar>& bars, int day, const std::vector<double>& volumes)
{
    // Session days start exactly 24 hours apart, and a short list leaves the rest of its day
    // without bars.
    for (size_t h = 0; h < volumes.size(); ++h)
        bars.push_back(statsBar(kStatsSessionStart + day * kStatsDay + int64_t(h) * kStatsHour, 101, 99, 100,
                                volumes[h]));
}

TEST(SessionStatsComputeTest, RangesLeaveOutTheFormingBarAndAverageTheCompletedOnes)
{
    struct Case {
        const char* name;
        std::vector<ChartV2Bar> bars;
        double tick;
        double avgRangeTicks;
        double volatilityPercent;
    };
    std::vector<Case> cases;
    {
        // Exactly 15 bars, ranges 1 + 0.25 k; bar 5 has its high under its low; the forming
        // bar's range of 50 counts nowhere.
        Case k{"15 bars: range over 0..13, true range over 1..13", {}, 0.25, 34.5 / 13 / 0.25, 34.5 / 13};
        // Bars 0 to 13 without bar 5 have ranges that sum to 36.75 - 2.25 = 34.5, over 13 bars.
        for (int i = 0; i < 15; ++i)
            k.bars.push_back(rangeBar(i, i == 14 ? 50 : 1 + 0.25 * i));
        // Turned over, bar 5 drops out of the average range but still has a true range of 1, the
        // distance from the prior close of 100 to 99 or 101. Bars 1 to 13 then sum to 33.5 + 1 =
        // 34.5, so both averages come to 34.5 / 13.
        k.bars[5] = statsBar(k.bars[5].time, 99, 101, 100);
        cases.push_back(k);
    }
    {
        // Ranges 40 before bar 9, 6 at bar 14, else 2: 20 bars of range from bar 9, 14 true
        // ranges from bar 15.
        Case k{"30 bars: the last 20 and the last 14 completed", {}, 0.25, 44.0 / 20 / 0.25, 2.0};
        // Each odd range sits just outside a window. Bars 9 to 28 give 19 * 2 + 6 = 44 over 20
        // bars, or 8.8 ticks; one bar more would bring in a 40. Bars 15 to 28 are all 2, and one
        // bar more would bring in the 6.
        for (int i = 0; i < 30; ++i)
            k.bars.push_back(rangeBar(i, i < 9 ? 40 : i == 14 ? 6 : i == 29 ? 50 : 2));
        cases.push_back(k);
    }
    {
        Case k{"plain values missing: the Heikin-Ashi ones", {}, 0.5, 4.0, 2.0};
        for (int i = 0; i < 15; ++i) {
            ChartV2Bar bar = rangeBar(i, 2);
            // Zero counts as missing for a plain price. The Heikin-Ashi range of 2 at a tick of
            // 0.5 then gives 4 ticks.
            bar.high = bar.low = bar.close = bar.open = 0;
            k.bars.push_back(bar);
        }
        cases.push_back(k);
    }
    {
        // Only the figure in ticks needs the tick size; volatility is a percentage of price and
        // stays at 2.
        Case k{"no tick size: no range in ticks", {}, 0.0, -1, 2.0};
        for (int i = 0; i < 15; ++i)
            k.bars.push_back(rangeBar(i, 2));
        cases.push_back(k);
    }
    {
        Case k{"last Heikin-Ashi close not above 0: no volatility", {}, 0.25, 8.0, -1};
        for (int i = 0; i < 15; ++i)
            k.bars.push_back(rangeBar(i, 2));
        // The plain close stays at 100, so this shows that volatility is taken against the
        // Heikin-Ashi close of the forming bar. The average range does not use it and stays at 2 /
        // 0.25 = 8 ticks.
        k.bars.back().ha_close = 0;
        cases.push_back(k);
    }
    {
        // One bar fewer than the cases above leaves 13 completed bars, which is too few for either
        // figure.
        Case k{"14 bars: nothing", {}, 0.25, -1, -1};
        for (int i = 0; i < 14; ++i)
            k.bars.push_back(rangeBar(i, 2));
        cases.push_back(k);
    }
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        Case k{"an unreadable high leaves its bar out", {}, 0.25, 8.0, 2.0};
        for (int i = 0; i < 15; ++i)
            k.bars.push_back(rangeBar(i, 2));
        // Both highs are spoilt, so there is no Heikin-Ashi value to fall back on. The other bars
        // all have range 2, and the averages hold only if bar 7 leaves the count as well as the
        // sum.
        k.bars[7].high = k.bars[7].ha_high = nan;
        cases.push_back(k);
    }
    for (const Case& k : cases) {
        // A figure that can't be given comes back as -1, which the comparison below treats like
        // any other number.
        const auto stats = ChartSessionStatsBox::compute(k.bars.data(), int64_t(k.bars.size()), k.tick);
        EXPECT_NEAR(stats.avgRangeTicks, k.avgRangeTicks, 1e-9) << k.name;
        EXPECT_NEAR(stats.volatilityPercent, k.volatilityPercent, 1e-9) << k.name;
    }
}

TEST(SessionStatsComputeTest, RelativeVolumeComparesTheSameElapsedTimeOfEarlierSessionDays)
{
    struct Case {
        const char* name;
        std::vector<ChartV2Bar> bars;
        double rvolPercent;
    };
    std::vector<Case> cases;
    // Today (day 3) has run two hours: 60. Day 0 gives its first three hours (30), day 1
    // ended within two hours and gives all of its 40, day 2 its first three hours (15).
    const auto threeEarlierDays = [] {
        std::vector<ChartV2Bar> bars;
        // The bar that opens exactly two hours in still counts, hence three bars of day 0 and not
        // two. The average is (30 + 40 + 15) / 3 = 28.33, and today's 60 is 211.76 percent of it.
        appendSessionDay(bars, 0, {10, 10, 10, 10, 10, 10});
        appendSessionDay(bars, 1, {20, 20});
        appendSessionDay(bars, 2, {5, 5, 5, 5});
        return bars;
    };
    {
        Case k{"same elapsed time of three earlier days", threeEarlierDays(), 60.0 / (85.0 / 3) * 100};
        appendSessionDay(k.bars, 3, {20, 20, 20});
        cases.push_back(k);
    }
    {
        // Were the 17:59 bar today's, today would have run 26 hours with 1060.
        Case k{"a bar at 17:59 belongs to the day before", threeEarlierDays(), 60.0 / (85.0 / 3) * 100};
        // This bar is 23 hours 59 minutes into day 2, past the two hours compared, so its 1000
        // must not raise that day's 15 either.
        k.bars.push_back(statsBar(kStatsSessionStart + 3 * kStatsDay - 60, 101, 99, 100, 1000));
        appendSessionDay(k.bars, 3, {20, 20, 20});
        cases.push_back(k);
    }
    {
        Case k{"one earlier day is too few", {}, -1};
        // Twelve bars and today's three make 15, as many as in the first case, so the missing
        // figure comes from the number of days and not of bars.
        appendSessionDay(k.bars, 2, std::vector<double>(12, 5));
        appendSessionDay(k.bars, 3, {20, 20, 20});
        cases.push_back(k);
    }
    {
        Case k{"no volume today", threeEarlierDays(), -1};
        // No volume gives no figure, not a relative volume of 0 percent.
        appendSessionDay(k.bars, 3, {0, 0, 0});
        cases.push_back(k);
    }
    {
        Case k{"an unreadable volume today", threeEarlierDays(), -1};
        // One unreadable volume withholds the whole figure; leaving the bar out would understate
        // today as 40.
        appendSessionDay(k.bars, 3, {20, std::numeric_limits<double>::infinity(), 20});
        cases.push_back(k);
    }
    {
        Case k{"times in ms read as seconds", threeEarlierDays(), 60.0 / (85.0 / 3) * 100};
        appendSessionDay(k.bars, 3, {20, 20, 20});
        // The same bars with times a thousand times larger must fall into the same session days
        // and give the same percentage.
        for (ChartV2Bar& bar : k.bars)
            bar.time *= 1000;
        cases.push_back(k);
    }
    for (const Case& k : cases) {
        const auto stats = ChartSessionStatsBox::compute(k.bars.data(), int64_t(k.bars.size()), 0.25);
        EXPECT_NEAR(stats.rvolPercent, k.rvolPercent, 1e-9) << k.name;
    }
}

TEST(SessionStatsComputeTest, RowsStateEachValueOrADash)
{
    struct Case {
        const char* name;
        ChartCanvasV3::SessionBarStats stats;
        double vix;
        std::array<const char*, 4> values;
    };
    // Each row rounds in its own way: 211.76 to a whole number, 18.254 to two decimals, 10.615
    // ticks to one and 2.654 percent to two. Default stats and a VIX of 0 both mean unknown and
    // show a dash.
    const std::vector<Case> cases = {
        {"every value", {60.0 / (85.0 / 3) * 100, 34.5 / 13 / 0.25, 34.5 / 13}, 18.254,
         {"212", "18.25", "10.6 ticks", "2.65%"}},
        {"nothing known", {}, 0, {"\u2014", "\u2014", "\u2014", "\u2014"}},
    };
    for (const Case& k : cases) {
        const auto rows = ChartSessionStatsBox::rows(k.stats, k.vix);
        const char* labels[] = {"RVOL", "VIX", "Avg Range", "Volatility"};
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].label, QByteArray(labels[i])) << k.name;
            EXPECT_EQ(rows[i].value, QByteArray(k.values[i])) << k.name << " row " << i;
        }
    }
}

class ChartSessionStatsTest : public ChartOwnerFixture {
protected:
    void TearDown() override
    {
        // Hands the engine an empty VIX series before the base teardown; the VIX test opens by
        // expecting no value.
        engine.ingestBars(fnv1a64(QStringLiteral("VIX")), {});
        ChartOwnerFixture::TearDown();
    }

    // A shown raster chart on the engine with 50 minute bars.
    ChartCanvasV3& statsChart()
    {
        // Stored before the chart is constructed; the placement test later reads the raster
        // surface's image.
        testing_support::TestSettings().setValue(QLatin1String(kRenderGpuModeKey), 0);
        chart = std::make_unique<ChartCanvasV3>(&engine);
        // Both clocks read fixture members, so the chart's time here moves only when those are
        // changed.
        chart->steer().clocks.setWall([this] { return clockMs; });
        chart->steer().clocks.setSteady([this] { return steadyMs; });
        owner = std::make_unique<testing_support::ChartStandInOwner>(*chart);
        chart->resize(800, 500);
        chart->show();
        settle();
        loadBars(BarSeries{});
        settleFrames(*chart);
        // A strike in view, so the gamma ladder is shown and the box makes room for it.
        GexStrike strike;
        // Read only after the bars' frames have settled, since the middle of the view depends on
        // the price scale they produce.
        strike.strike = (chart->parts().priceScale.displayLow() + chart->parts().priceScale.displayHigh()) / 2;
        strike.netGex = 40;
        strike.callGex = 100;
        strike.putGex = -60;
        chart->setGexStrikes({strike});
        settleFrames(*chart);
        return *chart;
    }

    // Stores two bars a minute apart. The earlier one closes at 17.5, so reading the wrong bar
    // would not give `lastClose`. Repeated calls use the same times, so a later call changes the
    // close of a bar already stored.
    void storeVix(double lastClose)
    {
        const int64_t t = testing_support::kChartNowMs / 1000;
        engine.ingestBars(fnv1a64(QStringLiteral("VIX")),
                          {EngineBar{t - 120, 17, 18, 16, 17.5, 0, 0, 0}, EngineBar{t - 60, 17.5, 19, 17, lastClose, 0, 0, 0}});
    }

    EngineHandle engine;
};

TEST_F(ChartSessionStatsTest, TheBoxSitsAtTheTopRightLeftOfALadderDockedThere)
{
    ChartCanvasV3& c = statsChart();
    const ChartPlotGeometry& plot = c.parts().plotGeometry;
    const QRectF box = c.sessionStatsRect;
    ASSERT_FALSE(box.isNull());
    EXPECT_FLOAT_EQ(float(box.top()), plot.top + 24);
    EXPECT_FLOAT_EQ(float(box.height()), 62.0f) << "four rows";
    ASSERT_EQ(c.parts().overlaySwitches.gammaLadderPos(), 2) << "the ladder starts at the left";
    EXPECT_FLOAT_EQ(float(box.right()), plot.left + plot.width - 6);

    // Position 0 docks the ladder at the right, 1 centres it and 2 puts it at the left. Only the
    // first moves the box. Frames must settle after each change, because the rectangle is read
    // from the chart's last state.
    c.setGammaLadderPos(0);
    settleFrames(c);
    const QRectF ladder = c.computeLayout().ladderRect;
    ASSERT_FALSE(ladder.isEmpty());
    EXPECT_FLOAT_EQ(float(c.sessionStatsRect.right()), float(ladder.left()) - 6);

    c.setGammaLadderPos(1);
    settleFrames(c);
    ASSERT_FALSE(c.computeLayout().ladderRect.isEmpty());
    EXPECT_FLOAT_EQ(float(c.sessionStatsRect.right()), plot.left + plot.width - 6) << "a centred ladder";
    c.setGammaLadderPos(0);
    settleFrames(c);

    // A deep copy, so that frames painted after the switch can't alter the picture they are
    // compared with.
    const QImage shown = c.parts().rasterSurface.image.copy();
    // Two pixels in from each side keeps rounding at the box's edges out of the comparison.
    const QRect inside = c.sessionStatsRect.toRect().adjusted(2, 2, -2, -2);
    c.setSessionStatsEnabled(false);
    settleFrames(c);
    EXPECT_TRUE(c.sessionStatsRect.isNull()) << "no box to keep clear of";
    EXPECT_NE(shown.copy(inside), c.parts().rasterSurface.image.copy(inside)) << "the box leaves the screen";
}

TEST_F(ChartSessionStatsTest, VixComesFromTheEnginesSeriesAndIsPaintedInItsRow)
{
    ChartCanvasV3& c = statsChart();
    EXPECT_EQ(ChartSessionStatsBox::vixClose(&engine), 0.0) << "no VIX series yet";
    storeVix(18.25);
    EXPECT_DOUBLE_EQ(ChartSessionStatsBox::vixClose(&engine), 18.25);
    // An infinite close is reported as 0, the same value as for no series, which the row shows as
    // a dash.
    storeVix(std::numeric_limits<double>::infinity());
    EXPECT_EQ(ChartSessionStatsBox::vixClose(&engine), 0.0) << "an unreadable close is no value";
    storeVix(18.25);

    QImage shot(c.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(QColor::fromRgba(c.parts().look.theme.bg));
    {
        QPainter painter(&shot);
        c.drawSessionStats(painter);
    }
    // Taken after the drawing call, so the positions below belong to the box just painted.
    const QRectF box = c.sessionStatsRect;
    ASSERT_FALSE(box.isNull());
    // Must match the font the box draws with, since it decides both the text width used to find x
    // and the glyphs compared.
    SkFont font;
    font.typeface = monoTypeface();
    font.size = 9.0f;
    // Two pixels inside the corner there is panel but no text, which starts 7 pixels in.
    const QColor panel = shot.pixelColor(int(box.left()) + 2, int(box.top()) + 2);
    const QColor value = QColor::fromRgba(c.parts().look.theme.fgSecondary);
    // The first baseline lies 14.5 under the top and rows are 13 apart, so VIX, the second row,
    // sits at 27.5.
    const float vixBaseline = float(box.top()) + 14.5f + 13;
    const auto valueAt = [&](const QString& text, float baseline) {
        const float x = float(box.right()) - 7 - testing_support::paintedTextWidth(font, text);
        return testing_support::matchPaintedText(shot, text, x, baseline, font, value, panel);
    };
    EXPECT_TRUE(valueAt(QStringLiteral("18.25"), vixBaseline).found()) << "right-aligned 7 px inside the box";
    EXPECT_TRUE(valueAt(QStringLiteral("\u2014"), float(box.top()) + 14.5f).found())
        << "RVOL: fifty bars of one session day have no earlier day";
    // Labels are left-aligned 7 pixels inside the box, in a muted colour that lets a little of the
    // panel through, so the match needs the panel colour too.
    const QColor label = QColor::fromRgba(withAlpha(c.parts().look.theme.fgMuted, 0xE6));
    EXPECT_TRUE(testing_support::matchPaintedText(shot, QStringLiteral("VIX"), float(box.left()) + 7, vixBaseline,
                                                  font, label, panel)
                    .found());
}


// The box is kept as the pixels it left; a new value in any row is drawn afresh.
TEST_F(ChartSessionStatsTest, ANewVixReachesABoxThatWasCopiedBefore)
{
    ChartCanvasV3& c = statsChart();
    storeVix(18.25);
    const auto painted = [&c] {
        QImage shot(c.size(), QImage::Format_RGB32);
        shot.fill(QColor::fromRgba(c.parts().look.theme.bg));
        QPainter painter(&shot);
        c.drawSessionStats(painter);
        return shot;
    };
    const QImage first = painted();
    // Painting again with nothing changed must give the same pixels, whether the box is drawn or
    // copied.
    EXPECT_EQ(painted(), first);

    SkFont font;
    font.typeface = monoTypeface();
    font.size = 9.0f;
    const QRectF box = c.sessionStatsRect;
    const float vixBaseline = float(box.top()) + 14.5f + 13;
    // Looks for a value right-aligned in the VIX row of the given picture, taking the panel colour
    // from that same picture.
    const auto showsVix = [&](const QImage& shot, const QString& text) {
        const QColor panel = shot.pixelColor(int(box.left()) + 2, int(box.top()) + 2);
        const float x = float(box.right()) - 7 - testing_support::paintedTextWidth(font, text);
        return testing_support::matchPaintedText(shot, text, x, vixBaseline, font,
                                                 QColor::fromRgba(c.parts().look.theme.fgSecondary), panel)
            .found();
    };
    EXPECT_TRUE(showsVix(first, QStringLiteral("18.25")));
    // Only the VIX changes here; the bars and their figures stay as they were, so this value alone
    // has to make the kept pixels out of date.
    storeVix(19.5);
    const QImage changed = painted();
    // The position used by `showsVix` was measured on the first box, so it holds for the second
    // only while the rectangle is the same.
    EXPECT_EQ(c.sessionStatsRect, box);
    EXPECT_TRUE(showsVix(changed, QStringLiteral("19.50")));
    // The old text must be gone as well, not left showing under the new one.
    EXPECT_FALSE(showsVix(changed, QStringLiteral("18.25")));
}

} // namespace
} // namespace veltrane

/*
 * Drives the basket's state holder by hand, with times and areas passed in, so no window or clock
 * is needed. setState hands over legs, norm, candles and tick, and stepLegs then moves the bars
 * towards the new values by the time since the step before, which is why a test must step once
 * before it can see any easing. The scale is worked out from candles and an area alone and is
 * checked as a table. The panel's picture is checked by counting how often the paint callback
 * runs.
 */
#include "dom/DomBasketStrip.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <vector>

namespace veltrane {
namespace {

Mag7Leg legAt(double value)
{
    Mag7Leg leg;
    leg.letter = QStringLiteral("A");
    leg.value = value;
    return leg;
}

Mag7Candle candleOf(std::initializer_list<std::pair<int64_t, double>> buckets)
{
    Mag7Candle candle;
    for (const auto& [key, volume] : buckets)
        candle.levels.insert(key, BuySellVolume{volume, 0});
    return candle;
}

TEST(DomBasketStrip, NormAndTickNeverZeroAndTheVersionMovesOnlyOnAChange)
{
    DomBasketStrip strip;
    // A norm and a tick of 0 are both held as 1, so dividing by them later is possible.
    EXPECT_TRUE(strip.setState({legAt(0.5)}, 0, {}, 0));
    EXPECT_EQ(strip.legNorm(), 1);
    EXPECT_EQ(strip.tick(), 1);
    EXPECT_EQ(strip.version(), 1u);
    // The replacement by 1 comes before the comparison: these tiny values differ from the zeros
    // above, yet the state counts as unchanged.
    EXPECT_FALSE(strip.setState({legAt(0.5)}, 1e-12, {}, 1e-13)) << "the same state, read as 1";
    EXPECT_EQ(strip.version(), 1u);
    EXPECT_TRUE(strip.setState({legAt(0.5)}, 2, {}, 0.25));
    EXPECT_EQ(strip.version(), 2u);
}

TEST(DomBasketStrip, BarsJumpToNewLegsThenEaseWithinOneEitherWay)
{
    DomBasketStrip strip;
    strip.setState({legAt(3), legAt(-0.5)}, 2, {}, 1);
    EXPECT_FALSE(strip.stepLegs(1000)) << "a new set of legs jumps to its values";
    ASSERT_EQ(strip.legBars().size(), 2u);
    EXPECT_FLOAT_EQ(strip.legBars()[0], 1.0f) << "3 over a norm of 2 is held at 1";
    EXPECT_FLOAT_EQ(strip.legBars()[1], -0.25f);

    // The number of legs is the same as before, so the bars ease from where they are. The second
    // one heads from -0.25 for 1.5 / 2 = 0.75.
    strip.setState({legAt(3), legAt(1.5)}, 2, {}, 1);
    EXPECT_TRUE(strip.stepLegs(1090));
    // The step of 90 ms is one time constant, which covers 1 - 1/e, about 0.632, of the distance
    // of 1 and leaves the bar near 0.382.
    const double eased = -0.25 + (0.75 + 0.25) * (1 - std::exp(-1.0));
    EXPECT_NEAR(strip.legBars()[1], eased, 1e-6);
    EXPECT_TRUE(strip.stepLegs(1490)) << "still 0.004 away";
    // Another 400 ms would leave about 0.00005 to go, so the bar is set to its target and the step
    // reports that nothing moves any more.
    EXPECT_FALSE(strip.stepLegs(1890));
    EXPECT_FLOAT_EQ(strip.legBars()[1], 0.75f) << "within the settle distance it snaps";
}

TEST(DomBasketStrip, ALongPauseEasesAsFarAsFourHundredMilliseconds)
{
    DomBasketStrip strip;
    strip.setState({legAt(0)}, 1, {}, 1);
    // The first step makes the bar take its value and sets the time from which the next one is
    // measured.
    strip.stepLegs(1000);
    strip.setState({legAt(-1)}, 1, {}, 1);
    strip.stepLegs(10000);
    // Of the 9000 ms that passed 400 are counted, which puts the bar near -0.988. Uncapped, it
    // would have arrived at -1.
    EXPECT_NEAR(strip.legBars()[0], -(1 - std::exp(-400.0 / 90.0)), 1e-6);
}

// Buckets are counted from the lowest key to the highest, gaps included. Keys 10 and 12 span 3
// buckets, and 300 / 3 = 100 is cut to 14, while keys 0 and 29 span 30 and give cells of 10. Where
// all fit, the centre is the middle of the span, 11 and 14.5.
TEST(DomBasketStrip, ScaleFitsTheBucketsOrCentresOnTheNewestBusiest)
{
    struct Case {
        const char* name;
        QList<Mag7Candle> candles;
        double height;
        float cellHeight;
        double centreKey;
    };
    const std::vector<Case> cases = {
        {"few buckets: cells at most 14", {candleOf({{10, 1}, {12, 5}})}, 300, 14, 11},
        {"buckets fill the height", {candleOf({{0, 1}, {29, 1}})}, 300, 10, 14.5},
        // 200 buckets in 300 px would be 1.5 px: cells of 4, centred on the newest busiest.
        {"too many: centred on the busiest", {candleOf({{0, 1}, {199, 1}}), candleOf({{50, 1}, {60, 9}})}, 300, 4,
         60},
    };
    for (const Case& c : cases) {
        const DomBasketScale scale = DomBasketStrip::scaleFor(c.candles, QRectF(0, 0, 100, c.height));
        ASSERT_FALSE(scale.empty()) << c.name;
        EXPECT_FLOAT_EQ(scale.cellHeight, c.cellHeight) << c.name;
        EXPECT_DOUBLE_EQ(scale.centreKey, c.centreKey) << c.name;
    }
    // Higher buckets sit higher, the centre's cell round the panel's middle.
    const DomBasketScale busiest = DomBasketStrip::scaleFor(cases[2].candles, QRectF(0, 0, 100, 300));
    // The panel's middle is 150 and a cell is 4 high, so the centre's cell starts at 148 and the
    // next bucket up at 144.
    EXPECT_FLOAT_EQ(busiest.cellTop(60), 148);
    EXPECT_FLOAT_EQ(busiest.cellTop(61), 144);
    EXPECT_TRUE(DomBasketStrip::scaleFor({Mag7Candle{}}, QRectF(0, 0, 100, 300)).empty());
    const DomBasketScale wide = DomBasketStrip::scaleFor({candleOf({{1, 1}})}, QRectF(0, 0, 500, 300));
    EXPECT_FLOAT_EQ(wide.columnWidth, DomBasketStrip::kMaxColumn);
}

TEST(DomBasketStrip, PanelIsPaintedAgainOnlyWhenTheCandlesOrTheAreaMove)
{
    DomBasketStrip strip;
    strip.setState({}, 1, {candleOf({{1, 1}})}, 1);
    int paints = 0;
    const auto paint = [&paints](QPainter& p) {
        ++paints;
        p.fillRect(QRectF(10, 20, 4, 4), Qt::red);
    };
    const QRectF area(10, 20, 40, 60);
    const QImage& first = strip.panel(area, area.toRect(), paint);
    EXPECT_EQ(first.size(), QSize(40, 60));
    // The callback fills at 10, 20 and the colour lands at 0, 0, so the painter it gets is already
    // shifted by the target's corner.
    EXPECT_EQ(first.pixelColor(0, 0), QColor(Qt::red)) << "painted in frame coordinates";
    strip.panel(area, area.toRect(), paint);
    EXPECT_EQ(paints, 1);
    strip.panel(QRectF(10, 20, 41, 60), QRect(10, 20, 41, 60), paint);
    EXPECT_EQ(paints, 2);
    // The area stays the same and one volume goes from 1 to 2, so the candles alone cause this
    // repaint.
    strip.setState({}, 1, {candleOf({{1, 2}})}, 1);
    strip.panel(QRectF(10, 20, 41, 60), QRect(10, 20, 41, 60), paint);
    EXPECT_EQ(paints, 3);
    EXPECT_EQ(strip.panelPaints(), 3u);
}

} // namespace
} // namespace veltrane

/*
 * Tests the magnet apart from the chart, with a hand-built plot, viewport and bars. A snap gets
 * the pointer's raw point and a reader for the bars, and returns either a bar's exact price and
 * time or the raw point unchanged, while the magnet remembers the marker to paint. Holding an
 * angle is a second way to a point and takes the marker away when it gives one. The on/off setting
 * is loaded from the store on first need, so the setting tests prepare the store before they
 * create a magnet.
 */
#include "charts/ChartDrawingMagnet.h"

#include "ScopedSettingsStore.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace veltrane {
namespace {

using Bar = ChartDrawingMagnet::Bar;
using Point = ChartDrawingMagnet::Point;

class ChartDrawingMagnetTest : public ::testing::Test {
protected:
    ChartDrawingMagnetTest()
    {
        plot.left = 0;
        plot.top = 0;
        plot.width = 200;
        plot.height = 200;
        ChartViewState view;
        // 5 px a bar: the neighbours are within the magnet's reach.
        view.barCount = 40;
        // Prices 90 to 110 over 200 px make 10 px for a price step of 1, so the bars' 104, 102,
        // 100 and 96 lie at y 60, 80, 100 and 140.
        viewport = makeViewport(view, plot, 90, 110);
        for (int i = 0; i < 40; ++i)
            bars.push_back({100, 104, 96, 102, 1'000 * (i + 1)});
    }

    // Passes the bar count and a reader by index, since the magnet holds no bars; changes a test
    // makes to `bars` count from the next snap on.
    Point snapAt(ChartDrawingMagnet& magnet, float x, float y) const
    {
        return magnet.snap(raw(x, y), x, y, viewport, int64_t(bars.size()),
                           [this](int64_t i) { return bars[size_t(i)]; });
    }

    // No bar has a price of -1 or a time of -7, so finding them in a result shows that the raw
    // point came back untouched.
    static Point raw(float x, float y) { return {-1, -7, QPointF(x, y), false}; }

    ChartPlotGeometry plot;
    ChartViewport viewport;
    std::vector<Bar> bars;
};

TEST_F(ChartDrawingMagnetTest, ThePointerSnapsToTheNearestBarPriceWithinTwelvePixels)
{
    const float x = viewport.barToX(4);
    const float highY = viewport.priceToY(104);
    struct Case {
        const char* name;
        float dx;
        float dy;
        bool snaps;
    };
    const std::vector<Case> cases = {
        {"on the high", 0, 0, true},
        {"a little off", 3, 2, true},
        {"just inside the reach", 0, 11.9f, true},
        {"at the reach", 0, 12, false},
    };
    ChartDrawingMagnet magnet;
    // Only bar 4's high to snap to.
    for (Bar& bar : bars)
        bar = {0, 0, 0, 0, bar.timeMs};
    // The other prices had to go: 12 px below the high the pointer would be 8 px from the close at
    // 102, and the case meant to miss would snap. The times stay, as the snap must return bar 4's
    // 5'000.
    bars[4].high = 104;
    for (const Case& c : cases) {
        const Point p = snapAt(magnet, x + c.dx, highY + c.dy);
        EXPECT_EQ(p.snapped, c.snaps) << c.name;
        EXPECT_EQ(magnet.snapped(), c.snaps) << c.name;
        if (c.snaps) {
            EXPECT_DOUBLE_EQ(p.price, 104) << c.name;
            EXPECT_EQ(p.timeMs, 5'000) << c.name;
            EXPECT_EQ(magnet.point(), QPointF(x, highY)) << c.name;
        } else {
            // The case before this miss snapped with the same magnet, so the marker must also have
            // been cleared.
            EXPECT_DOUBLE_EQ(p.price, -1) << c.name << ": the raw point";
            EXPECT_EQ(magnet.point(), QPointF(-1, -1)) << c.name;
        }
    }
}

TEST_F(ChartDrawingMagnetTest, TheNearestOfTheBarAndItsNeighboursWinsAndPricesOfZeroAreSkipped)
{
    ChartDrawingMagnet magnet;
    bars[5] = {100, 108, 92, 0, 6'000};
    const float x = viewport.barToX(4);
    // The pointer is in bar 4's column, 1 px below the price 92. Bar 5's low is 5 px across and 1
    // px up, about 5.1 px away, while bar 4's own low at 96 is 41 px up.
    const Point toNeighbour = snapAt(magnet, x, viewport.priceToY(92) + 1);
    ASSERT_TRUE(toNeighbour.snapped);
    EXPECT_DOUBLE_EQ(toNeighbour.price, 92) << "the next bar's low";
    EXPECT_EQ(toNeighbour.timeMs, 6'000);
    EXPECT_EQ(magnet.point(), QPointF(viewport.barToX(5), viewport.priceToY(92)));

    // A range around 0, so a price of 0 would lie under the pointer.
    ChartViewState view;
    view.barCount = 40;
    const ChartViewport aroundZero = makeViewport(view, plot, -10, 10);
    // On the fixture's range a price of 0 would be missed by distance alone. Here the pointer is
    // right on it, so skipping is the one reason left for the miss.
    const std::vector<Bar> unpriced(40, Bar{0, 0, 0, 0, 1'000});
    const float zeroX = aroundZero.barToX(3);
    const float zeroY = aroundZero.priceToY(0);
    EXPECT_FALSE(magnet.snap(raw(zeroX, zeroY), zeroX, zeroY, aroundZero, 40,
                             [&unpriced](int64_t i) { return unpriced[size_t(i)]; })
                     .snapped)
        << "no price above 0";
    bars.clear();
    EXPECT_FALSE(snapAt(magnet, 10, 10).snapped) << "no bars";
}

TEST_F(ChartDrawingMagnetTest, ForgettingDropsTheMarkerAndTheSettingOnlyCountsChanges)
{
    ChartDrawingMagnet magnet;
    EXPECT_TRUE(magnet.enabled());
    EXPECT_FALSE(magnet.loaded());
    ASSERT_TRUE(snapAt(magnet, viewport.barToX(2), viewport.priceToY(104)).snapped);
    magnet.forget();
    EXPECT_FALSE(magnet.snapped());
    EXPECT_EQ(magnet.point(), QPointF(-1, -1));

    // The result tells whether the state changed, yet loaded() turns true even for this call that
    // changed nothing.
    EXPECT_FALSE(magnet.setEnabled(true)) << "already on";
    EXPECT_TRUE(magnet.loaded());
    EXPECT_TRUE(magnet.setEnabled(false));
    EXPECT_FALSE(magnet.enabled());
}

TEST_F(ChartDrawingMagnetTest, TheMarkerIsPaintedOnTheSnappedPointOnly)
{
    ChartTheme theme;
    // Paints the marker alone on black, so a pixel of another colour can come from nothing else.
    const auto marker = [&theme](const ChartDrawingMagnet& magnet) {
        QImage image(200, 200, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        magnet.paintMarker(painter, theme);
        return image;
    };
    const QPointF high(viewport.barToX(2), viewport.priceToY(104));
    // The ring runs 5.5 px around the point: both its sides are inked.
    const auto ringShown = [&high](const QImage& image) {
        // Looks at two neighbouring pixels on each side, because an edge at 5.5 px may fall on
        // either. Both sides must be found for the ring to count.
        int inked = 0;
        for (const double side : {-5.5, 5.5}) {
            bool found = false;
            for (int dx = -1; dx <= 0; ++dx)
                found = found || image.pixelColor(int(high.x() + side) + dx, int(high.y())) != QColor(Qt::black);
            inked += found ? 1 : 0;
        }
        return inked == 2;
    };
    ChartDrawingMagnet magnet;
    EXPECT_FALSE(ringShown(marker(magnet))) << "no snap, no marker";
    // The pointer is 2 px right and 3 px down, about 3.6 px from bar 2's high. Bar 3's high, 5 px
    // along, is about 4.2 px away, so bar 2 still wins.
    ASSERT_TRUE(snapAt(magnet, float(high.x()) + 2, float(high.y()) + 3).snapped);
    EXPECT_TRUE(ringShown(marker(magnet)));
    magnet.forget();
    EXPECT_FALSE(ringShown(marker(magnet))) << "forgotten";
}

TEST_F(ChartDrawingMagnetTest, AHeldAngleGivesItsPointOverTheMarkerOnlyWithAnAnchorOnThePrices)
{
    // 1000 - y as the price (0 or below off the prices), ten times x as the bar time.
    const ChartDrawingMagnet::Reading onPrices{[](float y) { return 1000.0 - double(y); },
                                               [](float x) { return int64_t(x) * 10; }};
    // A price of 0 is how a reading says that the pixel is off the prices; the time alone is not
    // enough for a point.
    const ChartDrawingMagnet::Reading offPrices{[](float) { return 0.0; }, [](float x) { return int64_t(x) * 10; }};
    struct Case {
        const char* name;
        std::optional<QPointF> anchor;
        const ChartDrawingMagnet::Reading* read;
        std::optional<QPointF> expected;
    };
    const std::vector<Case> cases = {
        {"held flat to the anchor", QPointF(100, 100), &onPrices, QPointF(180, 100)},
        {"held upright", QPointF(100, 100), &onPrices, QPointF(100, 20)},
        {"no anchor: nothing", std::nullopt, &onPrices, std::nullopt},
        {"off the prices: nothing", QPointF(100, 100), &offPrices, std::nullopt},
    };
    // Matched to the cases by index. From the anchor (100, 100), (180, 110) is near level and
    // becomes (180, 100), which reads as price 900 and time 1800; (105, 20) becomes (100, 20),
    // price 980 and time 1000.
    const std::vector<QPointF> pointers = {{180, 110}, {105, 20}, {180, 110}, {180, 110}};
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        ChartDrawingMagnet magnet;
        // A snapped marker first: a point given wins over it.
        ASSERT_TRUE(snapAt(magnet, 2, float(viewport.priceToY(104)) + 3).snapped) << c.name;
        const std::optional<Point> got = magnet.constrain(c.anchor, pointers[i], plot, *c.read);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        // Where no point is given, the earlier snap has to survive, so that a caller can go on
        // with it.
        EXPECT_EQ(magnet.snapped(), !c.expected) << c.name << ": the marker goes only for a point given";
        if (!got)
            continue;
        EXPECT_EQ(got->point, *c.expected) << c.name;
        EXPECT_DOUBLE_EQ(got->price, 1000.0 - c.expected->y()) << c.name;
        EXPECT_EQ(got->timeMs, int64_t(c.expected->x()) * 10) << c.name;
        EXPECT_FALSE(got->snapped) << c.name;
    }
}

// Offsets within 22.5 degrees of an axis go onto that axis, and the rest go to 45 degrees. The
// plot spans x 10 to 310 and y 10 to 210, which is where the last two cases stop.
TEST(ChartDrawingMagnetAngleTest, ALineGoesFlatUprightOrDiagonalByItsSectorAndStaysOnThePlot)
{
    ChartPlotGeometry plot;
    plot.left = 10;
    plot.top = 10;
    plot.width = 300;
    plot.height = 200;
    const QPointF anchor(100, 100);
    struct Case {
        const char* name;
        QPointF pointer;
        QPointF expected;
    };
    // On a diagonal both offsets become the mean of their sizes and keep their signs: (60, 40)
    // gives (50, 50), and (-40, -50) gives (-45, -45). The second case is about 19 degrees off
    // level, still inside the flat sector.
    const std::vector<Case> cases = {
        {"shallow: flat", {200, 120}, {200, 100}},
        {"up to 22.5 degrees: flat", {200, 135}, {200, 100}},
        {"steep: upright", {110, 20}, {100, 20}},
        {"between: 45 degrees", {160, 140}, {150, 150}},
        {"up and left: 45 degrees", {60, 50}, {55, 55}},
        {"past the plot's right: kept on it", {400, 110}, {310, 100}},
        {"past the plot's bottom", {105, 300}, {100, 210}},
    };
    for (const Case& c : cases) {
        const QPointF at = ChartDrawingMagnet::constrainAngle(anchor, c.pointer, plot);
        EXPECT_NEAR(at.x(), c.expected.x(), 1e-9) << c.name;
        EXPECT_NEAR(at.y(), c.expected.y(), 1e-9) << c.name;
    }
}

TEST(ChartDrawingMagnetSettingTest, ItReadsTheStoredSettingOnceUnlessItWasSetFirst)
{
    struct Case {
        const char* name;
        std::optional<bool> stored;
        std::optional<bool> setFirst;
        bool on;
    };
    const std::vector<Case> cases = {
        {"nothing stored: on", std::nullopt, std::nullopt, true},
        {"stored off", false, std::nullopt, false},
        {"stored on", true, std::nullopt, true},
        {"set on over a stored off", false, true, true},
        {"set off with nothing stored", std::nullopt, false, false},
    };
    for (const Case& k : cases) {
        testing_support::TestSettings settings;
        // The case before ended by writing a value, so one that needs nothing stored has to remove
        // the key.
        if (k.stored)
            settings.setValue(QLatin1String(kMagnetOhlcKey), *k.stored);
        else
            settings.remove(QLatin1String(kMagnetOhlcKey));
        ChartDrawingMagnet magnet;
        // Setting a value counts as loading, so the stored one is not consulted afterwards.
        if (k.setFirst)
            magnet.setEnabled(*k.setFirst);
        EXPECT_EQ(magnet.isOn(), k.on) << k.name;
        EXPECT_TRUE(magnet.loaded()) << k.name;
        // Stores the opposite after the first read; a magnet that went back to the store would now
        // change its answer.
        settings.setValue(QLatin1String(kMagnetOhlcKey), !k.on);
        EXPECT_EQ(magnet.isOn(), k.on) << k.name << ": read once";
    }
    // Removes what the last case wrote, so later tests do not start from it.
    testing_support::TestSettings().remove(QLatin1String(kMagnetOhlcKey));
}

} // namespace
} // namespace veltrane

/*
 * Checks the structure painter on its own, with a hand-made viewport, plot and default theme in
 * place of a chart. Each case sets the fixture's fields, calls painted() to run one painter method
 * on a background image, and then counts pixels on a price's row or compares whole images. The
 * fields are read when painted() runs, so changes to the visible bars or period levels must come
 * before it.
 */
#include "charts/ChartStructurePainter.h"
#include "ChartOwnerFixture.h"

#include "studies/SessionStudies.h"
#include "studies/SwingStudies.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace veltrane {
namespace {

// A 400 x 300 plot over prices 80 to 120, forty bars in view.
class ChartStructurePainterTest : public ::testing::Test {
protected:
    ChartStructurePainterTest()
    {
        testing_support::chartTestApp();
        plot.width = 400;
        plot.height = 300;
        ChartViewState view;
        view.barCount = 40;
        // Built last, from the view and plot filled in above. Forty points over 300 px make about
        // 7.5 px per point.
        viewport = makeViewport(view, plot, 80, 120);
    }

    template <typename Paint>
    QImage painted(const Paint& paint, bool zoneBands = true, int64_t loadedBars = 40) const
    {
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(theme.bg);
        QPainter painter(&image);
        const ChartStructurePainter structure(
            {viewport, plot, theme, loadedBars, 0, visibleBars, periodLevels, zoneBands});
        paint(structure, painter);
        return image;
    }

    int inkedRows(const QImage& image, double price) const
    {
        // Counts pixels along a single row, the one the price rounds to. The price must lie inside
        // the view, since the row isn't checked against the image.
        const int y = int(std::round(viewport.priceToY(price)));
        int count = 0;
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != (theme.bg | 0xFF000000u) ? 1 : 0;
        return count;
    }

    ChartPlotGeometry plot;
    ChartViewport viewport;
    ChartTheme theme;
    QList<ChartPeriodLevel> periodLevels;
    // Kept apart from the viewport's forty bars, so a case can narrow the bars in view without
    // moving the mapping.
    int64_t visibleBars = 40;
};

TEST_F(ChartStructurePainterTest, ZonesInViewAreBandedOnlyWhereBandsAreDrawn)
{
    studies::SrZonesStudy zones;
    zones.fillDefaults();
    zones.zones = {{.low = 100, .high = 104, .touches = 4}, {.low = 130, .high = 131, .touches = 2}};
    const auto fill = [&](const ChartStructurePainter& s, QPainter& p) { s.fillZones(p, zones); };
    const QImage banded = painted(fill, true);
    const QImage edgesOnly = painted(fill, false);
    // 102 is the zone's middle, where only the band can leave ink; 104 is its top edge.
    EXPECT_GT(inkedRows(banded, 102), 350) << "the band across the plot";
    EXPECT_EQ(inkedRows(edgesOnly, 102), 0) << "no band in a variant without bands";
    EXPECT_GT(inkedRows(edgesOnly, 104), 350) << "the edges stay";
    EXPECT_EQ(painted(fill, true, 0), painted([](const ChartStructurePainter&, QPainter&) {}, true, 0))
        << "nothing without bars";
}

TEST_F(ChartStructurePainterTest, PeriodLevelsInTheSpanAreDrawnWithTheSessionStudy)
{
    periodLevels = {{.price = 95, .label = "PW POC", .kind = 0}, {.price = 150, .label = "CW VAL", .kind = 1}};
    // No session group is valid, so all ink comes from the period levels.
    studies::SessionLevelsStudy sessions;
    sessions.fillDefaults();
    const QImage image =
        painted([&](const ChartStructurePainter& s, QPainter& p) { s.paintSessionLevels(p, sessions); });
    EXPECT_GT(inkedRows(image, 95), 100) << "the dashed line of the level in view";
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += image.pixel(x, y) != (theme.bg | 0xFF000000u) ? 1 : 0;
    // The margin of 200 pixels leaves room for the label.
    EXPECT_LT(inked, inkedRows(image, 95) + 200) << "only that line and its label: 150 is off the plot";
}

TEST_F(ChartStructurePainterTest, SwingMarksOutsideTheBarsInViewAreNotDrawn)
{
    // The first twenty of the forty bars the mapping places are in view.
    visibleBars = 20;
    studies::SwingStructureStudy swings;
    // Each pivot fails for its own reason: past the twentieth bar, before the first, and without a
    // usable price.
    swings.pivots = {{.bar = 30, .price = 100, .isHigh = true, .label = 1},
                     {.bar = -1, .price = 100, .isHigh = false, .label = 2},
                     {.bar = 10, .price = std::nan(""), .isHigh = true, .label = 1}};
    const QImage blank = painted([](const ChartStructurePainter&, QPainter&) {});
    const auto paint = [&](const ChartStructurePainter& s, QPainter& p) { s.paintSwings(p, swings); };
    EXPECT_EQ(painted(paint), blank);
    swings.pivots.push_back({.bar = 15, .price = 100, .isHigh = true, .label = 1});
    EXPECT_NE(painted(paint), blank) << "one in view";
}

} // namespace
} // namespace veltrane

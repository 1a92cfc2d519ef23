/*
 * Drives the box on its own, without a chart: the figures it keeps, its right edge beside a
 * ladder, and its painting. Bars of known range go to refresh with a key; it reports whether it
 * computed, and stats then gives what the box holds. Painting is checked through the rectangle
 * that paint returns, which tells where to look in the test image. A null rectangle stands for a
 * box that was not drawn.
 */
#include "charts/ChartSessionStatsBox.h"
#include "ChartOwnerFixture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

// Twenty one-minute bars of range `range` around 100.
std::vector<ChartV2Bar> sessionStatsBoxBars(double range)
{
    std::vector<ChartV2Bar> bars;
    for (int i = 0; i < 20; ++i) {
        ChartV2Bar bar{};
        bar.time = 1767654000 + i * 60;
        bar.high = bar.ha_high = 100 + range / 2;
        bar.low = bar.ha_low = 100 - range / 2;
        bar.close = bar.ha_close = bar.open = bar.ha_open = 100;
        bar.volume = 100;
        bars.push_back(bar);
    }
    return bars;
}

TEST(ChartSessionStatsBoxTest, TheFiguresAreComputedAgainOnlyForANewKey)
{
    const std::vector<ChartV2Bar> narrow = sessionStatsBoxBars(1);
    const std::vector<ChartV2Bar> wide = sessionStatsBoxBars(3);
    ChartSessionStatsBox box;
    EXPECT_EQ(box.stats().avgRangeTicks, -1) << "nothing stated before the first figures";
    struct Step {
        const char* name;
        uint64_t key;
        const std::vector<ChartV2Bar>* bars;
        bool computed;
        double rangeTicks;
    };
    // The steps run in order on one box, so each depends on the key left by the step before. At a
    // tick of 0.25 a range of 1 is 4 ticks and a range of 3 is 12; the second step passes the wide
    // bars under key 7 and must still read 4.
    const std::vector<Step> steps = {
        {"the first key", 7, &narrow, true, 4},
        {"the same key keeps the figures whatever the bars", 7, &wide, false, 4},
        {"a new key computes them", 8, &wide, true, 12},
        {"too few bars state nothing", 9, nullptr, true, -1},
    };
    for (const Step& step : steps) {
        const ChartV2Bar* bars = step.bars != nullptr ? step.bars->data() : nullptr;
        const int64_t count = step.bars != nullptr ? int64_t(step.bars->size()) : 0;
        EXPECT_EQ(box.refresh(step.key, bars, count, 0.25), step.computed) << step.name;
        EXPECT_DOUBLE_EQ(box.stats().avgRangeTicks, step.rangeTicks) << step.name;
    }
}

TEST(ChartSessionStatsBoxTest, TheRightEdgeStopsShortOfALadderDockedAtThePlotsRight)
{
    // The plot ends at x 800.
    struct Case {
        const char* name;
        QRectF ladder;
        float right;
    };
    // With a gap of 6 the plain edge is 800 - 6 = 794, and a ladder docked right gives its left
    // less 6, as 700 - 6 = 694. The third ladder ends at 799.5, half a pixel short of the plot,
    // and still counts as docked.
    const Case cases[] = {
        {"no ladder", QRectF(), 794},
        {"ladder in the right gutter", QRectF(700, 0, 100, 400), 694},
        {"ladder within a pixel of the edge", QRectF(650, 0, 149.5, 400), 644},
        {"ladder at the left edge", QRectF(60, 0, 100, 400), 794},
        {"ladder of no height", QRectF(700, 0, 100, 0), 794},
    };
    for (const Case& k : cases)
        EXPECT_FLOAT_EQ(ChartSessionStatsBox::rightEdgeBeforeLadder(800, k.ladder, 6), k.right) << k.name;
}

class ChartSessionStatsBoxPaintTest : public ::testing::Test {
protected:
    ChartSessionStatsBoxPaintTest() { testing_support::chartTestApp(); }

    QRectF painted(ChartSessionStatsBox& box, const QRectF& avoid, float plotBottom, QImage* shot = nullptr)
    {
        QImage image(500, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(theme.bg);
        QRectF drawn;
        {
            // The inner scope ends the painter before the image is copied out.
            QPainter painter(&image);
            drawn = box.paint(painter, {480, 10, plotBottom, avoid, theme}, 18.25);
        }
        if (shot != nullptr)
            *shot = image;
        return drawn;
    }

    ChartTheme theme;
};

TEST_F(ChartSessionStatsBoxPaintTest, TheBoxStandsUnderThePlotTopOrBelowThePanelItWouldReach)
{
    struct Case {
        const char* name;
        QRectF avoid;
        float plotBottom;
        bool drawn;
        float top;
    };
    // The usual top is 10 + 24 = 34. The wide panel ends at y 70, so the box moves to 76, 6 below
    // it. In the last case that would be 246, leaving 44 pixels above the plot bottom, too few for
    // the box.
    const std::vector<Case> cases = {
        {"no panel", QRectF(), 290, true, 34},
        {"a panel clear of it to the left", QRectF(10, 10, 100, 200), 290, true, 34},
        {"a panel reaching under it", QRectF(10, 10, 470, 60), 290, true, 76},
        {"no room below the panel", QRectF(10, 10, 470, 230), 290, false, 0},
    };
    for (const Case& c : cases) {
        ChartSessionStatsBox box;
        QImage shot;
        const QRectF drawn = painted(box, c.avoid, c.plotBottom, &shot);
        EXPECT_EQ(!drawn.isNull(), c.drawn) << c.name;
        if (!c.drawn) {
            QImage blank(shot.size(), shot.format());
            blank.fill(theme.bg);
            EXPECT_EQ(shot, blank) << c.name << ": nothing painted";
            continue;
        }
        EXPECT_FLOAT_EQ(float(drawn.right()), 480) << c.name;
        EXPECT_FLOAT_EQ(float(drawn.top()), c.top) << c.name;
        const QPoint inside = drawn.center().toPoint();
        EXPECT_NE(shot.pixel(inside), theme.bg | 0xFF000000u) << c.name << ": the panel fill";
        // Four pixels left of the rectangle the background must be untouched, so the reported left
        // edge is the painted one.
        EXPECT_EQ(shot.pixel(int(drawn.left()) - 4, inside.y()), theme.bg | 0xFF000000u) << c.name;
    }
}

} // namespace
} // namespace veltrane

// What a crosshair-only repaint redraws: the chrome strips always, and around the crosshair
// both where it is and where it was, never past the widget.
#include "charts/ChartCrosshairDamage.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

constexpr QSize kCrosshairDamageWidget(1000, 600);
// Stands for "no such point": it lies outside the widget, so no position inside it can be mistaken
// for it.
constexpr QPoint kCrosshairDamageNone(-1, -1);

TEST(ChartCrosshairDamage, TheChromeStripsAlwaysRedraw)
{
    const QRegion none = ChartCrosshairDamage::region(kCrosshairDamageWidget, 6.0f, kCrosshairDamageNone,
                                                      kCrosshairDamageNone);
    EXPECT_TRUE(none.contains(QPoint(500, 28))) << "the header, to its bottom row";
    EXPECT_TRUE(none.contains(QPoint(960, 400))) << "the price axis";
    EXPECT_TRUE(none.contains(QPoint(200, 400))) << "the legend's column";
    EXPECT_FALSE(none.contains(QPoint(700, 400))) << "no crosshair, no bands";
}

TEST(ChartCrosshairDamage, BothTheCrosshairAndWhereItWasRedrawWithinTheWidget)
{
    // The two points differ in both x and y, so each band can be probed where the others do not
    // reach. For example, (450, 315) is left of both columns, and only the row at y = 300 covers
    // it.
    const QPoint now(700, 300);
    const QPoint last(600, 500);
    const QRegion region = ChartCrosshairDamage::region(kCrosshairDamageWidget, 6.0f, now, last);
    EXPECT_TRUE(region.contains(QPoint(700, 590))) << "the bar's column, top to bottom";
    // A 6 px bar is raised to the 8 px minimum, so the column reaches 8 + 30 = 38 px from x = 700:
    // 737 is in, 739 is out.
    EXPECT_TRUE(region.contains(QPoint(737, 50))) << "8 px at least and 30 beside it";
    EXPECT_FALSE(region.contains(QPoint(739, 50)));
    EXPECT_TRUE(region.contains(QPoint(450, 315))) << "the price's row, across";
    EXPECT_TRUE(region.contains(QPoint(600, 150))) << "the last column";
    EXPECT_TRUE(region.contains(QPoint(450, 515))) << "the last row";
    EXPECT_TRUE(region.contains(QPoint(1000 - 75, 450))) << "the readout box beside the last point";

    // A 40 px bar is over the minimum, so the reach is 40 + 30 = 70 px and 769 is still in.
    const QRegion wide = ChartCrosshairDamage::region(kCrosshairDamageWidget, 40.0f, now, kCrosshairDamageNone);
    EXPECT_TRUE(wide.contains(QPoint(769, 50))) << "a wide bar's column is wider";
    EXPECT_FALSE(wide.contains(QPoint(600, 150))) << "no last point";

    // From x = 990 the 38 px reach would end at 1028. Equality fails if a band spills over, and
    // also if the damage stops short of one of the widget's sides.
    const QRegion edge = ChartCrosshairDamage::region(kCrosshairDamageWidget, 6.0f, QPoint(990, 590), last);
    EXPECT_EQ(edge.boundingRect(), QRect(QPoint(0, 0), kCrosshairDamageWidget)) << "never past the widget";
}

} // namespace
} // namespace veltrane

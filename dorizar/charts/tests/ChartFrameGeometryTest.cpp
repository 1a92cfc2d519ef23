/*
 * Checks how a chart widget's size is divided into header, plot, axes and stacked panes, and which
 * of these a point falls in. The layout is computed from width and height alone, so the cases need
 * no widget and no painted frame. Panes are laid out from the bottom up: the spread pane first,
 * the study panes above it, and the price pane gets what is left. The expected numbers sit right
 * at the limits, so a change of any margin or comparison shows up here.
 */
#include "charts/ChartFrameGeometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

using Region = ChartFrameGeometry::Region;

TEST(ChartFrameGeometryTest, HeaderInsetAndPlotWidthFollowTheWidgetSize)
{
    struct Case {
        const char* name;
        int w;
        int h;
        float inset;
        int plotWidth;
    };
    // The plot is 72 px narrower than the widget, the 8 px left margin plus the 64 px price axis:
    // 800 - 72 = 728. The taller inset needs both 420 px of width and 300 px of height. A negative
    // size is raised to 0 first, so the plot width can come out as -72 and callers must cope with
    // that.
    const std::vector<Case> cases = {
        {"full size", 800, 600, 50.0f, 728},
        {"exactly the full bounds", 420, 300, 50.0f, 348},
        {"one pixel too low", 800, 299, 28.0f, 728},
        {"one pixel too narrow", 419, 600, 28.0f, 347},
        {"negative size counts as empty", -50, -10, 28.0f, -72},
    };
    for (const Case& k : cases) {
        const ChartFrameGeometry g(k.w, k.h);
        EXPECT_FLOAT_EQ(g.headerInset(), k.inset) << k.name;
        EXPECT_EQ(g.plotWidth(), k.plotWidth) << k.name;
        EXPECT_GE(g.width(), 0) << k.name;
        EXPECT_GE(g.height(), 0) << k.name;
    }
}

TEST(ChartFrameGeometryTest, APressFallsInThePlotTheTimeAxisOrThePriceAxis)
{
    // 800 x 600: the price axis from x 736, the time axis from y 578 right of the margin.
    const ChartFrameGeometry g(800, 600);
    struct Case {
        const char* name;
        int x;
        int y;
        Region region;
    };
    // The price axis is decided before the time axis, so the corner they share belongs to the
    // price axis.
    const std::vector<Case> cases = {
        {"inside the plot", 300, 300, Region::Plot},
        {"last row above the time axis", 300, 577, Region::Plot},
        {"first row of the time axis", 300, 578, Region::TimeAxis},
        {"time axis at the margin's edge", 8, 590, Region::TimeAxis},
        {"the left margin's bottom pans", 7, 590, Region::Plot},
        {"last column left of the price axis", 735, 590, Region::TimeAxis},
        {"first column of the price axis", 736, 300, Region::PriceAxis},
        {"price axis's bottom corner", 790, 595, Region::PriceAxis},
    };
    for (const Case& k : cases)
        EXPECT_EQ(g.regionAt(k.x, k.y), k.region) << k.name;
}

TEST(ChartFrameGeometryTest, TheSpreadPaneTakesItsShareOnlyWithRoomAndThePricePaneKeepsTheRest)
{
    struct Case {
        const char* name;
        int h;
        bool spread;
        float spreadHeight;
    };
    // Room = height - 50 - 22; the spread takes 18 % of it, 28..96.
    const std::vector<Case> cases = {
        {"not shown", 600, false, 0.0f},
        {"share of the room", 400, true, 328 * 0.18f},
        {"capped at 96", 1000, true, 96.0f},
        {"no room at 160", 232, true, 0.0f},
        {"just above 160", 233, true, 161 * 0.18f},
    };
    // At height 400 the room is 328 and the share 59.04, leaving 328 - 59.04 - 4 = 264.96 for the
    // price. At 1000 the share would be 167.04 and is cut to 96. The 4 px gap is taken only when
    // the spread pane is there.
    for (const Case& k : cases) {
        const ChartPaneStack panes = ChartFrameGeometry(800, k.h).panes(50.0f, k.spread, {});
        const float room = float(k.h) - 50.0f - 22.0f;
        EXPECT_FLOAT_EQ(panes.spreadHeight, k.spreadHeight) << k.name;
        if (k.spreadHeight > 0) {
            EXPECT_FLOAT_EQ(panes.spreadTop, 50.0f + room - k.spreadHeight) << k.name << ": at the bottom";
            EXPECT_FLOAT_EQ(panes.priceHeight, room - k.spreadHeight - 4.0f) << k.name;
        } else {
            EXPECT_FLOAT_EQ(panes.spreadTop, 0.0f) << k.name;
            EXPECT_FLOAT_EQ(panes.priceHeight, room) << k.name;
        }
    }
}

TEST(ChartFrameGeometryTest, StudyPanesStackAboveTheSpreadPaneAndThePricePaneEndsAboveThem)
{
    // Both study panes have equal weight, and only the outer edges are checked, so the case holds
    // whatever height they are given.
    const ChartPaneStack panes = ChartFrameGeometry(800, 600).panes(50.0f, true, {{11, 1.0}, {12, 1.0}});
    ASSERT_EQ(panes.studies.rects.size(), 2);
    const StudyPaneRect& last = panes.studies.rects.last();
    EXPECT_FLOAT_EQ(last.top + last.height, panes.spreadTop - 4.0f) << "the last study pane ends at the spread's gap";
    EXPECT_FLOAT_EQ(panes.studies.rects.first().top, 50.0f + panes.priceHeight + 4.0f)
        << "the price pane ends at the first study pane's gap";
    EXPECT_EQ(panes.studies.rects.first().studyId, 11u);
}

TEST(ChartFrameGeometryTest, ADividerIsFoundOnlyNearAPaneTopInsideThePlot)
{
    StudyPaneLayout layout;
    layout.rects = {{1, 400.0f, 60.0f}, {2, 470.0f, 60.0f}};
    // The plot ends at y 350, above both dividers, yet they are found: in these cases only its
    // left and right edges limit the search, and x 708 = 8 + 700 still counts as inside.
    const ChartPlotGeometry plot{8.0f, 50.0f, 700.0f, 300.0f};
    struct Case {
        const char* name;
        float x;
        float y;
        int index;
    };
    // A divider sits 2 px above its pane's top and reaches 4 px either way.
    const std::vector<Case> cases = {
        {"on the first divider", 300, 398, 0},
        {"reach above", 300, 394, 0},
        {"reach below", 300, 402, 0},
        {"just past the reach", 300, 403, -1},
        {"on the second divider", 300, 468, 1},
        {"left of the plot", 7, 398, -1},
        {"at the plot's right edge", 708, 398, 0},
        {"right of the plot", 709, 398, -1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ChartFrameGeometry::dividerAt(layout, plot, k.x, k.y), k.index) << k.name;
    EXPECT_EQ(ChartFrameGeometry::dividerAt(StudyPaneLayout(), plot, 300, 398), -1) << "no panes";
}

} // namespace
} // namespace veltrane

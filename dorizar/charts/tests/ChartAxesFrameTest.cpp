// The axes' frame as the chart's objects make it: the displayed mapping, the bars in view,
// the loaded bars read through the build and the prices the candle style words them in.
#include "ChartOwnerFixture.h"

#include "charts/ChartAxesPainter.h"
#include "charts/ChartCanvasV3.h"
#include "charts/ChartIdentity.h"
#include "charts/ChartLiveFeed.h"
#include "charts/ChartWorkspaceBuild.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;
using testing_support::chartShownViewport;

// Supplies a shown chart whose bars are loaded and whose frames have settled before a test reads
// it.
class ChartAxesFrameTest : public ChartOwnerFixture {
protected:
    // Frames are settled after the bars are loaded, so the mapping and the bars in view belong to
    // those bars.
    ChartCanvasV3& axesFrameChart()
    {
        ChartCanvasV3& c = makeShownRasterChart();
        loadBars(BarSeries{});
        settleFrames(c);
        return c;
    }
};

TEST_F(ChartAxesFrameTest, ReadsTheDisplayedMappingAndTheBarsInViewOfTheChart)
{
    ChartCanvasV3& c = axesFrameChart();
    const ChartCanvasParts parts = c.parts();
    // Guarantees that the first and last bar compared below are different bars.
    ASSERT_GT(parts.workspaceBuild.loadedBars(), 2);
    // The caller chooses the widget rectangle, and the frame has to return it as given.
    const QRect widget(0, 0, 300, 200);
    const ChartAxesFrame frame = ChartAxesFrame::of(parts, widget);

    // Compared by address: the frame refers to the chart's own look, so it must not outlive the
    // chart. The live bar below is held the same way.
    EXPECT_EQ(&frame.look, &parts.look);
    EXPECT_EQ(frame.widget, widget);
    EXPECT_EQ(frame.plot.top, parts.plotGeometry.top);
    EXPECT_EQ(frame.plot.height, parts.plotGeometry.height);
    const ChartViewport shown = chartShownViewport(c);
    // The mappings are compared by what they return, once on the price axis and once on the bar
    // axis.
    EXPECT_FLOAT_EQ(frame.viewport.priceToY(5005), shown.priceToY(5005));
    EXPECT_FLOAT_EQ(frame.viewport.barToX(3), shown.barToX(3));
    EXPECT_EQ(frame.tickSize, parts.identity.tickSize);
    EXPECT_EQ(frame.firstVisibleBar, parts.frameLayout.firstVisibleBar);
    EXPECT_EQ(frame.visibleBarCount, parts.frameLayout.visibleBarCount);
    EXPECT_EQ(frame.timeframeMs, parts.identity.timeframeMs);
    EXPECT_EQ(frame.live, &parts.liveFeed.liveBar);

    EXPECT_EQ(frame.bars.count, parts.workspaceBuild.loadedBars());
    // The first and last index catch a reader that is shifted by one.
    for (const int64_t index : {int64_t(0), parts.workspaceBuild.loadedBars() - 1})
        EXPECT_EQ(frame.bars.at(index), parts.workspaceBuild.barAt(index)) << index;
}

TEST_F(ChartAxesFrameTest, WordsPlainPricesOnlyWhereTheCandleStyleDrawsThem)
{
    struct Case {
        const char* name;
        int style;
        bool plain;
    } cases[] = {
        {"style 0 draws Heikin-Ashi", 0, false},
        {"style 1 draws plain bars", 1, true},
        {"style 2 draws plain bars", 2, true},
        {"style 3 draws Heikin-Ashi", 3, false},
    };
    ChartCanvasV3& c = axesFrameChart();
    for (const Case& k : cases) {
        // No frame is settled between the style change and the read, so the flag has to follow the
        // style at once.
        c.setCandleStyle(k.style);
        EXPECT_EQ(ChartAxesFrame::of(c.parts(), c.rect()).plainPrices, k.plain) << k.name;
    }
}

} // namespace
} // namespace veltrane

// The heat snapshot a pool thread paints from: taken whole from the chart's objects at the
// moment asked, and kept as it was while the chart goes on recording.
#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartClocks.h"
#include "charts/ChartHeatImage.h"
#include "charts/ChartHeatLayerState.h"
#include "charts/ChartLook.h"
#include "charts/ChartRasterSurface.h"
#include "charts/ChartWorkspaceBuild.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;

// Builds a history of one level. The times go in as doubles because JSON numbers are doubles,
// which hold epoch milliseconds exactly.
QJsonArray heatSnapshotSeed(double price, int64_t fromMs, int64_t toMs)
{
    return QJsonArray{QJsonObject{{"p", price}, {"s", 40.0}, {"t0", double(fromMs)}, {"t1", double(toMs)}}};
}

class ChartHeatSnapshotTest : public ChartOwnerFixture {};

TEST_F(ChartHeatSnapshotTest, TakesTheChartAsItIsNowAndKeepsItWhileTheChartRecordsMore)
{
    const BarSeries series;
    ChartCanvasV3& c = makeShownRasterChart();
    loadBars(series);
    settleFrames(c);
    c.seedHeatHistory(heatSnapshotSeed(5010.0, series.timeMsOf(5), series.timeMsOf(20)));
    settleFrames(c);
    const ChartCanvasParts parts = c.parts();
    const int levels = parts.heatLayer.store().size();
    // With no level in the store, the size comparison below would not show that anything was
    // copied.
    ASSERT_GT(levels, 0);

    const ChartViewport viewport = c.viewport(parts.timeScale.view(), 5000, 5012);
    const auto snapshot = ChartHeatSnapshot::of(parts, viewport, 5000, 5012, c.size());
    EXPECT_EQ(snapshot->store.size(), levels);
    EXPECT_EQ(snapshot->workspace, parts.workspaceBuild.workspace());
    EXPECT_EQ(snapshot->theme.bg, parts.look.theme.bg);
    // The viewports are compared by what they compute, the height of one price, rather than field
    // by field.
    EXPECT_FLOAT_EQ(snapshot->viewport.priceToY(5012), viewport.priceToY(5012));
    EXPECT_EQ(snapshot->low, 5000);
    EXPECT_EQ(snapshot->high, 5012);
    EXPECT_EQ(snapshot->nowMs, clockMs);
    EXPECT_EQ(snapshot->plotLeft, parts.plotGeometry.left);
    EXPECT_EQ(snapshot->plotWidth, parts.plotGeometry.width);
    EXPECT_EQ(snapshot->logicalSize, c.size());
    const ChartRasterSurface& surface = parts.rasterSurface;
    // The surface's size is in logical pixels, so the device size is each side times dpr, rounded
    // to a whole pixel.
    EXPECT_EQ(snapshot->deviceSize, QSize(qRound(surface.width * surface.dpr), qRound(surface.height * surface.dpr)));
    EXPECT_EQ(snapshot->dpr, surface.dpr);

    // A price not seeded before, so the chart gains a new level instead of a longer history on the
    // old one. The store must be seen to grow first, or an unchanged snapshot would prove nothing.
    // The parts are asked for again to read the chart as it is after this call.
    c.seedHeatHistory(heatSnapshotSeed(5006.0, series.timeMsOf(25), series.timeMsOf(30)));
    ASSERT_GT(c.parts().heatLayer.store().size(), levels);
    EXPECT_EQ(snapshot->store.size(), levels) << "the chart's later levels stay out of a snapshot taken before";
}

} // namespace
} // namespace veltrane

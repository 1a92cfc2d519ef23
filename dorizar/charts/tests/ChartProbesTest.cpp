#include "charts/ChartCanvasV3.h"

#include "ChartOwnerFixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using ChartProbesTest = testing_support::ChartOwnerFixture;

TEST_F(ChartProbesTest, AuthoringOffDisablesTheToolAndDropsThePlacement)
{
    ChartCanvasV3& chart = makeChart();
    chart.setDrawTool(ChartCanvasV3::Trendline);
    chart.pendingFirstPoint = {true, 5000.0, 1000};
    EXPECT_EQ(chart.anchorCount(), 1);
    EXPECT_TRUE(chart.hasDrawingResidue());
    const uint64_t generation = chart.drawingGeneration;
    QSignalSpy tools(&chart, &ChartCanvasV3::drawToolChanged);
    chart.setDrawingAuthoring(false);
    EXPECT_EQ(chart.drawTool(), ChartCanvasV3::kDisabledTool);
    EXPECT_EQ(int(chart.drawTool()), 8);
    EXPECT_EQ(chart.anchorCount(), 0);
    EXPECT_FALSE(chart.hasDrawingResidue());
    EXPECT_GT(chart.drawingGeneration, generation);
    EXPECT_EQ(tools.size(), 1);

    chart.threeClickStage.stage = 2;
    EXPECT_EQ(chart.anchorCount(), 2);
    chart.threeClickStage = {};
    chart.setDrawTool(ChartCanvasV3::Select);
    EXPECT_FALSE(chart.hasDrawingResidue());
    chart.panDragging = true;
    EXPECT_TRUE(chart.gestureInProgress());
    EXPECT_TRUE(chart.hasDrawingResidue());
}

TEST_F(ChartProbesTest, DelayedFeedAndEmptyProbes)
{
    ChartCanvasV3& chart = makeChart();
    chart.setDelayedFeed(true, 15);
    EXPECT_TRUE(chart.delayedFeed());
    EXPECT_EQ(chart.delayedFeedMinutes(), 15);
    EXPECT_EQ(chart.alertObjectCount(), 0);
    EXPECT_TRUE(chart.alertObjectRect(0).isEmpty());
    EXPECT_TRUE(chart.orderObjectRect(-1).isEmpty());
    EXPECT_EQ(chart.alertLabelY(QStringLiteral("none")), -1);
    EXPECT_FALSE(chart.zoomGlideActive());
    EXPECT_FALSE(chart.tradeOverlayEnabled());
}

} // namespace
} // namespace veltrane

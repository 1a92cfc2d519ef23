// A heat layer the pool built lands on the chart only for the key last asked, while there
// is heat and the heat is on.
#include "charts/ChartHeatLayerState.h"

#include "charts/ChartHeatImage.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

std::shared_ptr<const ChartHeatLayer> heatLandingLayer()
{
    auto layer = std::make_shared<ChartHeatLayer>();
    QPainter painter(&layer->picture);
    painter.drawLine(0, 0, 10, 10);
    painter.end();
    layer->image = QImage(8, 8, QImage::Format_ARGB32_Premultiplied);
    return layer;
}

TEST(ChartHeatLayerLanding, ALayerLandsOnlyForTheLastKeyWhileThereIsHeatAndItIsOn)
{
    ChartHeatLayerState heat;
    EXPECT_FALSE(heat.building()) << "no build was ever started";
    heat.requestView(9);
    heat.ask(5, false);
    EXPECT_FALSE(heat.land(5, heatLandingLayer(), true)) << "an empty memory draws no heat";
    heat.record(DepthHeatStore::keyFor(100.0), 5, 1'000);

    heat.ask(6, true);
    EXPECT_FALSE(heat.land(5, heatLandingLayer(), true)) << "a newer key was asked meanwhile";
    EXPECT_FALSE(heat.land(6, heatLandingLayer(), false)) << "the heat went off meanwhile";
    EXPECT_FALSE(heat.land(6, nullptr, true)) << "a build that made nothing";
    EXPECT_EQ(heat.installed(), 0u);
    EXPECT_FALSE(heat.shownFor(9));

    EXPECT_TRUE(heat.land(6, heatLandingLayer(), true));
    EXPECT_EQ(heat.installed(), 1u);
    EXPECT_TRUE(heat.shownFor(9)) << "for the view it was requested for";
    EXPECT_FALSE(heat.image().isNull());
}

} // namespace
} // namespace veltrane

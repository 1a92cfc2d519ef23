// The gamma ladder's wiring: the chart hands the market context, the displayed range and
// the plot to ChartGammaLadder for each paint.
#include "charts/ChartCanvasV3.h"

namespace veltrane {

ChartGammaLadder ChartCanvasV3::gammaLadder() const
{
    return ChartGammaLadder(market_, {price_.displayLow(), price_.displayHigh(), plot_, visibleBarCount(), identity_.tickSize,
                                      live_.lastPrice});
}

bool ChartCanvasV3::gammaLadderVisible() const
{
    return gammaLadder().visible();
}

ChartCanvasV3::GammaWalls ChartCanvasV3::nearestGammaWalls() const
{
    return gammaLadder().nearestWalls();
}

void ChartCanvasV3::paintGammaLadder(QPainter& canvas, const ChartViewport& viewport) const
{
    const ChartGammaLadder ladder = gammaLadder();
    if (ladder.visible())
        ladder.paint(canvas, viewport, computeLayout(), look_.theme);
}

void ChartCanvasV3::paintTopStrikeMarkers(QPainter& canvas) const
{
    const ChartGammaLadder ladder = gammaLadder();
    if (ladder.visible() && !market_.topStrikes().isEmpty())
        ladder.paintTopStrikeMarkers(canvas, displayedViewport(), computeLayout(), look_.theme);
}
} // namespace veltrane

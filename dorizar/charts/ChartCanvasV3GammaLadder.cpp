// The gamma ladder's wiring: the chart hands the market context, the displayed range and
// the plot to ChartGammaLadder for each paint.
#include "charts/ChartCanvasV3.h"

namespace veltrane {

// The ladder is built anew from the current market, price, plot and frame state on each call, so
// the canvas keeps no ladder state that could go stale.
bool ChartCanvasV3::gammaLadderVisible() const
{
    return ChartGammaLadder::over(market_, price_, plot_, frame_.visibleBarCount, identity_.tickSize, live_.lastPrice)
        .visible();
}

ChartCanvasV3::GammaWalls ChartCanvasV3::nearestGammaWalls() const
{
    return ChartGammaLadder::over(market_, price_, plot_, frame_.visibleBarCount, identity_.tickSize, live_.lastPrice)
        .nearestWalls();
}

void ChartCanvasV3::paintGammaLadder(QPainter& canvas, const ChartViewport& viewport) const
{
    // One ladder serves both the visibility test and the painting, so both rest on the same
    // inputs.
    const ChartGammaLadder ladder =
        ChartGammaLadder::over(market_, price_, plot_, frame_.visibleBarCount, identity_.tickSize, live_.lastPrice);
    if (ladder.visible())
        ladder.paint(canvas, viewport, computeLayout(), look_.theme);
}

void ChartCanvasV3::paintTopStrikeMarkers(QPainter& canvas) const
{
    const ChartGammaLadder ladder =
        ChartGammaLadder::over(market_, price_, plot_, frame_.visibleBarCount, identity_.tickSize, live_.lastPrice);
    // Needs a visible ladder and at least one top strike. The viewport is the displayed one,
    // whereas paintGammaLadder paints into the one its caller passes.
    if (ladder.visible() && !market_.topStrikes().isEmpty())
        ladder.paintTopStrikeMarkers(canvas, displayedViewport(), computeLayout(), look_.theme);
}
} // namespace veltrane

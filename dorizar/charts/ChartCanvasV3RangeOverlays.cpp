// The range overlays' wiring: the chart hands its closes, the bars in view and the plot to
// ChartRangeOverlays, and records the cone fills of the visible cone studies.
#include "charts/ChartCanvasV3.h"

namespace veltrane {

ChartRangeInputs ChartCanvasV3::rangeInputs() const
{
    return {[this](int64_t index) { return tradedCloseOf(barAt(index)); },
            build_.loadedBars(),
            firstVisibleBar(),
            visibleBarCount(),
            build_.generation(),
            plot_,
            live_.lastPrice,
            &look_.theme};
}

const ChartCanvasV3::VolConeModel& ChartCanvasV3::volConeModel()
{
    return rangeOverlays_.volCone(rangeInputs());
}

const ChartCanvasV3::ForecastConeModel& ChartCanvasV3::forecastConeModel(int model)
{
    return rangeOverlays_.forecastCone(rangeInputs(), model);
}

ChartCanvasV3::CloseStats ChartCanvasV3::visibleCloseStats()
{
    return rangeOverlays_.closeStats(rangeInputs());
}

void ChartCanvasV3::fillVolCone(QPainter& canvas, const ChartViewport& viewport)
{
    rangeOverlays_.fillVolCone(canvas, viewport, rangeInputs());
}

void ChartCanvasV3::fillForecastCone(QPainter& canvas, const ChartViewport& viewport, int model)
{
    rangeOverlays_.fillForecastCone(canvas, viewport, rangeInputs(), model);
}

void ChartCanvasV3::drawVolCone(QPainter& canvas, const ChartViewport& viewport)
{
    rangeOverlays_.drawVolCone(canvas, viewport, rangeInputs());
}

void ChartCanvasV3::drawForecastCone(QPainter& canvas, const ChartViewport& viewport, int model)
{
    rangeOverlays_.drawForecastCone(canvas, viewport, rangeInputs(), model);
}

void ChartCanvasV3::drawSigmaBands(QPainter& canvas, const ChartViewport& viewport)
{
    rangeOverlays_.drawSigmaBands(canvas, viewport, rangeInputs());
}

void ChartCanvasV3::drawRiskReward(QPainter& canvas, const ChartViewport& viewport, bool longPlan, double ratio)
{
    rangeOverlays_.drawRiskReward(canvas, viewport, rangeInputs(), longPlan, ratio);
}

} // namespace veltrane

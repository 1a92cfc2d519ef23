// The range overlays' wiring: the chart hands its closes, the bars in view and the plot to
// ChartRangeOverlays, and records the cone fills of the visible cone studies.
#include "charts/ChartCanvasV3.h"

namespace veltrane {

const ChartCanvasV3::VolConeModel& ChartCanvasV3::volConeModel()
{
    // The inputs are gathered afresh on each call, so the model is asked for with the bars, frame,
    // plot and last price of this moment. The result is a reference, not a copy.
    return rangeOverlays_.volCone(ChartRangeInputs::of(build_, frame_, plot_, live_.lastPrice, look_.theme));
}

const ChartCanvasV3::ForecastConeModel& ChartCanvasV3::forecastConeModel(int model)
{
    // The model number is passed through unchecked, so its valid range is whatever rangeOverlays_
    // accepts.
    return rangeOverlays_.forecastCone(
                                       ChartRangeInputs::of(build_, frame_, plot_, live_.lastPrice, look_.theme), model);
}

ChartCanvasV3::CloseStats ChartCanvasV3::visibleCloseStats()
{
    // The frame state among the inputs carries the visible bars, so scrolling can change the
    // statistics without a new close.
    return rangeOverlays_.closeStats(ChartRangeInputs::of(build_, frame_, plot_, live_.lastPrice, look_.theme));
}

void ChartCanvasV3::fillVolCone(QPainter& canvas, const ChartViewport& viewport)
{
    // The viewport comes from the caller, apart from the inputs: a layer picture is recorded with
    // another viewport than the displayed one, and the fill has to match the picture it goes into.
    rangeOverlays_.fillVolCone(canvas, viewport,
                               ChartRangeInputs::of(build_, frame_, plot_, live_.lastPrice, look_.theme));
}

void ChartCanvasV3::fillForecastCone(QPainter& canvas, const ChartViewport& viewport, int model)
{
    rangeOverlays_.fillForecastCone(canvas, viewport, ChartRangeInputs::of(build_, frame_, plot_, live_.lastPrice, look_.theme),
                                    model);
}

void ChartCanvasV3::drawVolCone(QPainter& canvas, const ChartViewport& viewport)
{
    // Takes the same inputs as fillVolCone, so lines and fill describe the same cone when both are
    // drawn in one frame.
    rangeOverlays_.drawVolCone(canvas, viewport,
                               ChartRangeInputs::of(build_, frame_, plot_, live_.lastPrice, look_.theme));
}

void ChartCanvasV3::drawForecastCone(QPainter& canvas, const ChartViewport& viewport, int model)
{
    rangeOverlays_.drawForecastCone(canvas, viewport, ChartRangeInputs::of(build_, frame_, plot_, live_.lastPrice, look_.theme),
                                    model);
}

void ChartCanvasV3::drawSigmaBands(QPainter& canvas, const ChartViewport& viewport)
{
    rangeOverlays_.drawSigmaBands(canvas, viewport,
                                  ChartRangeInputs::of(build_, frame_, plot_, live_.lastPrice, look_.theme));
}

void ChartCanvasV3::drawRiskReward(QPainter& canvas, const ChartViewport& viewport, bool longPlan, double ratio)
{
    // Direction and ratio come from the caller and go on as they are, while the prices and bars
    // come from the chart's current state.
    rangeOverlays_.drawRiskReward(canvas, viewport, ChartRangeInputs::of(build_, frame_, plot_, live_.lastPrice, look_.theme),
                                  longPlan, ratio);
}

} // namespace veltrane

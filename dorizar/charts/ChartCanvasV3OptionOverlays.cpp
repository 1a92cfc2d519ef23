// The option overlays' wiring: the chart hands its options chain, the reference price, the
// plot and whether a greeks legend sits at the top to ChartOptionOverlays.
#include "charts/ChartCanvasV3.h"

#include "studies/ChartStudyList.h"

namespace veltrane {

namespace {

// What the option overlays read of the chart now.
ChartOptionInputs optionInputs(const ChartOptionsChain& chain, const ChartStudyList* studies, double referencePrice,
                               const ChartPlotGeometry& plot, qint64 nowMs, const ChartTheme& theme)
{
    bool greeks = false;
    if (studies) {
        // An entry counts only when it is visible and its study exists, so a hidden greeks study
        // does not make the overlays allow for its legend.
        for (const ChartStudyList::Entry& entry : studies->entries())
            greeks = greeks || (entry.visible && entry.study && entry.typeId == QLatin1String("greeks"));
    }
    // The result carries the addresses of the chain and the theme, so it must not outlive them;
    // the callers build it afresh for each draw call from the canvas's own members.
    return {&chain, referencePrice, greeks, plot, nowMs, &theme};
}

} // namespace

// The reference price is worked out again on each draw from the live last price and the loaded
// build, so the text goes with the chart's current state.
void ChartCanvasV3::drawOverlayStatus(QPainter& canvas, const QString& text) const
{
    const double reference = ChartOptionOverlays::referencePrice(live_.lastPrice, build_);
    ChartOptionOverlays::drawStatus(canvas, optionInputs(chain_, studyList_.get(), reference, plot_, clocks_.wallMs(), look_.theme),
                                    text);
}

// Needs only the plot and the points, so it skips gathering the option inputs.
void ChartCanvasV3::drawConeCurve(QPainter& canvas, const std::vector<float>& xs, uint32_t argb, bool dashed) const
{
    ChartOptionOverlays::drawConeCurve(canvas, plot_, xs, argb, dashed);
}

void ChartCanvasV3::drawOptionPayoff(QPainter& canvas, const ChartViewport& viewport, int structure)
{
    const double reference = ChartOptionOverlays::referencePrice(live_.lastPrice, build_);
    optionOverlays_.drawPayoff(canvas, viewport,
                               optionInputs(chain_, studyList_.get(), reference, plot_, clocks_.wallMs(), look_.theme), structure);
}

// Shares drawGreekCone with drawVegaCone; the last argument, false here and true there, is the
// sole difference between the two calls, so a change to the inputs belongs in both.
void ChartCanvasV3::drawDeltaCone(QPainter& canvas, const ChartViewport& viewport, int structure)
{
    const double reference = ChartOptionOverlays::referencePrice(live_.lastPrice, build_);
    optionOverlays_.drawGreekCone(canvas, viewport,
                                  optionInputs(chain_, studyList_.get(), reference, plot_, clocks_.wallMs(), look_.theme),
                                  structure, false);
}

void ChartCanvasV3::drawVegaCone(QPainter& canvas, const ChartViewport& viewport, int structure)
{
    const double reference = ChartOptionOverlays::referencePrice(live_.lastPrice, build_);
    optionOverlays_.drawGreekCone(canvas, viewport,
                                  optionInputs(chain_, studyList_.get(), reference, plot_, clocks_.wallMs(), look_.theme),
                                  structure, true);
}

} // namespace veltrane

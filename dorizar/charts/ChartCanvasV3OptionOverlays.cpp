// The option overlays' wiring: the chart hands its options chain, the reference price, the
// plot and whether a greeks legend sits at the top to ChartOptionOverlays.
#include "charts/ChartCanvasV3.h"

#include "studies/ChartStudyList.h"

namespace veltrane {

double ChartCanvasV3::optionReferencePrice() const
{
    if (live_.lastPrice > 0)
        return live_.lastPrice;
    const int64_t n = build_.loadedBars();
    return n > 0 ? tradedCloseOf(barAt(n - 1)) : 0.0;
}

ChartOptionInputs ChartCanvasV3::optionInputs() const
{
    bool greeks = false;
    if (studyList_) {
        for (const ChartStudyList::Entry& entry : studyList_->entries())
            greeks = greeks || (entry.visible && entry.study && entry.typeId == QLatin1String("greeks"));
    }
    return {&chain_, optionReferencePrice(), greeks, plot_, nowMs(), &look_.theme};
}

void ChartCanvasV3::drawOverlayStatus(QPainter& canvas, const QString& text) const
{
    ChartOptionOverlays::drawStatus(canvas, optionInputs(), text);
}

void ChartCanvasV3::drawConeCurve(QPainter& canvas, const std::vector<float>& xs, uint32_t argb, bool dashed) const
{
    ChartOptionOverlays::drawConeCurve(canvas, plot_, xs, argb, dashed);
}

void ChartCanvasV3::drawOptionPayoff(QPainter& canvas, const ChartViewport& viewport, int structure)
{
    optionOverlays_.drawPayoff(canvas, viewport, optionInputs(), structure);
}

void ChartCanvasV3::drawDeltaCone(QPainter& canvas, const ChartViewport& viewport, int structure)
{
    optionOverlays_.drawGreekCone(canvas, viewport, optionInputs(), structure, false);
}

void ChartCanvasV3::drawVegaCone(QPainter& canvas, const ChartViewport& viewport, int structure)
{
    optionOverlays_.drawGreekCone(canvas, viewport, optionInputs(), structure, true);
}

} // namespace veltrane

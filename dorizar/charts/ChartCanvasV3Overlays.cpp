// The overlays the chart draws from data it does not compute: the setters of the
// dealer-gamma levels and the gamma ladder's inputs, the week's period levels and economic
// events.
#include "charts/ChartCanvasV3.h"

namespace veltrane {

// -- setters --

void ChartCanvasV3::setGexLevels(const QList<DorizarGexLevel>& levels)
{
    if (market_.setGexLevels(levels))
        markFrameDirty();
}

void ChartCanvasV3::setGexEnabled(bool on)
{
    if (market_.setGexEnabled(on))
        markFrameDirty();
}

void ChartCanvasV3::setPeriodLevels(const QList<ChartPeriodLevel>& levels)
{
    // A reply from the feed, one per chart of the desk: paced with the other live frames.
    if (market_.setPeriodLevels(levels))
        markFrameDirty();
}

void ChartCanvasV3::setEconEvents(const QList<ChartEconEvent>& events)
{
    if (market_.setEconEvents(events))
        markFrameDirty();
}

void ChartCanvasV3::setGexStatus(const QString& status)
{
    if (market_.setGexStatus(status))
        markFrameDirty();
}

void ChartCanvasV3::setGexStrikes(const QList<GexStrike>& strikes)
{
    if (market_.setStrikes(strikes)) {
        layers_.invalidatePictures();
        markFrameDirty();
    }
}

void ChartCanvasV3::setGexPriors(const QList<GexPriorWindow>& priors)
{
    if (market_.setPriors(priors)) {
        layers_.invalidatePictures();
        markFrameDirty();
    }
}

void ChartCanvasV3::setGexTopStrikes(const QList<QPointF>& tops)
{
    if (market_.setTopStrikes(tops)) {
        layers_.invalidatePictures();
        markFrameDirty();
    }
}

void ChartCanvasV3::setGexSummary(const GexSummary& summary)
{
    if (market_.setSummary(summary))
        markFrameDirty();
}

void ChartCanvasV3::setGammaLadderEnabled(bool on)
{
    if (market_.setLadderEnabled(on))
        invalidateLayers();
}

void ChartCanvasV3::setGammaLadderPos(int pos)
{
    if (market_.setLadderPos(pos))
        invalidateLayers();
}

} // namespace veltrane

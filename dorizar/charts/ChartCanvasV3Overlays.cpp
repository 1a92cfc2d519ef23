// The overlays the chart draws from data it does not compute: the setters of the
// dealer-gamma levels and the gamma ladder's inputs, the week's period levels and economic
// events.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartPeriodLevelLines.h"

#include <QPainter>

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
    if (market_.setStrikes(strikes))
        invalidateLayerPictures();
}

void ChartCanvasV3::setGexPriors(const QList<GexPriorWindow>& priors)
{
    if (market_.setPriors(priors))
        invalidateLayerPictures();
}

void ChartCanvasV3::setGexTopStrikes(const QList<QPointF>& tops)
{
    if (market_.setTopStrikes(tops))
        invalidateLayerPictures();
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

// -- painting --

void ChartCanvasV3::paintMarketOverlays(QPainter& painter)
{
    if (visibleBarCount() <= 0 || plot_.width <= 1 || plot_.height <= 1 || !(displayLow() < displayHigh()))
        return;
    const ChartViewport viewport = this->viewport(time_.view(), displayLow(), displayHigh());
    painter.save();
    painter.setClipRect(QRectF(plot_.left, plot_.top, plot_.width, plot_.height));
    // A visible session levels study draws the period levels with its own rows.
    if (!ChartStructurePainter::sessionLevelsVisible(studyList_.get()))
        ChartPeriodLevelLines::paint(painter, viewport, plot_, displayLow(), displayHigh(), market_.periodLevels());
    painter.restore();
}

} // namespace veltrane

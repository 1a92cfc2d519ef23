// Marks other windows place at the exact time of an event inside its bar: the replay
// film's fills and moves (ChartReplayMarks holds and paints them) and the journal trade
// picked for "Show on Chart" (ChartTradeOverlayPainter paints it).
#include "charts/ChartCanvasV3.h"

#include "charts/ChartBarTimes.h"
#include "charts/ChartTradeOverlayPainter.h"

namespace veltrane {

// -- inputs --

void ChartCanvasV3::setReplayFillMarks(const QList<FilmFill>& fills)
{
    film_.setFills(fills);
    applyTradingAsk(tradingLines_.noteChanged());
}

void ChartCanvasV3::setReplayMoveMarks(const QList<FilmMark>& marks)
{
    film_.setMoves(marks);
    applyTradingAsk(tradingLines_.noteChanged());
}

void ChartCanvasV3::setReplayClock(qint64 ms)
{
    if (film_.setClock(ms))
        applyTradingAsk(tradingLines_.noteChanged());
}

// -- painters --

void ChartCanvasV3::paintFilmFills(QPainter& painter) const
{
    if (!chartBarsOf(build_.workspace().get()) || frame_.visibleBarCount <= 0)
        return;
    const ChartViewport viewport = displayedViewport();
    const ChartBarTimes times = build_.barTimes();
    film_.paintFills(painter, {times.xInBarOver(viewport, frame_.firstVisibleBar, frame_.visibleBarCount), viewport,
                               plot_, look_.theme});
}

void ChartCanvasV3::paintFilmMarks(QPainter& painter) const
{
    if (!chartBarsOf(build_.workspace().get()) || frame_.visibleBarCount <= 0)
        return;
    const ChartViewport viewport = displayedViewport();
    const ChartBarTimes times = build_.barTimes();
    film_.paintMoves(painter, {times.xInBarOver(viewport, frame_.firstVisibleBar, frame_.visibleBarCount), viewport,
                               plot_, look_.theme});
}

void ChartCanvasV3::paintTradeOverlay(QPainter& painter) const
{
    if (!chartBarsOf(build_.workspace().get()) || frame_.visibleBarCount <= 0)
        return;
    const ChartViewport viewport = displayedViewport();
    const ChartBarTimes times = build_.barTimes();
    ChartTradeOverlayPainter::paint(
        painter, tradingLines_.tradeOverlay(),
        {times.xInBarOver(viewport, frame_.firstVisibleBar, frame_.visibleBarCount), viewport, plot_, look_.theme});
}

} // namespace veltrane

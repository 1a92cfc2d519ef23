// Marks other windows place at the exact time of an event inside its bar: the replay
// film's fills and moves (ChartReplayMarks holds and paints them) and the journal trade
// picked for "Show on Chart" (ChartTradeOverlayPainter paints it).
#include "charts/ChartCanvasV3.h"

#include "charts/ChartTradeOverlayPainter.h"

#include <algorithm>
#include <limits>

namespace veltrane {

namespace {

constexpr int64_t kFilmLastBarMs = 60000;

} // namespace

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

// -- placement --

float ChartCanvasV3::timeToXInBar(int64_t ms) const
{
    constexpr float none = std::numeric_limits<float>::quiet_NaN();
    const ChartV2Result* bars = chartBarsOf(build_.workspace().get());
    if (!bars || frame_.visibleBarCount <= 0)
        return none;
    const int64_t count = int64_t(bars->bar_count);
    const ChartV2Bar* begin = bars->bars;
    const ChartV2Bar* end = begin + count;
    const int64_t upTo = std::upper_bound(begin, end, ms, [](int64_t value, const ChartV2Bar& bar) {
                             return value < barTimeMs(double(bar.time));
                         })
        - begin;
    if (upTo == 0)
        return none;
    const int64_t bar = upTo - 1;
    const int64_t first = int64_t(frame_.firstVisibleBar);
    if (bar < first || bar >= first + frame_.visibleBarCount)
        return none;
    const int64_t barMs = barTimeMs(double(begin[bar].time));
    int64_t duration = kFilmLastBarMs;
    if (bar + 1 < count) {
        const int64_t gap = barTimeMs(double(begin[bar + 1].time)) - barMs;
        if (gap >= 1)
            duration = gap;
    }
    const double into = std::clamp(double(ms - barMs) / double(duration), 0.0, 1.0);
    const ChartViewport viewport = displayedViewport();
    return viewport.barToX(uint64_t(bar)) + float(into - 0.5) * viewport.barWidth;
}

// -- painters --

void ChartCanvasV3::paintFilmFills(QPainter& painter) const
{
    if (!chartBarsOf(build_.workspace().get()) || frame_.visibleBarCount <= 0)
        return;
    const ChartViewport viewport = displayedViewport();
    film_.paintFills(painter, {[this](int64_t ms) { return timeToXInBar(ms); }, viewport, plot_, look_.theme});
}

void ChartCanvasV3::paintFilmMarks(QPainter& painter) const
{
    if (!chartBarsOf(build_.workspace().get()) || frame_.visibleBarCount <= 0)
        return;
    const ChartViewport viewport = displayedViewport();
    film_.paintMoves(painter, {[this](int64_t ms) { return timeToXInBar(ms); }, viewport, plot_, look_.theme});
}

void ChartCanvasV3::paintTradeOverlay(QPainter& painter) const
{
    if (!chartBarsOf(build_.workspace().get()) || frame_.visibleBarCount <= 0)
        return;
    const ChartViewport viewport = displayedViewport();
    ChartTradeOverlayPainter::paint(painter, tradingLines_.tradeOverlay(),
                                    {[this](int64_t ms) { return timeToXInBar(ms); }, viewport, plot_, look_.theme});
}

} // namespace veltrane

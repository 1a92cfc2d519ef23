// Marks other windows place at the exact time of an event inside its bar: the replay
// film's fills and moves (ChartReplayMarks holds and paints them) and the journal trade
// picked for "Show on Chart".
#include "charts/ChartCanvasV3.h"

#include "ui/ArgbColor.h"
#include "ui/SkiaText.h"
#include "ui/Typefaces.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace veltrane {

namespace {

constexpr int64_t kFilmLastBarMs = 60000;
constexpr float kTradeResultFontSize = 9.5f;

} // namespace

// -- inputs --

void ChartCanvasV3::setReplayFillMarks(const QList<FilmFill>& fills)
{
    film_.setFills(fills);
    bumpTradingOverlay();
}

void ChartCanvasV3::setReplayMoveMarks(const QList<FilmMark>& marks)
{
    film_.setMoves(marks);
    bumpTradingOverlay();
}

void ChartCanvasV3::setReplayClock(qint64 ms)
{
    if (film_.setClock(ms))
        bumpTradingOverlay();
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
    const ChartTradeOverlay& trade = inputs_.tradeOverlay;
    if (!trade.shown || !chartBarsOf(build_.workspace().get()) || frame_.visibleBarCount <= 0 || plot_.height <= 0
        || plot_.width <= 1)
        return;
    const ChartViewport viewport = displayedViewport();
    const float left = plot_.left;
    const float right = plot_.left + plot_.width;
    const float x0 = timeToXInBar(trade.entryMs);
    const float x1 = timeToXInBar(trade.exitMs);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    const bool excursions = trade.mfePrice > 0 && trade.maePrice > 0 && std::isfinite(trade.mfePrice)
        && std::isfinite(trade.maePrice);
    if (excursions && (!std::isnan(x0) || !std::isnan(x1))) {
        float from = std::isnan(x0) ? left : x0;
        float to = std::isnan(x1) ? right : x1;
        if (to < from)
            std::swap(from, to);
        from = std::clamp(from, left, right);
        to = std::clamp(to, left, right);
        const float yA = viewport.priceToY(std::max(trade.mfePrice, trade.maePrice));
        const float yB = viewport.priceToY(std::min(trade.mfePrice, trade.maePrice));
        painter.fillRect(QRectF(QPointF(from, yA), QPointF(to, yB)).normalized(),
                         QColor::fromRgba(withAlpha(look_.theme.accent, 0x1E)));
        const std::pair<double, uint32_t> lines[] = {{trade.mfePrice, look_.theme.up}, {trade.maePrice, look_.theme.down}};
        for (const auto& [price, argb] : lines) {
            const float y = std::round(viewport.priceToY(price)) + 0.5f;
            painter.setPen(QPen(QColor::fromRgba(withAlpha(argb, 0x70)), 1));
            painter.drawLine(QPointF(from, y), QPointF(to, y));
        }
    }

    const float top = plot_.top + 6;
    const float bottom = plot_.top + plot_.height - 6;
    for (const TradeOverlayFill& fill : trade.fills) {
        const float x = timeToXInBar(fill.timeMs);
        if (std::isnan(x) || !std::isfinite(fill.price))
            continue;
        const float y = std::clamp(viewport.priceToY(fill.price), top, bottom);
        const QColor colour =
            QColor::fromRgba(withAlpha(fill.buy ? look_.theme.up : look_.theme.down, fill.entry ? 0xE0 : 0xC0));
        const QPolygonF triangle = filmTriangle(x, y, fill.buy, 5, 11);
        if (fill.entry) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
        } else {
            painter.setPen(QPen(colour, 1.4));
            painter.setBrush(Qt::NoBrush);
        }
        painter.drawPolygon(triangle);
    }

    if (!std::isnan(x0) && !trade.fills.isEmpty() && std::isfinite(trade.netPnl)) {
        char text[48];
        const int length = std::snprintf(text, sizeof text, "%s$%.0f", trade.netPnl < 0 ? "-" : "+",
                                         std::abs(trade.netPnl));
        const SkFont font = filmMarkFont(kTradeResultFontSize);
        const float width = measureSkText(font, text, size_t(std::clamp(length, 0, int(sizeof text) - 1)));
        // The right limit wins when the plot is too narrow for both.
        const float x = std::min(std::max(x0 - width / 2, left + 2), right - width - 2);
        const float baseline = plot_.top + 12;
        painter.fillRect(QRectF(QPointF(x - 4, baseline - 10), QPointF(x + width + 4, baseline + 4)),
                         QColor::fromRgba(withAlpha(look_.theme.bgPanel, 0xE6)));
        drawSkText(&painter, text, x, baseline, font,
                   QColor::fromRgba(trade.netPnl >= 0 ? look_.theme.up : look_.theme.down));
    }
    painter.restore();
}

} // namespace veltrane

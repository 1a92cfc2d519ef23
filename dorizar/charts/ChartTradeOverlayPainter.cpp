/*
 * Paints the picked trade in layers, back to front: the translucent excursion band with a line at
 * either price, the fill triangles, then the net result on a small backing near the top of the
 * plot. Times become x through the frame's callback, prices become y through the viewport. A NaN x
 * is handled per layer: the band runs to the plot's edge, a fill is skipped, and the result is
 * dropped when the entry has no x. Nothing is kept from one paint to the next.
 */
#include "charts/ChartTradeOverlayPainter.h"

#include "charts/ChartReplayMarks.h"
#include "ui/ArgbColor.h"
#include "ui/SkiaText.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace veltrane {

namespace {

constexpr float kTradeResultFontSize = 9.5f;

} // namespace

void ChartTradeOverlayPainter::paint(QPainter& painter, const ChartTradeOverlay& trade, const Frame& frame)
{
    const ChartPlotGeometry& plot = frame.plot;
    if (!trade.shown || plot.height <= 0 || plot.width <= 1)
        return;
    const ChartViewport& viewport = frame.viewport;
    const float left = plot.left;
    const float right = plot.left + plot.width;
    const float x0 = frame.timeToX(trade.entryMs);
    const float x1 = frame.timeToX(trade.exitMs);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // Both prices have to be positive and finite before either is used; a trade lacking one gets
    // no band, while its fills and result are still drawn.
    const bool excursions = trade.mfePrice > 0 && trade.maePrice > 0 && std::isfinite(trade.mfePrice)
        && std::isfinite(trade.maePrice);
    // One missing end is replaced by the plot's edge: an entry without a place and an exit at x
    // 300 give a band from the left edge to 300.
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
                         QColor::fromRgba(withAlpha(frame.theme.accent, 0x1E)));
        const std::pair<double, uint32_t> lines[] = {{trade.mfePrice, frame.theme.up}, {trade.maePrice, frame.theme.down}};
        for (const auto& [price, argb] : lines) {
            const float y = std::round(viewport.priceToY(price)) + 0.5f;
            painter.setPen(QPen(QColor::fromRgba(withAlpha(argb, 0x70)), 1));
            painter.drawLine(QPointF(from, y), QPointF(to, y));
        }
    }

    const float top = plot.top + 6;
    const float bottom = plot.top + plot.height - 6;
    for (const TradeOverlayFill& fill : trade.fills) {
        const float x = frame.timeToX(fill.timeMs);
        if (std::isnan(x) || !std::isfinite(fill.price))
            continue;
        const float y = std::clamp(viewport.priceToY(fill.price), top, bottom);
        const QColor colour =
            QColor::fromRgba(withAlpha(fill.buy ? frame.theme.up : frame.theme.down, fill.entry ? 0xE0 : 0xC0));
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
        // The sign is written apart from the absolute value so that it stands before the dollar
        // sign: -125.4 becomes -$125.
        const int length = std::snprintf(text, sizeof text, "%s$%.0f", trade.netPnl < 0 ? "-" : "+",
                                         std::abs(trade.netPnl));
        const SkFont font = filmMarkFont(kTradeResultFontSize);
        // snprintf returns the length the whole text would need, which can exceed the buffer, so
        // the measured length stops at 47 bytes.
        const float width = measureSkText(font, text, size_t(std::clamp(length, 0, int(sizeof text) - 1)));
        // The right limit wins when the plot is too narrow for both.
        const float x = std::min(std::max(x0 - width / 2, left + 2), right - width - 2);
        const float baseline = plot.top + 12;
        painter.fillRect(QRectF(QPointF(x - 4, baseline - 10), QPointF(x + width + 4, baseline + 4)),
                         QColor::fromRgba(withAlpha(frame.theme.bgPanel, 0xE6)));
        drawSkText(&painter, text, x, baseline, font,
                   QColor::fromRgba(trade.netPnl >= 0 ? frame.theme.up : frame.theme.down));
    }
    painter.restore();
}

} // namespace veltrane

/*
 * Paints the background over the visible rows, then steps and draws either the basket's legs or
 * the flow gauges inside a clip, and frames the result.
 */
#include "dom/DomFlowColumn.h"

#include "dom/DomBasketPainter.h"
#include "dom/DomBasketStrip.h"
#include "dom/DomPalette.h"
#include "ui/ArgbColor.h"

#include <QPainter>

namespace veltrane {

std::optional<int64_t> DomFlowColumn::paint(QPainter& painter, const DomColumnSpan& column, const Sources& in,
                                            DomBasketStrip* basket, DomFlowGauges& gauges, int64_t nowMs)
{
    const float ladderH = float(in.grid.visibleRows()) * in.grid.rowHeight();
    if (column.w <= 0 || ladderH <= 0)
        return std::nullopt;
    const QRectF area(column.x, in.grid.rowsTop(), column.w, ladderH);
    painter.fillRect(area, argbColor(DomPalette::gaugeBg));
    painter.save();
    painter.setClipRect(area);
    const float priceY = DomBasketPainter::priceLineY(in.grid, in.bid, in.ask);
    std::optional<int64_t> animateUntil;
    if (basket) {
        // Zero means the legs are at rest, which differs from an empty result: that one says no
        // basket was given or nothing was painted.
        animateUntil = basket->stepLegs(nowMs) ? nowMs + kLegAnimateMs : 0;
        DomBasketPainter::paintLegs(painter, area, priceY, basket->legs(), basket->legBars());
    } else {
        DomFlowGauges::paint(painter, area, priceY, in.grid.rowHeight(),
                             gauges.stepFrom(in.grid.rows(), in.book, in.prints));
    }
    painter.restore();
    // The frame waits for restore, since the clip to area would cut off the part of the border
    // that falls outside it.
    painter.setPen(QPen(argbColor(DomPalette::border), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
    return animateUntil;
}

} // namespace veltrane

// The basket view of the ladder: in the flow column one animated bar per basket leg,
// hinged on the price line and labelled with the leg's letter; in the right-hand panel
// the basket's volume candles as a footprint.
#include "dom/DomV2Window.h"

#include "dom/DomBasketPainter.h"
#include "dom/DomPalette.h"
#include "marketdata/ListedFutures.h"
#include "ui/ArgbColor.h"
#include "ui/PaintedText.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int64_t kBasketLegAnimateMs = 400;

} // namespace

DomFlowGauges::Values DomV2Window::stepFlowGauges()
{
    const DomFlowGauges::LiquidityFlows flows{bookMemory_.liquidityFlow15(), bookMemory_.liquidityFlow20(),
                                              bookMemory_.liquidityFlow100(), bookMemory_.liquidityFlowScale()};
    return flowGauges_.step(grid_.rows(), flows, prints_.recentPrintSizes());
}

void DomV2Window::paintFlowColumn(QPainter& painter, int64_t now)
{
    const DomColumnSpan& column = frameLayout_.gauge;
    const float ladderH = float(grid_.visibleRows()) * grid_.rowHeight();
    if (column.w <= 0 || ladderH <= 0)
        return;
    const QRectF area(column.x, grid_.rowsTop(), column.w, ladderH);
    painter.fillRect(area, argbColor(DomPalette::gaugeBg));
    painter.save();
    painter.setClipRect(area);
    const float priceY = DomBasketPainter::priceLineY(grid_, quote_.bid, quote_.ask);
    if (switches_.mag7) {
        frames_.animateUntilMs = basket_.stepLegs(now) ? now + kBasketLegAnimateMs : 0;
        DomBasketPainter::paintLegs(painter, area, priceY, basket_.legs(), basket_.legBars());
    } else
        DomFlowGauges::paint(painter, area, priceY, grid_.rowHeight(), stepFlowGauges());
    painter.restore();
    painter.setPen(QPen(argbColor(DomPalette::border), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
}

} // namespace veltrane

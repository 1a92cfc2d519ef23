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

constexpr uint32_t kBasketTitleColor = 0xff6a6a72u;
constexpr double kBasketTitlePt = 8.5;
constexpr char kMag7FootprintTitle[] = "MAG7 FOOTPRINT";
constexpr char kFdaxFootprintTitle[] = "FDAX FOOTPRINT";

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

void DomV2Window::paintBasketFootprintPanel(QPainter& painter)
{
    const DomColumnSpan& panel = frameLayout_.depthProfile;
    const float ladderH = float(grid_.visibleRows()) * grid_.rowHeight();
    if (!switches_.mag7 || panel.w <= 4 || ladderH <= 0)
        return;
    const QRectF area(panel.x, grid_.rowsTop(), panel.w, ladderH);
    if (basket_.candles().isEmpty()) {
        basket_.dropPanel();
        painter.fillRect(area, argbColor(DomPalette::basketPanelBg));
    } else {
        // The candles change at most every 300 ms; the frames in between reuse the picture.
        const QRect pixels(int(std::floor(area.left())), int(std::floor(area.top())),
                           int(std::ceil(area.right()) - std::floor(area.left())),
                           int(std::ceil(area.bottom()) - std::floor(area.top())));
        const QImage& picture = basket_.panel(area, pixels, [&](QPainter& cached) {
            cached.fillRect(area, argbColor(DomPalette::basketPanelBg));
            cached.setClipRect(area);
            DomBasketPainter::paintCandles(cached, area, basket_.candles());
        });
        painter.drawImage(pixels.topLeft(), picture);
    }
    painter.setPen(QPen(argbColor(DomPalette::border), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
    const char* title = isEurexSymbol(identity_.symbol) ? kFdaxFootprintTitle : kMag7FootprintTitle;
    drawText(painter, QString::fromLatin1(title), area.x() + 2, area.y() - 3, makeMonoFont(kBasketTitlePt, false),
             kBasketTitleColor);
}

} // namespace veltrane

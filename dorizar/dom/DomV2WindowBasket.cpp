// The basket view of the ladder: in the flow column one animated bar per basket leg,
// hinged on the price line and labelled with the leg's letter; in the right-hand panel
// the basket's volume candles as a footprint.
#include "dom/DomV2Window.h"

#include "dom/DomPalette.h"
#include "marketdata/ListedFutures.h"
#include "ui/ArgbColor.h"
#include "ui/PaintedText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr uint32_t kBasketLegUpColor = 0xff2c6fe0u;
constexpr uint32_t kBasketLegDownColor = 0xffc83cd0u;
constexpr int kBasketLegBarAlpha = 218;
constexpr double kBasketLegReach = 0.46;      // of the ladder height
constexpr int64_t kBasketLegAnimateMs = 400;
constexpr double kBasketLegFontPt = 9;
constexpr float kBasketNoPriceY = -1e6f;

constexpr uint32_t kBasketBuyAccent = 0xff82e1a2u;
constexpr uint32_t kBasketPocAccent = 0xff3a78c8u;
constexpr uint32_t kBasketSellAccent = 0xffc020c0u;
constexpr uint32_t kBasketTitleColor = 0xff6a6a72u;
constexpr uint32_t kBasketLabelColor = 0xffd8d8e0u;
constexpr double kBasketTitlePt = 8.5;
constexpr double kBasketLabelPt = 8;
constexpr float kBasketLabelMinCellH = 9;
constexpr char kMag7FootprintTitle[] = "MAG7 FOOTPRINT";
constexpr char kFdaxFootprintTitle[] = "FDAX FOOTPRINT";

// Short enough for a 26-pixel column: "850", "12K", "1.4M".
QString basketVolumeText(double volume)
{
    if (volume < 1000)
        return QString::number(std::llround(volume));
    if (volume < 1e6)
        return QString::number(std::llround(volume / 1000)) + QLatin1Char('K');
    return QString::number(volume / 1e6, 'f', 1) + QLatin1Char('M');
}

int basketCellAlpha(double volume, double largest)
{
    return largest > 0 && volume > 0 ? 40 + int(215 * std::min(1.0, volume / largest)) : 0;
}

} // namespace

DomFlowGauges::Values DomV2Window::stepFlowGauges()
{
    const DomFlowGauges::LiquidityFlows flows{bookMemory_.liquidityFlow15(), bookMemory_.liquidityFlow20(),
                                              bookMemory_.liquidityFlow100(), bookMemory_.liquidityFlowScale()};
    return flowGauges_.step(grid_.rows(), flows, prints_.recentPrintSizes());
}

float DomV2Window::basketPriceLineY() const
{
    double ref = 0;
    if (quote_.bid > 0 && quote_.ask > 0)
        ref = (quote_.bid + quote_.ask) / 2;
    else if (quote_.bid > 0)
        ref = quote_.bid;
    else if (quote_.ask > 0)
        ref = quote_.ask;
    else if (grid_.anchorPrice() > 0)
        ref = grid_.anchorPrice();
    const double step = rowStep();
    if (!(ref > 0) || step <= 0 || grid_.anchorPrice() <= 0)
        return kBasketNoPriceY;
    const double snapped = std::round(ref / step) * step;
    return float(fractionalRowForPrice(snapped) * grid_.rowHeight() + grid_.rowsTop() + grid_.rowHeight() / 2
                 + grid_.scrollFrac() * grid_.rowHeight());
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
    if (switches_.mag7)
        paintBasketLegs(painter, area, now);
    else
        DomFlowGauges::paint(painter, area, basketPriceLineY(), grid_.rowHeight(), stepFlowGauges());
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
            paintBasketCandles(cached, area);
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

// Every candle on one price scale of basket buckets, newest at the right; per bucket the
// buy half left and the sell half right, shaded by volume, the candle's busiest bucket outlined.
void DomV2Window::paintBasketCandles(QPainter& painter, const QRectF& area)
{
    const QList<Mag7Candle>& candles = basket_.candles();
    const qsizetype n = candles.size();
    const DomBasketScale scale = DomBasketStrip::scaleFor(candles, area);
    if (scale.empty())
        return;
    const float cellH = scale.cellHeight;
    const double largest = scale.largest;
    const auto cellTop = [&scale](int64_t key) { return scale.cellTop(key); };
    const float colW = scale.columnWidth;
    const QFont font = makeMonoFont(kBasketLabelPt, false);
    const bool labelled = cellH >= kBasketLabelMinCellH;
    for (qsizetype j = 0; j < n; ++j) {
        const float colX = float(area.right()) - 3 - float(n - j) * colW;
        if (colX < area.left() + 3)
            continue;
        const Mag7Candle& candle = candles.at(j);
        for (auto it = candle.levels.cbegin(); it != candle.levels.cend(); ++it) {
            const float y = cellTop(it.key());
            const float half = (colW - 2) / 2;
            QColor buy = argbColor(kBasketBuyAccent);
            buy.setAlpha(basketCellAlpha(it->buy, largest));
            QColor sell = argbColor(kBasketSellAccent);
            sell.setAlpha(basketCellAlpha(it->sell, largest));
            painter.fillRect(QRectF(colX + 1, y, half, std::max(1.0f, cellH - 1)), buy);
            painter.fillRect(QRectF(colX + 1 + half, y, half, std::max(1.0f, cellH - 1)), sell);
            if (labelled)
                drawText(painter, basketVolumeText(it->buy + it->sell), colX + 3, y + cellH * 0.78, font,
                         kBasketLabelColor);
        }
        painter.setPen(QPen(argbColor(kBasketPocAccent), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(colX + 1, cellTop(busiestBucket(candle)), colW - 2, std::max(1.0f, cellH - 1)));
    }
}

void DomV2Window::paintBasketLegs(QPainter& painter, const QRectF& area, int64_t now)
{
    const float y = basketPriceLineY();
    painter.fillRect(QRectF(area.x(), y - 0.5, area.width(), 1), argbColor(DomPalette::midLine));
    frames_.animateUntilMs = basket_.stepLegs(now) ? now + kBasketLegAnimateMs : 0;
    const qsizetype n = basket_.legs().size();
    if (n == 0)
        return;
    const double reach = kBasketLegReach * area.height();
    const double slot = area.width() / double(n);
    const double bw = std::min(slot / 2, 9.0);
    const double lw = std::max(bw + 3, 12.0);
    const double lh = std::min(lw, 13.0);
    const QFont font = makeMonoFont(kBasketLegFontPt, true);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (qsizetype i = 0; i < n; ++i) {
        const double v = basket_.legBars()[size_t(i)];
        const double cx = area.x() + (double(i) + 0.5) * slot;
        const double length = std::abs(v) * reach;
        QColor color = argbColor(v >= 0 ? kBasketLegUpColor : kBasketLegDownColor);
        if (length >= 1) {
            QColor bar = color;
            bar.setAlpha(kBasketLegBarAlpha);
            painter.fillRect(v >= 0 ? QRectF(cx - bw / 2, y - length, bw, length) : QRectF(cx - bw / 2, y, bw, length),
                             bar);
        }
        const double boxY = std::clamp(v >= 0 ? y - length - lh : y + length, area.top(),
                                       std::max(area.top(), area.bottom() - lh));
        painter.fillRect(QRectF(cx - lw / 2, boxY, lw, lh), color);
        const QString letter = basket_.legs().at(i).letter.left(1);
        painter.setPen(Qt::white);
        drawText(painter, QPointF(cx - metrics.horizontalAdvance(letter) / 2, boxY + 0.74 * lh), letter);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}

} // namespace veltrane

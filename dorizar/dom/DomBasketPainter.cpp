/*
 * Draws the basket view in two parts. For the flow column, priceLineY turns the quotes into a y
 * and paintLegs hangs the eased leg bars on it. For the right-hand panel, paintFootprintPanel asks
 * the strip for its cached picture and has paintCandles fill it only when the strip finds the old
 * one outdated. Nothing is remembered here: the candles, the scale and the picture belong to
 * DomBasketStrip.
 */
#include "dom/DomBasketPainter.h"

#include "dom/DomBasketStrip.h"
#include "dom/DomPalette.h"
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
constexpr double kBasketLegFontPt = 9;

constexpr uint32_t kBasketBuyAccent = 0xff82e1a2u;
constexpr uint32_t kBasketPocAccent = 0xff3a78c8u;
constexpr uint32_t kBasketSellAccent = 0xffc020c0u;
constexpr uint32_t kBasketLabelColor = 0xffd8d8e0u;
constexpr double kBasketLabelPt = 8;
constexpr float kBasketLabelMinCellH = 9;

constexpr uint32_t kBasketTitleColor = 0xff6a6a72u;
constexpr double kBasketTitlePt = 8.5;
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

// Any volume above 0 gets at least 40, so a small cell still shows beside a huge one; no volume
// gives 0, fully transparent. With a largest of 200, a volume of 100 gives 40 + 107 = 147 and 200
// gives 255.
int basketCellAlpha(double volume, double largest)
{
    return largest > 0 && volume > 0 ? 40 + int(215 * std::min(1.0, volume / largest)) : 0;
}

} // namespace

void DomBasketPainter::paintCandles(QPainter& painter, const QRectF& area, const QList<Mag7Candle>& candles)
{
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
        // Columns are counted back from the right edge, so when they don't all fit it is the
        // oldest that drop out. In an area from 0 to 106 with ten candles the width is 26: the
        // newest starts at 77, then 51 and 25, and the next at -1 is skipped.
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

float DomBasketPainter::priceLineY(const DomRowGrid& grid, double bid, double ask)
{
    double ref = 0;
    if (bid > 0 && ask > 0)
        ref = (bid + ask) / 2;
    else if (bid > 0)
        ref = bid;
    else if (ask > 0)
        ref = ask;
    else if (grid.anchorPrice() > 0)
        ref = grid.anchorPrice();
    const double step = grid.rowStep();
    if (!(ref > 0) || step <= 0 || grid.anchorPrice() <= 0)
        return kNoPriceY;
    // Bid 100.00 and ask 100.25 on a step of 0.25 give a mid of 100.125, which is 400.5 steps; the
    // half rounds up and the line sits on the row of 100.25.
    const double snapped = std::round(ref / step) * step;
    return float(grid.fractionalRowForPrice(snapped) * grid.rowHeight() + grid.rowsTop() + grid.rowHeight() / 2
                 + grid.scrollFrac() * grid.rowHeight());
}

void DomBasketPainter::paintLegs(QPainter& painter, const QRectF& area, float priceY, const QList<Mag7Leg>& legs,
                                 const std::vector<float>& bars)
{
    const float y = priceY;
    painter.fillRect(QRectF(area.x(), y - 0.5, area.width(), 1), argbColor(DomPalette::midLine));
    // The bars may not have been stepped to a new set of legs yet, so only indexes present in both
    // are drawn. The price line above is painted even with no legs.
    const qsizetype n = std::min(legs.size(), qsizetype(bars.size()));
    if (n == 0)
        return;
    const double reach = kLegReach * area.height();
    // Seven legs in a width of 140 give slots of 20, bars of 9 and letter boxes of 12 by 12.
    const double slot = area.width() / double(n);
    const double bw = std::min(slot / 2, 9.0);
    const double lw = std::max(bw + 3, 12.0);
    const double lh = std::min(lw, 13.0);
    const QFont font = makeMonoFont(kBasketLegFontPt, true);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (qsizetype i = 0; i < n; ++i) {
        const double v = bars[size_t(i)];
        const double cx = area.x() + (double(i) + 0.5) * slot;
        const double length = std::abs(v) * reach;
        QColor color = argbColor(v >= 0 ? kBasketLegUpColor : kBasketLegDownColor);
        if (length >= 1) {
            QColor bar = color;
            bar.setAlpha(kBasketLegBarAlpha);
            painter.fillRect(v >= 0 ? QRectF(cx - bw / 2, y - length, bw, length) : QRectF(cx - bw / 2, y, bw, length),
                             bar);
        }
        // The letter box sits at the bar's free end but is kept inside the area, so at kNoPriceY
        // the boxes line up along the top edge. The inner max keeps the upper bound from falling
        // below the lower one in an area shorter than a box, which std::clamp doesn't allow.
        const double boxY = std::clamp(v >= 0 ? y - length - lh : y + length, area.top(),
                                       std::max(area.top(), area.bottom() - lh));
        painter.fillRect(QRectF(cx - lw / 2, boxY, lw, lh), color);
        const QString letter = legs.at(i).letter.left(1);
        painter.setPen(Qt::white);
        drawText(painter, QPointF(cx - metrics.horizontalAdvance(letter) / 2, boxY + 0.74 * lh), letter);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void DomBasketPainter::paintFootprintPanel(QPainter& painter, const QRectF& area, DomBasketStrip& basket, bool eurex)
{
    if (area.width() <= 4 || area.height() <= 0)
        return;
    if (basket.candles().isEmpty()) {
        basket.dropPanel();
        painter.fillRect(area, argbColor(DomPalette::basketPanelBg));
    } else {
        // The candles change at most every 300 ms; the frames in between reuse the picture.
        const QRect pixels(int(std::floor(area.left())), int(std::floor(area.top())),
                           int(std::ceil(area.right()) - std::floor(area.left())),
                           int(std::ceil(area.bottom()) - std::floor(area.top())));
        // The strip repaints when its version, the area or the pixel size changes and knows
        // nothing else the painting reads. The frame and the title, which depends on `eurex`, are
        // therefore drawn outside the picture on every call; a new input to the lambda has to
        // enter the strip's key.
        const QImage& picture = basket.panel(area, pixels, [&](QPainter& cached) {
            cached.fillRect(area, argbColor(DomPalette::basketPanelBg));
            // The scale lets buckets run past the panel's height, and paintCandles doesn't clip
            // them itself.
            cached.setClipRect(area);
            paintCandles(cached, area, basket.candles());
        });
        painter.drawImage(pixels.topLeft(), picture);
    }
    painter.setPen(QPen(argbColor(DomPalette::border), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
    const char* title = eurex ? kFdaxFootprintTitle : kMag7FootprintTitle;
    drawText(painter, QString::fromLatin1(title), area.x() + 2, area.y() - 3, makeMonoFont(kBasketTitlePt, false),
             kBasketTitleColor);
}

} // namespace veltrane

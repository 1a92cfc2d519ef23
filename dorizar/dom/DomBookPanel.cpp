/*
 * Draws the whole depth profile of a DomBookMemory as horizontal bars in a narrow panel, then lays
 * the ladder's range, the mid price and the flow marks over it. paintBeside works out the area and
 * the overlay from the grid and hands both to paint. paint gets the bars through paintLevels,
 * directly or by way of a cached image, and ends with paintOverlays. paintLevels leaves the price
 * range in low_ and high_, and paintOverlays places everything by that range, so the bars have to
 * come first.
 */
#include "dom/DomBookPanel.h"

#include "dom/DomFlowDetector.h"
#include "dom/DomHeaderStrip.h"
#include "dom/DomPalette.h"
#include "dom/DomRowGrid.h"
#include "dom/LadderPriceKey.h"
#include "dom/LadderTextImages.h"
#include "ui/ArgbColor.h"
#include "ui/Translate.h"

#include <QPainter>

#include <algorithm>
#include <bit>
#include <cmath>

namespace veltrane {

namespace {

constexpr uint32_t kBookMidLine = 0xffffc24du;
constexpr uint32_t kBookTitleColor = 0xff6a6a72u;
constexpr double kBookTitlePt = 8.5;
constexpr int kBookRangeAlpha = 204;

// The more settled a mark's state, the more opaque it is: 255 once confirmed, 176 while forming,
// and 112 for every other state, so a state without a case here still shows faintly.
int flowMarkAlpha(uint8_t state)
{
    switch (state) {
    case FlowMark::Confirmed:
        return 255;
    case FlowMark::Forming:
        return 176;
    default:
        return 112;
    }
}

// The flow marks show while the book and the detector's last reading are this fresh.
constexpr int64_t kBookMarksFreshMs = 5000;

} // namespace

// Takes two passes over both sides: the first finds the price range and the largest size, the
// second draws bars scaled to them. It works in the coordinates of area, so the caller decides
// whether they land on the canvas or, after a translate, in the cached image.
void DomBookPanel::paintLevels(QPainter& painter, const QRectF& area, const DomBookMemory& book, double priceUnit)
{
    // The extremes start swapped so that the first price replaces both. An empty book leaves low
    // above high, which paintOverlays reads as no range.
    double lo = 1e18;
    double hi = -1e18;
    int largest = 1;
    for (const DomSizeMap* side : {&book.depthProfileBids(), &book.depthProfileAsks()}) {
        for (auto it = side->cbegin(); it != side->cend(); ++it) {
            const double price = ladderKeyPrice(it.key());
            lo = std::min(lo, price);
            hi = std::max(hi, price);
            largest = std::max(largest, it.value());
        }
    }
    painter.fillRect(area, argbColor(DomPalette::bookBg));
    // Stored before the early return, so a book with one price or none also replaces the range of
    // the book before and the overlays don't use an old scale.
    low_ = lo;
    high_ = hi;
    maxSize_ = largest;
    // A single price gives a range of zero, and the divisions below need more than that; such a
    // book shows just the background.
    if (!(hi > lo))
        return;
    const double range = hi - lo;
    const double unit = priceUnit;
    // One price unit's share of the height, plus 0.6 so that neighbouring bars overlap slightly,
    // and at least 1 pixel. With a height of 800, a unit of 0.25 and a range of 100 that is 2 +
    // 0.6 = 2.6 pixels. Without a unit the bars are 2 pixels high.
    const double barH = unit > 0 ? std::max(area.height() * unit / range + 0.6, 1.0) : 2.0;
    painter.save();
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const auto paintSide = [&](const DomSizeMap& side, const std::array<uint32_t, 4>& ramp) {
        for (auto it = side.cbegin(); it != side.cend(); ++it) {
            const double price = ladderKeyPrice(it.key());
            const double share = std::min(double(it.value()) / largest, 1.0);
            const double length = std::max(1.0, area.width() * share);
            // Splits the share of the largest size into four equal steps of the ramp: 0.25 gives
            // index 0, 0.26 gives ceil(1.04) - 1 = 1, and 1.0 gives 3. The clamp catches a share
            // of 0, which would give -1.
            const int shade = std::clamp(int(std::ceil(4 * share)) - 1, 0, 3);
            // The highest price lies on the top edge and the lowest on the bottom one; each bar is
            // centred on its price, so the outermost two are half cut by the clip.
            const double y = area.top() + (hi - price) / range * area.height();
            painter.fillRect(QRectF(area.x(), y - barH / 2, length, barH), argbColor(ramp[size_t(shade)]));
        }
    };
    paintSide(book.depthProfileBids(), DomPalette::bidDepthRamp);
    paintSide(book.depthProfileAsks(), DomPalette::askDepthRamp);
    painter.restore();
}

// Mixes in everything paintLevels depends on: the profile's version stands for the sizes, the
// other values for geometry and bar height. A new input to paintLevels has to be added here too,
// or the cached image goes on showing the old result.
uint64_t DomBookPanel::keyOf(const QRectF& area, const DomBookMemory& book, double priceUnit)
{
    uint64_t key = book.depthProfileVersion();
    for (const double value : {area.x(), area.width(), area.y(), area.height(), priceUnit})
        key = fingerprintMix(key, value);
    return key;
}

DomBookPanelOverlay DomBookPanel::overlayFor(const DomRowGrid& grid, const DomBookPanelMarket& market)
{
    DomBookPanelOverlay overlay;
    overlay.hasRows = grid.anchorPrice() > 0 && !grid.rows().empty();
    if (overlay.hasRows) {
        overlay.topRowPrice = grid.rows().front().price;
        overlay.bottomRowPrice = grid.rows().back().price;
    }
    // A mid needs both sides of the quote; with one missing the anchor takes its place.
    overlay.mid = market.bid > 0 && market.ask > 0 ? (market.bid + market.ask) / 2 : grid.anchorPrice();
    const int64_t now = market.nowMs;
    // Both times must be at least 1, since 0 means nothing was read yet. An age of exactly 5000 ms
    // still counts as fresh.
    const bool marksFresh = market.flow && market.flow->hasMarks() && market.lastBookMs >= 1
                            && now - market.lastBookMs <= kBookMarksFreshMs && market.flowLastMs >= 1
                            && now - market.flowLastMs <= kBookMarksFreshMs;
    overlay.marks = marksFresh ? market.flow : nullptr;
    overlay.nowMs = now;
    return overlay;
}

void DomBookPanel::paintBeside(QPainter& painter, const DomColumnSpan& column, const DomRowGrid& grid,
                               const DomBookMemory& book, const DomBookPanelMarket& market, bool cache,
                               LadderTextImages& images)
{
    const float ladderH = float(grid.visibleRows()) * grid.rowHeight();
    if (column.w <= 4 || ladderH <= 0)
        return;
    if (book.depthProfileBids().isEmpty() && book.depthProfileAsks().isEmpty())
        return;
    const QRectF area(column.x, grid.rowsTop(), column.w, ladderH);
    // The bars are as high as one tick of the book; until that tick is known the ladder's row step
    // serves instead.
    const double priceUnit = grid.bookTick() > 0 ? grid.bookTick() : grid.rowStep();
    paint(painter, area, book, priceUnit, cache, overlayFor(grid, market), images);
}

void DomBookPanel::paint(QPainter& painter, const QRectF& area, const DomBookMemory& book, double priceUnit,
                         bool cache, const DomBookPanelOverlay& overlay, LadderTextImages& images)
{
    if (!cache) {
        paintLevels(painter, area, book, priceUnit);
        // The range now belongs to a paint that never reached the image, so the next cached call
        // has to paint again even if its key matches.
        valid_ = false;
    } else {
        const uint64_t key = keyOf(area, book, priceUnit);
        if (!valid_ || key != key_) {
            // Rounds outward to whole pixels so that a fractional area fits entirely: left 10.4
            // and right 50.2 give pixels 10 to 51, a width of 41.
            const QRect pixels(int(std::floor(area.left())), int(std::floor(area.top())),
                               int(std::ceil(area.right()) - std::floor(area.left())),
                               int(std::ceil(area.bottom()) - std::floor(area.top())));
            if (pixels.width() < 1 || pixels.height() < 1) {
                image_ = QImage();
            } else {
                if (image_.size() != pixels.size())
                    image_ = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
                // The image is reused while its size stays the same, so the old bars must be
                // cleared first.
                image_.fill(Qt::transparent);
                QPainter cached(&image_);
                // Moves the area's top left pixel to the image's origin, so paintLevels can use
                // the same coordinates as on the canvas; origin_ later puts the image back in that
                // place.
                cached.translate(-pixels.topLeft());
                paintLevels(cached, area, book, priceUnit);
                cached.end();
                origin_ = pixels.topLeft();
                ++paints_;
            }
            // Also set when the area had no pixels: the null image is then skipped below, with no
            // new attempt until the key changes.
            valid_ = true;
            key_ = key;
        }
        if (!image_.isNull())
            painter.drawImage(origin_, image_);
    }
    paintOverlays(painter, area, overlay, images);
}

void DomBookPanel::paintOverlays(QPainter& painter, const QRectF& area, const DomBookPanelOverlay& overlay,
                                 LadderTextImages& images) const
{
    const int64_t now = overlay.nowMs;
    // Without a real range yOf would divide by zero or turn upside down, so only the border and
    // the title are drawn.
    if (low_ < high_) {
        const double range = high_ - low_;
        const auto yOf = [&](double price) { return area.top() + (high_ - price) / range * area.height(); };
        painter.save();
        painter.setClipRect(area);

        if (overlay.hasRows) {
            const double y1 = yOf(overlay.topRowPrice);
            const double y2 = yOf(overlay.bottomRowPrice);
            QColor accent = argbColor(DomPalette::accent);
            accent.setAlpha(kBookRangeAlpha);
            painter.setPen(QPen(accent, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(area.x() + 0.5, std::min(y1, y2), area.width() - 1, std::abs(y2 - y1)));
        }

        const double mid = overlay.mid;
        if (mid >= low_ && mid <= high_)
            painter.fillRect(QRectF(area.x(), yOf(mid) - 0.5, area.width(), 1), argbColor(kBookMidLine));

        if (overlay.marks) {
            painter.setRenderHint(QPainter::Antialiasing, false);
            for (const FlowMark& mark : overlay.marks->marks()) {
                if (!mark.isVisible(now, overlay.marks->config()) || mark.price1 < low_ || mark.price1 > high_)
                    continue;
                QColor color = argbColor(mark.isBid ? DomPalette::bidCap : DomPalette::askCap);
                color.setAlpha(flowMarkAlpha(mark.state));
                const double y1 = yOf(mark.price1);
                // A stop run also gets a thin line between its two prices, provided the second
                // lies in the range too; otherwise only the tick at price1 remains.
                if (mark.kind == FlowMark::StopRun && mark.price2 >= low_ && mark.price2 <= high_) {
                    const double y2 = yOf(mark.price2);
                    painter.fillRect(QRectF(area.right() - 4, std::min(y1, y2), 1, std::max(std::abs(y2 - y1), 1.0)),
                                     color);
                }
                painter.fillRect(QRectF(area.right() - 5, y1 - 1, 3, 2), color);
            }
        }
        // Ends the clip before the border and the title, because the title's baseline lies 3
        // pixels above the area and would be cut off.
        painter.restore();
    }
    painter.setPen(QPen(argbColor(DomPalette::border), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
    images.drawShaped(painter, translate(QStringLiteral("BOOK")), area.x() + 2, area.y() - 3,
                      makeMonoSkFont(kBookTitlePt, false), kBookTitleColor);
}

} // namespace veltrane

// The book panel beside the ladder: the whole book of the last depth frame squeezed into
// the panel's height, with the range the ladder shows, the mid price and the recent flow
// marks on top. The full-book paint is cached on raster canvases; only the overlays are
// drawn every frame.
#include "dom/DomV2Window.h"

#include "dom/DomPalette.h"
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
constexpr int64_t kBookMarksFreshMs = 5000;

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

} // namespace

double DomV2Window::bookPriceUnit() const
{
    return grid_.bookTick() > 0 ? grid_.bookTick() : rowStep();
}

void DomV2Window::paintBookLevels(QPainter& painter, const QRectF& area)
{
    double lo = 1e18;
    double hi = -1e18;
    int largest = 1;
    for (const DomSizeMap* side : {&bookMemory_.depthProfileBids(), &bookMemory_.depthProfileAsks()}) {
        for (auto it = side->cbegin(); it != side->cend(); ++it) {
            const double price = ladderKeyPrice(it.key());
            lo = std::min(lo, price);
            hi = std::max(hi, price);
            largest = std::max(largest, it.value());
        }
    }
    painter.fillRect(area, argbColor(DomPalette::bookBg));
    bookPanel_.low = lo;
    bookPanel_.high = hi;
    bookPanel_.maxSize = largest;
    if (!(hi > lo))
        return;
    const double range = hi - lo;
    const double unit = bookPriceUnit();
    const double barH = unit > 0 ? std::max(area.height() * unit / range + 0.6, 1.0) : 2.0;
    painter.save();
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const auto paintSide = [&](const DomSizeMap& side, const std::array<uint32_t, 4>& ramp) {
        for (auto it = side.cbegin(); it != side.cend(); ++it) {
            const double price = ladderKeyPrice(it.key());
            const double share = std::min(double(it.value()) / largest, 1.0);
            const double length = std::max(1.0, area.width() * share);
            const int shade = std::clamp(int(std::ceil(4 * share)) - 1, 0, 3);
            const double y = area.top() + (hi - price) / range * area.height();
            painter.fillRect(QRectF(area.x(), y - barH / 2, length, barH), argbColor(ramp[size_t(shade)]));
        }
    };
    paintSide(bookMemory_.depthProfileBids(), DomPalette::bidDepthRamp);
    paintSide(bookMemory_.depthProfileAsks(), DomPalette::askDepthRamp);
    painter.restore();
}

uint64_t DomV2Window::bookPanelKey(const QRectF& area) const
{
    uint64_t key = bookMemory_.depthProfileVersion();
    for (const double value : {area.x(), area.width(), area.y(), area.height(), bookPriceUnit()})
        key = fingerprintMix(key, value);
    return key;
}

void DomV2Window::paintBookPanel(QPainter& painter, int64_t now)
{
    const DomColumnSpan& panel = frameLayout_.depthProfile;
    const float ladderH = float(grid_.visibleRows()) * grid_.rowHeight();
    if (switches_.mag7 || panel.w <= 4 || ladderH <= 0)
        return;
    if (bookMemory_.depthProfileBids().isEmpty() && bookMemory_.depthProfileAsks().isEmpty())
        return;
    const QRectF area(panel.x, grid_.rowsTop(), panel.w, ladderH);

    if (gl_.active()) {
        paintBookLevels(painter, area);
        bookPanel_.valid = false;
    } else {
        const uint64_t key = bookPanelKey(area);
        if (!bookPanel_.valid || key != bookPanel_.key) {
            const QRect pixels(int(std::floor(area.left())), int(std::floor(area.top())),
                               int(std::ceil(area.right()) - std::floor(area.left())),
                               int(std::ceil(area.bottom()) - std::floor(area.top())));
            if (pixels.width() < 1 || pixels.height() < 1) {
                bookPanel_.image = QImage();
            } else {
                if (bookPanel_.image.size() != pixels.size())
                    bookPanel_.image = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
                bookPanel_.image.fill(Qt::transparent);
                QPainter cached(&bookPanel_.image);
                cached.translate(-pixels.topLeft());
                paintBookLevels(cached, area);
                cached.end();
                bookPanel_.origin = pixels.topLeft();
                ++bookPanel_.paints;
            }
            bookPanel_.valid = true;
            bookPanel_.key = key;
        }
        if (!bookPanel_.image.isNull())
            painter.drawImage(bookPanel_.origin, bookPanel_.image);
    }
    paintBookOverlays(painter, area, now);
}

void DomV2Window::paintBookOverlays(QPainter& painter, const QRectF& area, int64_t now)
{
    if (bookPanel_.low < bookPanel_.high) {
        const double range = bookPanel_.high - bookPanel_.low;
        const auto yOf = [&](double price) { return area.top() + (bookPanel_.high - price) / range * area.height(); };
        painter.save();
        painter.setClipRect(area);

        if (grid_.anchorPrice() > 0 && !grid_.rows().empty()) {
            const double y1 = yOf(grid_.rows().front().price);
            const double y2 = yOf(grid_.rows().back().price);
            QColor accent = argbColor(DomPalette::accent);
            accent.setAlpha(kBookRangeAlpha);
            painter.setPen(QPen(accent, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(area.x() + 0.5, std::min(y1, y2), area.width() - 1, std::abs(y2 - y1)));
        }

        const double mid = quote_.bid > 0 && quote_.ask > 0 ? (quote_.bid + quote_.ask) / 2 : grid_.anchorPrice();
        if (mid >= bookPanel_.low && mid <= bookPanel_.high)
            painter.fillRect(QRectF(area.x(), yOf(mid) - 0.5, area.width(), 1), argbColor(kBookMidLine));

        const bool marksFresh = flowDetector_.hasMarks() && guards_.lastBookMs >= 1
                                && now - guards_.lastBookMs <= kBookMarksFreshMs && flowDetectorLastMs_ >= 1
                                && now - flowDetectorLastMs_ <= kBookMarksFreshMs;
        if (marksFresh) {
            painter.setRenderHint(QPainter::Antialiasing, false);
            for (const FlowMark& mark : flowDetector_.marks()) {
                if (!mark.isVisible(now, flowDetector_.config()) || mark.price1 < bookPanel_.low
                    || mark.price1 > bookPanel_.high)
                    continue;
                QColor color = argbColor(mark.isBid ? DomPalette::bidCap : DomPalette::askCap);
                color.setAlpha(flowMarkAlpha(mark.state));
                const double y1 = yOf(mark.price1);
                if (mark.kind == FlowMark::StopRun && mark.price2 >= bookPanel_.low && mark.price2 <= bookPanel_.high) {
                    const double y2 = yOf(mark.price2);
                    painter.fillRect(QRectF(area.right() - 4, std::min(y1, y2), 1, std::max(std::abs(y2 - y1), 1.0)),
                                     color);
                }
                painter.fillRect(QRectF(area.right() - 5, y1 - 1, 3, 2), color);
            }
        }
        painter.restore();
    }
    painter.setPen(QPen(argbColor(DomPalette::border), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
    textImages_.drawShaped(painter, translate(QStringLiteral("BOOK")), area.x() + 2, area.y() - 3,
                           makeMonoSkFont(kBookTitlePt, false), kBookTitleColor);
}

} // namespace veltrane

#include "dom/DomRowsBackdrop.h"

#include "dom/DomPalette.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace veltrane {

namespace {

constexpr uint32_t kRowRuleColor = 0x22000000u;
constexpr int kColumnRuleAlpha = 136;
constexpr int kSpreadLineAlpha = 128;

// x × a / 255 on each of a premultiplied pixel's channels, rounded as the raster engine rounds.
uint32_t gridByteMul(uint32_t x, uint32_t a)
{
    uint32_t t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = x + ((x >> 8) & 0xff00ffu) + 0x800080u;
    x &= 0xff00ff00u;
    return x | t;
}

// The premultiplied pixel the raster engine blends for a colour: what it leaves painted
// over nothing. The last few colours asked for are kept.
uint32_t gridRasterPixel(QRgb argb)
{
    struct Entry {
        QRgb argb = 0;
        uint32_t pixel = 0;
        bool set = false;
    };
    static std::array<Entry, 4> known;
    static size_t next = 0;
    for (const Entry& e : known)
        if (e.set && e.argb == argb)
            return e.pixel;
    QImage one(1, 1, QImage::Format_ARGB32_Premultiplied);
    one.fill(Qt::transparent);
    {
        QPainter painter(&one);
        painter.fillRect(QRect(0, 0, 1, 1), QColor::fromRgba(argb));
    }
    const uint32_t pixel = *reinterpret_cast<const uint32_t*>(one.constScanLine(0));
    known[next] = {argb, pixel, true};
    next = (next + 1) % known.size();
    return pixel;
}

// Source-over of one premultiplied pixel over the area's pixels, the area clipped to `clip`.
void blendGridArea(QImage& image, const QRect& area, const QRect& clip, uint32_t pixel)
{
    const QRect r = area.intersected(clip);
    if (r.isEmpty() || pixel == 0)
        return;
    const uint32_t inverse = 255 - (pixel >> 24);
    const qsizetype stride = image.bytesPerLine();
    uchar* line = image.bits() + qsizetype(r.top()) * stride + qsizetype(r.left()) * 4;
    const int width = r.width();
    uint32_t under = *reinterpret_cast<const uint32_t*>(line);
    uint32_t blended = pixel + gridByteMul(under, inverse);
    if (width == 1 && inverse != 0) {
        // A column rule: one pixel a line, down the rows.
        for (int y = r.top(); y <= r.bottom(); ++y, line += stride) {
            auto* at = reinterpret_cast<uint32_t*>(line);
            if (*at != under) {
                under = *at;
                blended = pixel + gridByteMul(under, inverse);
            }
            *at = blended;
        }
        return;
    }
    for (int y = r.top(); y <= r.bottom(); ++y, line += stride) {
        auto* at = reinterpret_cast<uint32_t*>(line);
        if (inverse == 0) {
            std::fill_n(at, width, pixel);
            continue;
        }
        // Rules cross long runs of one colour: the last pixel's blend is kept.
        for (int x = 0; x < width; ++x) {
            if (at[x] != under) {
                under = at[x];
                blended = pixel + gridByteMul(under, inverse);
            }
            at[x] = blended;
        }
    }
}

} // namespace

void DomRowsBackdrop::fillBackground(QPainter& painter, int surfaceWidth, int surfaceHeight, const QRect& copiedBand)
{
    // The header strip and the tape strip with the footer below it are opaque and drawn
    // whole each frame; the band is copied in.
    const int top = int(kHeaderStripHeight);
    const int bottom = surfaceHeight - int(kDomFooterHeight + kDomBottomStripHeight);
    const QColor bg = QColor::fromRgba(DomPalette::frameBg);
    const QRect area(0, top, surfaceWidth, bottom - top);
    const QRect band = copiedBand.intersected(area);
    if (band.isEmpty()) {
        painter.fillRect(area, bg);
        return;
    }
    for (const QRect& part : {QRect(0, top, surfaceWidth, band.top() - top),
                              QRect(0, band.bottom() + 1, surfaceWidth, bottom - band.bottom() - 1),
                              QRect(0, band.top(), band.left(), band.height()),
                              QRect(band.right() + 1, band.top(), surfaceWidth - band.right() - 1, band.height())}) {
        if (!part.isEmpty())
            painter.fillRect(part, bg);
    }
}

void DomRowsBackdrop::paintRules(QPainter& painter, const DomFrameLayout& l, const DomFrameScales& s, int surfaceWidth,
                                 QImage* direct)
{
    if (l.rows < 1)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The bid and ask size columns carry no row rules.
    const QColor rowRule = QColor::fromRgba(kRowRuleColor);
    for (int r = 1; r < l.rows; ++r) {
        const float y = float(r) * l.rowH + l.rowsTop - 0.5f;
        painter.fillRect(QRectF(l.x0, y, l.bid.x - l.x0, 1), rowRule);
        painter.fillRect(QRectF(l.bid.right(), y, l.ask.x - l.bid.right(), 1), rowRule);
        painter.fillRect(QRectF(l.ask.right(), y, l.ladderRight - l.ask.right(), 1), rowRule);
    }

    // Column rules as aliased one-pixel lines in the pixel column a 1-wide rectangle at
    // x - 0.5 would fill: a tall rectangle fill is handed to Qt's painting threads, a
    // cosmetic line is not, and a dozen such hand-offs cost more than the lines.
    std::array<QLineF, 13> lines;
    size_t count = 0;
    const double top = l.rowsTop;
    const double bottom = l.rowsTop + float(l.rows) * l.rowH - 1;
    const auto rule = [&](float x) {
        const double column = std::floor(double(x));
        lines[count++] = QLineF(column, top, column, bottom);
    };
    for (const DomColumnSpan* column : {&l.delta, &l.levelTags, &l.tradeFlow, &l.bid, &l.bidFlow, &l.price,
                                        &l.askFlow, &l.ask, &l.gauge, &l.prints, &l.sellBuy})
        rule(column->x);
    rule(l.ladderRight);
    if (l.reconTape.w > 0)
        rule(l.reconTape.x);
    const QRgb columnRule = withAlpha(DomPalette::border, kColumnRuleAlpha);
    if (direct) {
        // A line one pixel wide costs the raster engine far more in set-up per pixel line
        // than in pixels; written here it costs the pixels alone.
        const QRect clip =
            QRectF(0, l.rowsTop, surfaceWidth, float(l.rows) * l.rowH).toAlignedRect().intersected(direct->rect());
        const uint32_t pixel = gridRasterPixel(columnRule);
        for (size_t i = 0; i < count; ++i) {
            const QLineF& line = lines[i];
            const int x = int(line.x1());
            blendGridArea(*direct, QRect(QPoint(x, int(line.y1())), QPoint(x, int(line.y2()))), clip, pixel);
        }
    } else {
        painter.setPen(QPen(QColor::fromRgba(columnRule), 0));
        painter.drawLines(lines.data(), int(count));
    }

    if (s.spreadShown) {
        const QColor spread = QColor::fromRgba(withAlpha(DomPalette::accent, kSpreadLineAlpha));
        const float width = l.ask.right() - l.bid.x;
        painter.fillRect(QRectF(l.bid.x, float(s.lastAskRow) * l.rowH + l.rowsTop - 0.5f, width, 1), spread);
        painter.fillRect(QRectF(l.bid.x, float(s.firstBidRow + 1) * l.rowH + l.rowsTop - 0.5f, width, 1), spread);
    }
    painter.restore();
}

} // namespace veltrane

// The ladder's row cells, painted into the row layer: the row band, book sizes and bars,
// price and level tags, cumulative depth, traded volume at each price (flow, delta,
// sell/buy), and the activity columns (trade flow, recent prints, recon tape).
#include "dom/DomRowCells.h"

#include "dom/DomPaintKey.h"
#include "dom/DomRowGrid.h"
#include "dom/DomRowLayer.h"
#include "dom/LadderPriceKey.h"
#include "dom/LadderTextImages.h"

#include "charts/ChartViewport.h"
#include "marketdata/PriceFormat.h"
#include "ui/ArgbColor.h"
#include "ui/UiPalette.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string_view>
#include <type_traits>
#include <utility>

namespace veltrane {

namespace {

constexpr uint32_t kWhite = 0xffffffffu;
constexpr uint32_t kCumAskFill = 0x306f140du;
constexpr uint32_t kCumBidFill = 0x302559adu;
constexpr uint32_t kSellBuyText = 0xfff0f0f4u;
constexpr uint32_t kNetBuyText = 0xff3b82f6u;
constexpr uint32_t kNetSellText = 0xffef4444u;
constexpr double kCumDepthFontSize = 8.5;
constexpr double kTagFontSize = 7;
constexpr int kImbalanceMinVolume = 8;
constexpr double kImbalanceRatio = 3;
constexpr double kFlowFadeSeconds = 30;

struct CompactText {
    std::array<char, 24> text{};
    int length = 0;
};

// "%.0f" of a whole number below a thousand, as printf writes it: a row paint formats
// hundreds of them, and printf's float path costs more than the rest of the cell.
bool wholeSizeTextInto(CompactText& out, double v, bool withSign)
{
    if (!(std::fabs(v) < 1000) || v != std::trunc(v) || (v == 0 && std::signbit(v)))
        return false;
    int n = int(v);
    int at = 0;
    if (n < 0) {
        out.text[size_t(at++)] = '-';
        n = -n;
    } else if (withSign) {
        out.text[size_t(at++)] = '+';
    }
    char digits[3];
    int count = 0;
    do {
        digits[count++] = char('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (count > 0)
        out.text[size_t(at++)] = digits[--count];
    out.text[size_t(at)] = '\0';
    out.length = at;
    return true;
}

CompactText compactSizeTextInto(double v, bool withSign, bool fractional)
{
    CompactText out;
    const char* sign = withSign && v >= 0 ? "+" : "";
    const double a = std::fabs(v);
    if (!(fractional && a > 0 && a < 100) && wholeSizeTextInto(out, v, withSign))
        return out;
    int n = 0;
    if (a >= 1'000'000)
        n = std::snprintf(out.text.data(), out.text.size(), "%s%.1fM", sign, v / 1'000'000);
    else if (a >= 10'000)
        n = std::snprintf(out.text.data(), out.text.size(), "%s%.0fK", sign, v / 1000);
    else if (a >= 1000)
        n = std::snprintf(out.text.data(), out.text.size(), "%s%.1fK", sign, v / 1000);
    else if (fractional && a > 0 && a < 100)
        n = std::snprintf(out.text.data(), out.text.size(), "%s%.2f", sign, v);
    else
        n = std::snprintf(out.text.data(), out.text.size(), "%s%.0f", sign, v);
    out.length = std::clamp(n, 0, int(out.text.size()) - 1);
    return out;
}

// clamp(v, lo, hi) that stays defined for a column narrower than lo.
double clampWidth(double v, double lo, double hi)
{
    return std::min(std::max(v, lo), hi);
}

// The pixels an aliased fill of the rectangle covers: the raster engine rounds its edges.
QRect filledPixels(const QRectF& r)
{
    return QRect(QPoint(qRound(r.left()), qRound(r.top())), QPoint(qRound(r.right()) - 1, qRound(r.bottom()) - 1));
}

// The volume cells (delta, both flow columns, sell/buy) read the traded profile, whose
// scales move every second, and nothing else of a row does. A row whose other cells keep
// out of the volume columns can have those columns cleared and repainted alone; every
// fill stays in its own column, so only texts can cross, and each is checked before it
// is drawn. The delta column reaches past the layer's left edge and the sell/buy column
// past its right edge, with the recent-prints and recon cells before it, painted again with
// it: nothing else of the row lies there, and sell/buy numbers often outgrow their halves
// (on a narrow ladder the last columns lie beyond the layer). The trade flow column, whose
// cell moves with each print and fades by the second, is repainted with them the same way.
enum VolumeSpan {
    kNotVolume = -1,
    kDeltaSpan = 0,
    kTradeFlowSpan,
    kBidFlowSpan,
    kAskFlowSpan,
    kSellBuySpan,
    kVolumeSpans
};

} // namespace

// Named: the ladder's row context, a member type, points at it.
namespace ladder_cells {

struct VolumeColumns {
    std::array<QRect, kVolumeSpans> spans; // the row's pixels of each volume column
    int rowTop = 0;
    int rowBottom = 0;                     // past the row's last pixel line
    bool apart = true;                     // the row's texts so far kept to their sides
    bool spills = false;                   // a text of the row reaches into the rows beside it
    bool volumeOnly = false;               // only the volume cells are being repainted

    void placeRow(const DomFrameLayout& l, float y, float rowH)
    {
        const DomColumnSpan* columns[kVolumeSpans] = {&l.delta, &l.tradeFlow, &l.bidFlow, &l.askFlow, &l.sellBuy};
        for (int k = 0; k < kVolumeSpans; ++k)
            spans[size_t(k)] = filledPixels(QRectF(columns[k]->x, y, columns[k]->w, rowH));
        // Ink past the layer's edges lands nowhere.
        constexpr int kBeyond = 1 << 28;
        spans[kDeltaSpan].setLeft(-kBeyond);
        QRect& sellBuy = spans[kSellBuySpan];
        sellBuy.setLeft(qRound(l.prints.x));
        sellBuy.setRight(kBeyond);
        const QRect band = filledPixels(QRectF(0, y, 1, rowH));
        rowTop = band.top();
        rowBottom = band.bottom() + 1;
        apart = true;
        spills = false;
    }
    // Whether a text with this ink, its baseline origin at (x, y), may be drawn now.
    bool admit(const std::optional<QRect>& ink, int span, int x, int y)
    {
        if (!ink) {
            apart = false;
            spills = true;
            return !volumeOnly;
        }
        if (ink->isEmpty())
            return true;
        const QRect area = ink->translated(x, y);
        if (area.top() < rowTop || area.bottom() >= rowBottom)
            spills = true;
        if (span != kNotVolume) {
            if (!spans[size_t(span)].contains(area)) {
                apart = false;
                return !volumeOnly;
            }
            return true;
        }
        for (const QRect& column : spans) {
            if (!column.isEmpty() && area.left() <= column.right() && area.right() >= column.left())
                apart = false;
        }
        return true;
    }
};

} // namespace ladder_cells

using ladder_cells::VolumeColumns;

namespace {

// Cell texts sit on whole pixels, so each one can come from the ladder's text images.
void drawCellText(LadderTextImages& images, QPainter& painter, const char* text, double x, double y,
                  const SkFont& font, uint32_t argb, VolumeColumns* volume, int span = kNotVolume)
{
    const int px = int(std::lround(x));
    const int py = int(std::lround(y));
    if (volume && !volume->admit(images.inkArea(painter, text, font), span, px, py))
        return;
    images.draw(painter, text, px, py, font, argb);
}

double compactTextWidth(const SkFont& font, const CompactText& t)
{
    return measureSkText(font, t.text.data(), std::size_t(t.length));
}

uint32_t opaque(const QColor& c)
{
    return c.rgba() | 0xff000000u;
}

// Rows far from the current price fade a little, so the touch stands out.
std::pair<int, int> domRowFadeAlphas(double price, double curRowPrice, double step)
{
    if (!(curRowPrice > 0 && step > 0))
        return {255, 255};
    const double f = std::clamp((std::fabs(price - curRowPrice) / step - 5) / 25, 0.0, 1.0);
    return {int(std::lround((1 - 0.15 * f) * 255)), int(std::lround((1 - 0.08 * f) * 255))};
}

// A bar's share of its column: the size against the frame's scale, at most all of it.
double domBarRatio(double value, double scale)
{
    return std::min(1.0, value / scale);
}

// A flow cell's tint: solid on an imbalance, else by its share of the busiest price.
int flowCellAlpha(double volume, double volMax, bool imbalance)
{
    return imbalance ? 255 : 40 + int(std::min(1.0, volume / volMax) * 88);
}

// The delta bar, right-aligned in its column, as long as the delta against the frame's scale.
QRectF deltaBarRect(const DomColumnSpan& column, double delta, double deltaScale, float y, float rowH)
{
    const double r = std::min(1.0, std::fabs(delta) / deltaScale);
    const double w = clampWidth(r * column.w, 2, column.w);
    return QRectF(column.right() - w, y + rowH * 0.4, w, rowH * 0.6);
}

} // namespace

QString DomRowCells::compactSizeText(double value, bool withSign, bool fractional)
{
    const CompactText t = compactSizeTextInto(value, withSign, fractional);
    return QString::fromLatin1(t.text.data(), t.length);
}

// The row fonts depend on the row height alone.
struct DomRowCells::Fonts {
    explicit Fonts(float h)
        : rowH(h)
        , cell(makeMonoSkFont(std::min(9.5, h - 2.0), false))
        , cellBold(makeMonoSkFont(std::min(9.5, h - 2.0), true))
        , price(makeMonoSkFont(std::min(9.5, h - 2.0), false))
        , priceBold(makeMonoSkFont(std::min(9.5, h - 2.0), true))
        , small(makeMonoSkFont(std::min(8.5, h - 3.0), false))
        , tiny(makeMonoSkFont(std::min(8.0, h - 3.0), false))
        , tinyBold(makeMonoSkFont(std::min(8.0, h - 3.0), true))
        , tag(makeMonoSkFont(kTagFontSize, false))
        , depth(makeMonoSkFont(kCumDepthFontSize, false))
    {
    }

    float rowH;
    SkFont cell, cellBold, price, priceBold, small, tiny, tinyBold, tag, depth;
};

// What every cell of one layer paint shares.
struct DomRowCells::Context {
    const Inputs& in;
    const DomFrameLayout& l;
    const DomFrameScales& s;
    const Fonts& f;
    LadderTextImages& textImages;
    int layerHeight = 0;
    float layerTop = 0;
    float rowH = 0;
    int fontPx = 0;
    double step = 0;
    float bandRight = 0;
    uint32_t up = 0;
    uint32_t down = 0;
    VolumeColumns* volume = nullptr;
};

const DomRowCells::Fonts& DomRowCells::fontsFor(float rowH)
{
    if (!fonts_ || fonts_->rowH != rowH)
        fonts_ = std::make_shared<Fonts>(rowH);
    return *fonts_;
}

// Running depth outward from the touch: asks summed upward from the best ask row, bids
// downward from the best bid row.
void DomRowCells::computeCumulativeDepth(const std::vector<DomRow>& rows)
{
    const int n = int(rows.size());
    depth_.values.assign(size_t(n), 0.0);
    int firstBid = -1;
    int lastAsk = -1;
    for (int i = 0; i < n; ++i) {
        if (firstBid < 0 && rows[size_t(i)].bidSize != 0)
            firstBid = i;
        if (rows[size_t(i)].askSize != 0)
            lastAsk = i;
    }
    double acc = 0;
    for (int i = lastAsk; i >= 0; --i) {
        acc += rows[size_t(i)].askSize;
        depth_.values[size_t(i)] = acc;
    }
    acc = 0;
    for (int i = firstBid; i >= 0 && i < n; ++i) {
        acc += rows[size_t(i)].bidSize;
        depth_.values[size_t(i)] = acc;
    }
    depth_.max = depth_.values.empty()
                               ? 0
                               : *std::max_element(depth_.values.begin(), depth_.values.end());
    depth_.firstBidRow = firstBid;
    depth_.lastAskRow = lastAsk;
}

bool DomRowCells::paint(DomRowLayer& layer, LadderTextImages& images, const Inputs& in, Mode mode, float layerTop)
{
    const DomFrameLayout& l = in.layout;
    const int layerRows = int(layer.rowSnapshot.size());
    if (in.cumDepth)
        computeCumulativeDepth(layer.rowSnapshot);
    labels_.reset(layerRows, l.rowH, in.scales.frame().decimals, in.scales.frame().is32nds, in.grid.baseTick());

    Context c{in, l, in.scales.frame(), fontsFor(l.rowH), images};
    c.layerHeight = layer.surface.height();
    c.layerTop = layerTop;
    c.rowH = l.rowH;
    c.fontPx = l.fontPx;
    c.step = in.grid.rowStep();
    c.bandRight = l.depthProfile.w > 0 ? l.depthProfile.x : l.ladderRight;
    c.up = opaque(uiPalette().positive);
    c.down = opaque(uiPalette().negative);
    VolumeColumns volume;
    c.volume = &volume;

    const uint64_t layerKey = layerPaintKey(c);
    const bool fullPaint =
        mode == Mode::All || layerKey != layer.key || layer.rowKeys.size() != size_t(layerRows);
    layer.paintedRows.clear();
    layer.volumeOnlyRows.clear();
    if (fullPaint) {
        layer.rowKeys.assign(size_t(layerRows), 0);
        layer.rowVolumeKeys.assign(size_t(layerRows), 0);
        layer.rowVolumeApart.assign(size_t(layerRows), false);
        layer.rowSpills.assign(size_t(layerRows), false);
        layer.key = layerKey;
        layer.opaqueBand = opaqueRowBand(c, layerRows);
    }
    // What each row needs: nothing, its volume columns, or the whole row.
    enum RowRepaint : uint8_t { kKeep, kVolume, kWhole };
    std::vector<uint8_t>& repaint = layer.rowScratch;
    repaint.assign(size_t(layerRows), kKeep);
    bool anyRow = false;
    for (int i = 0; i < layerRows; ++i) {
        const RowPaintKeys keys = rowPaintKeys(c, i, layer.rowSnapshot[size_t(i)]);
        const bool restSame = !fullPaint && keys.rest == layer.rowKeys[size_t(i)];
        if (restSame && keys.volume == layer.rowVolumeKeys[size_t(i)])
            continue;
        layer.rowKeys[size_t(i)] = keys.rest;
        layer.rowVolumeKeys[size_t(i)] = keys.volume;
        repaint[size_t(i)] = restSame && layer.rowVolumeApart[size_t(i)] ? kVolume : kWhole;
        anyRow = true;
    }
    if (!anyRow)
        return true;
    const auto spillsInto = [&](int i) {
        for (const int n : {i - 1, i + 1})
            if (n >= 0 && n < layerRows && layer.rowSpills[size_t(n)])
                return true;
        return false;
    };
    for (int i = 0; i < layerRows; ++i)
        if (repaint[size_t(i)] == kVolume && spillsInto(i))
            repaint[size_t(i)] = kWhole;

    // Drop the shared copy first, or painting would copy the whole layer.
    layer.image = QImage();
    QPainter painter(&layer.surface);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // A volume repaint that meets a text crossing into another column repaints the row whole.
    for (int i = 0; i < layerRows; ++i)
        if (repaint[size_t(i)] == kVolume && !paintRowVolumeCells(painter, c, i, layer.rowSnapshot[size_t(i)]))
            repaint[size_t(i)] = kWhole;
    // Clearing a row wipes what the texts of the rows beside it drew into it, and leaves what
    // its own old texts drew into them: those rows are painted again after it, as a whole
    // repaint paints them.
    for (bool grew = !fullPaint; grew;) {
        grew = false;
        for (int i = 0; i < layerRows; ++i) {
            if (repaint[size_t(i)] != kWhole)
                continue;
            for (const int n : {i - 1, i + 1}) {
                const bool touched =
                    n >= 0 && n < layerRows && (layer.rowSpills[size_t(n)] || layer.rowSpills[size_t(i)]);
                if (touched && repaint[size_t(n)] != kWhole) {
                    repaint[size_t(n)] = kWhole;
                    grew = true;
                }
            }
        }
    }
    for (int i = 0; i < layerRows; ++i) {
        if (repaint[size_t(i)] == kKeep)
            continue;
        layer.paintedRows.push_back(i);
        if (repaint[size_t(i)] == kVolume)
            layer.volumeOnlyRows.push_back(i);
    }

    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (fullPaint)
        painter.fillRect(layer.surface.rect(), Qt::transparent);
    for (int i = 0; i < layerRows; ++i) {
        if (!fullPaint && repaint[size_t(i)] == kWhole)
            painter.fillRect(QRectF(0, float(i) * l.rowH + layerTop, in.surfaceWidth, l.rowH), Qt::transparent);
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (int i = 0; i < layerRows; ++i) {
        if (repaint[size_t(i)] != kWhole)
            continue;
        paintRowCells(painter, c, i, layer.rowSnapshot[size_t(i)]);
        layer.rowVolumeApart[size_t(i)] = volume.apart;
        layer.rowSpills[size_t(i)] = volume.spills;
    }
    painter.end();

    if (fullPaint || !layer.ink.knows(layer.surface, layer.opaqueBand)) {
        layer.ink.scan(layer.surface, layer.opaqueBand, 0, layer.surface.height());
    } else {
        // A row's texts reach into the rows beside it; a wide margin round each painted row
        // takes in all a repaint can have changed.
        const int margin = int(std::ceil(2 * l.rowH)) + 16;
        int from = 0;
        int to = 0;
        for (const int i : layer.paintedRows) {
            const int top = int(std::floor(float(i) * l.rowH + layerTop)) - margin;
            const int bottom = int(std::ceil(float(i + 1) * l.rowH + layerTop)) + margin;
            if (top > to) {
                layer.ink.scan(layer.surface, layer.opaqueBand, from, to);
                from = top;
            }
            to = std::max(to, bottom);
        }
        layer.ink.scan(layer.surface, layer.opaqueBand, from, to);
    }
    layer.image = layer.surface;
    return !fullPaint || mode == Mode::All;
}

// Clears the row's volume columns and paints them again over the row band; false, with
// nothing drawn outside those columns, when a new text would cross out of its column.
bool DomRowCells::paintRowVolumeCells(QPainter& painter, const Context& c, int i, const DomRow& row)
{
    const DomFrameLayout& l = c.l;
    const float y = float(i) * c.rowH + c.layerTop;
    VolumeColumns& volume = *c.volume;
    volume.placeRow(l, y, c.rowH);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& column : volume.spans)
        if (!column.isEmpty())
            painter.fillRect(column, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The band and its rule as the whole row has them, in these columns only.
    const float bandWidth = c.bandRight - l.x0;
    if (bandWidth > 1 && c.rowH >= 3) {
        const QRect band = filledPixels(QRectF(l.x0, y, bandWidth, c.rowH));
        const QRect rule = filledPixels(QRectF(l.x0, y + c.rowH - 1, bandWidth, 1));
        for (const QRect& column : volume.spans) {
            if (column.isEmpty())
                continue;
            painter.fillRect(band.intersected(column), argbColor(DomPalette::rowBg));
            painter.fillRect(rule.intersected(column), argbColor(DomPalette::rowRule));
        }
    }
    volume.volumeOnly = true;
    paintVolumeCells(painter, c, row, y);
    const int64_t key = ladderPriceKey(row.price);
    paintTradeFlowCell(painter, c, key, y);
    paintRecentPrintsCell(painter, c, key, y);
    if (l.reconTape.w > 0)
        paintReconTapeCell(painter, c, row.price, y);
    volume.volumeOnly = false;
    return volume.apart;
}

// The whole pixels every row's opaque band covers; empty when rows paint no band.
QRect DomRowCells::opaqueRowBand(const Context& c, int layerRows)
{
    const float bandWidth = c.bandRight - c.l.x0;
    if (!(bandWidth > 1 && c.rowH >= 3) || (DomPalette::rowBg >> 24) != 0xffu || layerRows < 1)
        return {};
    const int left = int(std::ceil(c.l.x0));
    const int top = int(std::ceil(c.layerTop));
    const int right = int(std::floor(c.bandRight));
    const int bottom = int(std::floor(c.layerTop + float(layerRows) * c.rowH));
    return right > left && bottom > top ? QRect(left, top, right - left, bottom - top) : QRect();
}

void DomRowCells::paintRowCells(QPainter& painter, const Context& c, int i, const DomRow& row)
{
    const DomFrameLayout& l = c.l;
    const DomFrameScales& s = c.s;
    const float rowH = c.rowH;
    const float y = float(i) * rowH + c.layerTop;
    const float mid = y + rowH * 0.5f;
    const int64_t key = ladderPriceKey(row.price);
    if (c.volume)
        c.volume->placeRow(l, y, rowH);

    const float bandWidth = c.bandRight - l.x0;
    if (bandWidth > 1 && rowH >= 3) {
        painter.fillRect(QRectF(l.x0, y, bandWidth, rowH), argbColor(DomPalette::rowBg));
        painter.fillRect(QRectF(l.x0, y + rowH - 1, bandWidth, 1), argbColor(DomPalette::rowRule));
    }
    const bool current = s.curRowKey >= 0 && key == s.curRowKey;

    const auto [barAlpha, textAlpha] = domRowFadeAlphas(row.price, s.curRowPrice, c.step);

    painter.fillRect(QRectF(l.bid.x, y, l.bid.w, rowH), argbColor(DomPalette::bidColumnBg));
    painter.fillRect(QRectF(l.ask.x, y, l.ask.w, rowH), argbColor(DomPalette::askColumnBg));
    paintLevelTags(painter, c, row, y);
    if (current)
        painter.fillRect(QRectF(l.price.x, y, l.price.w, rowH), argbColor(DomPalette::currentPriceBg));
    if (rowH >= kDomTextRowHeight)
        paintPriceText(painter, c, i, row, y, current, textAlpha);

    if (s.lastTradeKey >= 0 && key == s.lastTradeKey) {
        const float x = l.price.x;
        const QPointF triangle[3] = {{x + 1.5, mid - 3.5}, {x + 1.5, mid + 3.5}, {x + 7.5, mid}};
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(argbColor(c.in.prints.lastTradeIsBuy() ? c.up : c.down));
        painter.drawPolygon(triangle, 3);
        painter.restore();
    }

    paintTradeFlowCell(painter, c, key, y);

    if (l.cumDepth.w > 3 && size_t(i) < depth_.values.size() && depth_.values[size_t(i)] > 0) {
        const double v = depth_.values[size_t(i)];
        const double ratio = std::clamp(v / (depth_.max > 0 ? depth_.max : v), 0.0, 1.0);
        const bool askSide = depth_.firstBidRow < 0 || i < depth_.firstBidRow;
        const double barEnd = l.cumDepth.x + ratio * l.cumDepth.w;
        painter.fillRect(QRectF(l.cumDepth.x, y, ratio * l.cumDepth.w, rowH), argbColor(askSide ? kCumAskFill : kCumBidFill));
        if (rowH >= 8) {
            const CompactText t = compactSizeTextInto(v, false, false);
            drawCellText(c.textImages, painter, t.text.data(), barEnd - compactTextWidth(c.f.depth, t) - 3, y + c.fontPx, c.f.depth,
                         withAlpha(DomPalette::badgeText, 204), c.volume);
        }
    }

    paintBookCells(painter, c, i, row, y, barAlpha, textAlpha);
    paintVolumeCells(painter, c, row, y);

    // The size cell the last print hit: a buy lifted the ask, a sell hit the bid.
    if (c.in.prints.lastTradeRowKey() != 0 && c.in.prints.lastTradeRowKey() == key) {
        const DomColumnSpan& column = c.in.prints.lastTradeRowIsBuy() ? l.ask : l.bid;
        const uint32_t colour =
            c.in.prints.lastTradeRowIsBuy()
                ? (c.in.prints.lastTradeRowChanged() ? DomPalette::lastBuyHitNew : DomPalette::lastBuyHit)
                : (c.in.prints.lastTradeRowChanged() ? DomPalette::lastSellHitNew : DomPalette::lastSellHit);
        if (column.w > 1)
            drawSizeHighlight(painter, QRectF(column.x, y, column.w, rowH), colour, c.in.prints.lastTradeSize(), s.markScale,
                              barAlpha);
        // Its outline is stroked, and a stroke may reach the flow column beside it.
        if (c.volume)
            c.volume->apart = false;
    }

    paintRecentPrintsCell(painter, c, key, y);
    if (l.reconTape.w > 0)
        paintReconTapeCell(painter, c, row.price, y);
}

bool DomRowCells::levelTagOnRow(double price, int64_t rowKey, double baseTick)
{
    return price > 0 && baseTick > 0 && ladderPriceKey(std::round(price / baseTick) * baseTick) == rowKey;
}

void DomRowCells::paintLevelTags(QPainter& painter, const Context& c, const DomRow& row, float y)
{
    struct Tag {
        uint32_t colour;
        const char* name;
    };
    std::array<Tag, 2> tags{};
    int n = 0;
    const int64_t rowKey = ladderPriceKey(row.price);
    const auto collectLevelTag = [&](double price, uint32_t colour, const char* name) {
        if (n < int(tags.size()) && levelTagOnRow(price, rowKey, c.in.grid.baseTick()))
            tags[size_t(n++)] = {colour, name};
    };
    collectLevelTag(c.in.snapshot.vwap, DomPalette::vwapLabel, "VW");
    collectLevelTag(c.in.scales.visiblePoc(), DomPalette::warnAmber, "PC");
    if (n == 0)
        return;

    const DomColumnSpan& b = c.l.levelTags;
    const float mid = y + c.rowH * 0.5f;
    const float segment = (b.w - 2) / float(n);
    QList<float> placed;
    for (int j = 0; j < n; ++j) {
        painter.fillRect(QRectF(b.x + float(j) * segment, mid - 0.5f, segment, 1), argbColor(tags[size_t(j)].colour));
        if (c.rowH >= 8) {
            const float baseline = placeLabelAvoidingOverlap(placed, mid - 1, -1, 8);
            drawCellText(c.textImages, painter, tags[size_t(j)].name, b.x + 1, baseline, c.f.tag, tags[size_t(j)].colour, c.volume);
        }
    }
}

void DomRowCells::paintPriceText(QPainter& painter, const Context& c, int i, const DomRow& row, float y,
                                 bool current, int textAlpha)
{
    if (size_t(i) >= labels_.prices.size())
        return;
    LadderLabelCache::PriceEntry& label = labels_.prices[size_t(i)];
    if (!(label.price == row.price)) {
        label.price = row.price;
        int n = 0;
        if (c.s.is32nds) {
            const QByteArray text = formatPrice32nds(row.price, c.in.grid.baseTick()).toLatin1();
            n = int(std::min<qsizetype>(text.size(), qsizetype(label.text.size()) - 1));
            std::copy_n(text.constData(), n, label.text.data());
            label.text[size_t(n)] = '\0';
        } else {
            n = std::snprintf(label.text.data(), label.text.size(), "%.*f", c.s.decimals, row.price);
        }
        label.length = uint8_t(std::clamp(n, 0, int(label.text.size()) - 1));
        label.regularWidth = -1;
        label.boldWidth = -1;
    }
    const SkFont& font = current ? c.f.priceBold : c.f.price;
    float& width = current ? label.boldWidth : label.regularWidth;
    if (width < 0)
        width = measureSkText(font, label.text.data(), label.length);
    const uint32_t colour = current ? DomPalette::currentPriceText : withAlpha(DomPalette::priceText, textAlpha);
    drawCellText(c.textImages, painter, label.text.data(), c.l.price.right() - width - 3, y + c.fontPx, font, colour, c.volume);
}

void DomRowCells::paintBookCells(QPainter& painter, const Context& c, int i, const DomRow& row, float y,
                                 int barAlpha, int textAlpha)
{
    // The number is cached per row with its width and formatted again only when it changed.
    const auto sizeLabel = [&](LadderLabelCache::SizeEntry& label, uint32_t value) -> const char* {
        if (label.value != value || label.length == 0) {
            const int n = std::snprintf(label.text.data(), label.text.size(), "%u", value);
            label.value = value;
            label.length = uint8_t(std::clamp(n, 0, int(label.text.size()) - 1));
            label.width = -1;
        }
        if (label.width < 0)
            label.width = measureSkText(c.f.priceBold, label.text.data(), label.length);
        return label.text.data();
    };
    const auto bar = [&](const DomColumnSpan& column, uint32_t size, double scale, bool bidSide) {
        const double r = domBarRatio(size, scale);
        const double w = clampWidth(r * column.w, 2, column.w);
        // Bids grow from the price outward to the left, asks to the right.
        const double x = bidSide ? column.right() - w : column.x;
        const uint32_t fill = lerpColor(bidSide ? DomPalette::bidBarLow : DomPalette::askBarLow,
                                        bidSide ? DomPalette::bidRampHigh : DomPalette::askRampHigh, depthBarShade(r));
        drawBevelBar(painter, QRectF(x, y, w, c.rowH), fill, bidSide ? DomPalette::bidCap : DomPalette::askCap,
                     barAlpha);
    };
    const bool labels = c.rowH >= kDomTextRowHeight && size_t(i) < labels_.bids.size();
    const uint32_t textColour = withAlpha(kWhite, textAlpha);
    if (row.bidSize != 0) {
        bar(c.l.bid, row.bidSize, c.s.bidScale, true);
        if (labels) {
            LadderLabelCache::SizeEntry& label = labels_.bids[size_t(i)];
            const char* text = sizeLabel(label, row.bidSize);
            drawCellText(c.textImages, painter, text, c.l.bid.right() - label.width - 3, y + c.fontPx, c.f.priceBold, textColour, c.volume);
        }
    }
    if (row.askSize != 0) {
        bar(c.l.ask, row.askSize, c.s.askScale, false);
        if (labels) {
            const char* text = sizeLabel(labels_.asks[size_t(i)], row.askSize);
            drawCellText(c.textImages, painter, text, c.l.ask.x + 3, y + c.fontPx, c.f.priceBold, textColour, c.volume);
        }
    }
}

DomRowCells::TradedAtRow DomRowCells::tradedAtRow(const DomPaintSnapshot& snapshot, double price, double step)
{
    const auto tradedAt = [&snapshot](double at) { return snapshot.profile.value(ladderPriceKey(at)); };
    // Buyers lifting the offer are compared with sellers one row lower, and vice versa.
    return {tradedAt(price), tradedAt(price - step).sell, tradedAt(price + step).buy};
}

bool DomRowCells::TradedAtRow::buyImbalance() const
{
    return here.buy >= kImbalanceMinVolume && here.buy >= kImbalanceRatio * std::max(sellBelow, 1.0);
}

bool DomRowCells::TradedAtRow::sellImbalance() const
{
    return here.sell >= kImbalanceMinVolume && here.sell >= kImbalanceRatio * std::max(buyAbove, 1.0);
}

// Traded volume at the row's price: the two flow columns with diagonal imbalance, the
// delta bar and the sell/buy split.
void DomRowCells::paintVolumeCells(QPainter& painter, const Context& c, const DomRow& row, float y)
{
    const DomFrameLayout& l = c.l;
    const DomFrameScales& s = c.s;
    const float rowH = c.rowH;
    const TradedAtRow traded = tradedAtRow(c.in.snapshot, row.price, c.step);
    const DomBuySell& here = traded.here;
    const bool buyImbalance = traded.buyImbalance();
    const bool sellImbalance = traded.sellImbalance();
    const auto drawFlowCell = [&](const DomColumnSpan& column, int span, double v, uint32_t colour, bool imbalance) {
        if (!(v > 0))
            return;
        const int alpha = flowCellAlpha(v, s.volMax, imbalance);
        painter.fillRect(QRectF(column.x, y, column.w, rowH), argbColor(withAlpha(colour, alpha)));
        if (rowH < kDomTextRowHeight)
            return;
        const CompactText t = compactSizeTextInto(v, false, c.in.constants.isCrypto);
        const SkFont& font = imbalance ? c.f.tinyBold : c.f.tiny;
        drawCellText(c.textImages, painter, t.text.data(), column.x + (column.w - compactTextWidth(font, t)) * 0.5, y + c.fontPx, font,
                     imbalance ? DomPalette::tapeText : lerpColor(colour, kWhite, 0.55), c.volume, span);
    };
    drawFlowCell(l.bidFlow, kBidFlowSpan, here.sell, DomPalette::sellStrong, sellImbalance);
    drawFlowCell(l.askFlow, kAskFlowSpan, here.buy, DomPalette::buyStrong, buyImbalance);

    const double d = here.buy - here.sell;
    if (d != 0) {
        const DomColumnSpan& e = l.delta;
        const uint32_t colour = d > 0 ? DomPalette::buyStrong : DomPalette::sellStrong;
        painter.fillRect(deltaBarRect(e, d, s.deltaScale, y, rowH), argbColor(withAlpha(colour, 85)));
        if (rowH >= 8) {
            const CompactText t = compactSizeTextInto(d, false, c.in.constants.isCrypto);
            drawCellText(c.textImages, painter, t.text.data(), e.right() - compactTextWidth(c.f.cell, t) - 3, y + rowH * 0.5 + 3.5, c.f.cell,
                         lerpColor(colour, kWhite, 0.45), c.volume, kDeltaSpan);
        }
    }

    const double total = here.buy + here.sell;
    if (!(total > 0))
        return;
    const DomColumnSpan& sb = l.sellBuy;
    const double half = sb.w * 0.5;
    if (here.sell > 0)
        painter.fillRect(QRectF(sb.x, y + 0.5, half - 0.5, rowH - 1), argbColor(withAlpha(c.down, 236)));
    if (here.buy > 0)
        painter.fillRect(QRectF(sb.x + half, y + 0.5, half - 0.5, rowH - 1), argbColor(withAlpha(c.up, 236)));
    if (total >= s.volMax - 0.5)
        painter.fillRect(QRectF(sb.x, y + 0.5, 3, rowH - 1), argbColor(withAlpha(DomPalette::pocMarker, 204)));
    if (rowH < 9.5)
        return;
    for (const auto& [value, centre] : {std::pair{here.sell, sb.x + half * 0.5}, std::pair{here.buy, sb.x + half * 1.5}}) {
        const CompactText t = compactSizeTextInto(value, false, c.in.constants.isCrypto);
        drawCellText(c.textImages, painter, t.text.data(), centre - compactTextWidth(c.f.cell, t) * 0.5, y + c.fontPx, c.f.cell, kSellBuyText, c.volume,
                     kSellBuySpan);
    }
}

// The fade in three steps (0: gone) and the strength level 0..4 of a price's recent flow.
std::pair<double, double> DomRowCells::tradeFlowStrength(const Inputs& in, const DomPriceFlow& flow,
                                                          const DomFrameScales& s)
{
    double f = 0;
    if (in.settings.tapePacedFade)
        f = in.constants.fadePrints > 0 ? 1 - double(in.prints.printSeq() - flow.seq) / in.constants.fadePrints : 0;
    else
        f = 1 - std::max(0.0, double(s.now - flow.timeMs) / 1000) / kFlowFadeSeconds;
    f = std::clamp(f, 0.0, 1.0);
    if (f <= 0)
        return {0, 0};
    // Three steps of strength; the epsilon keeps an exact third from rounding up a step.
    f = std::ceil(3 * f - 1e-9) / 3;
    return {f, std::ceil(domBarRatio(std::fabs(flow.signedVolume), s.flowScale) * 4)};
}

// Net volume recently traded at the price, fading out over 30 s or over `fadePrints` prints.
void DomRowCells::paintTradeFlowCell(QPainter& painter, const Context& c, int64_t key, float y)
{
    const auto found = c.in.prints.priceFlow().constFind(key);
    if (found == c.in.prints.priceFlow().cend())
        return;
    const DomPriceFlow& flow = found.value();
    const auto [f, level] = tradeFlowStrength(c.in, flow, c.s);
    if (f <= 0)
        return;
    const double magnitude = std::fabs(flow.signedVolume);
    const uint32_t base = flow.signedVolume >= 0
                              ? lerpColor(DomPalette::bidRampLow, DomPalette::bidRampHigh, level * 0.25)
                              : lerpColor(DomPalette::askRampLow, DomPalette::askRampHigh, level * 0.25);
    const uint32_t colour = lerpColor(DomPalette::ladderBg, base, f);
    const DomColumnSpan& column = c.l.tradeFlow;
    painter.fillRect(QRectF(column.x, y, column.w, c.rowH), argbColor(colour));
    if (c.rowH < kDomTextRowHeight || magnitude < 1)
        return;
    const CompactText t = compactSizeTextInto(flow.signedVolume, true, c.in.constants.isCrypto);
    drawCellText(c.textImages, painter, t.text.data(), column.x + (column.w - compactTextWidth(c.f.small, t)) * 0.5, y + c.fontPx, c.f.small,
                 contrastTextColor(colour), c.volume, kTradeFlowSpan);
}

// What printed at the price in the last five seconds.
void DomRowCells::paintRecentPrintsCell(QPainter& painter, const Context& c, int64_t key, float y)
{
    const DomRecentPrints* found = c.in.scales.recentPrintsAt(key);
    if (!found)
        return;
    const double total = found->buy + found->sell;
    if (!(total > 0))
        return;
    const DomColumnSpan& h = c.l.prints;
    const double r = std::min(1.0, total / c.s.printsScale);
    const double inner = h.w - 1;
    const double w = clampWidth(inner * r, 2, inner);
    const bool buys = found->buy - found->sell >= 0;
    painter.fillRect(QRectF(h.x, y, h.w, c.rowH), argbColor(buys ? DomPalette::buyMuted : DomPalette::sellMuted));
    painter.fillRect(QRectF(h.x, y, w, c.rowH), argbColor(buys ? DomPalette::buyStrong : DomPalette::sellStrong));
    if (c.rowH < kDomTextRowHeight)
        return;
    const CompactText t = compactSizeTextInto(total, false, c.in.constants.isCrypto);
    drawCellText(c.textImages, painter, t.text.data(), h.right() - compactTextWidth(c.f.small, t) - 2, y + c.fontPx, c.f.small, kWhite, c.volume,
                 kSellBuySpan);
}

// The large-print cluster at the price, in the user's recon tape style.
void DomRowCells::paintReconTapeCell(QPainter& painter, const Context& c, double price, float y)
{
    const double grid = c.in.constants.clusterGridTicks * (c.in.grid.bookTick() > 0 ? c.in.grid.bookTick() : 0.25);
    const double keyPrice = grid > 0 ? std::round(price / grid) * grid : price;
    const auto found = c.in.prints.clusters().constFind(ladderPriceKey(keyPrice));
    if (found == c.in.prints.clusters().cend())
        return;
    const SizeCluster& cluster = found.value();
    const uint64_t age = c.in.prints.printSeq() - cluster.lastSeq;
    const uint64_t window = DomRowScales::reconTapeWindow(cluster.isBig, c.in.constants.fadePrints);
    if (!(age < window))
        return;
    const double fade = 1 - double(age) / double(window);
    const bool newest = cluster.updateSeq == c.in.prints.printSeq();
    const double avg = std::max(1e-9, c.in.prints.avgPrintSize());
    const double sizeFactor = cluster.lastSize < avg * 0.5 ? 0.6 : (cluster.lastSize <= avg * 3 ? 0.85 : 1.0);

    // The ladder colours sides, not aggressors: at or above the mid is the ask side.
    double ref = price;
    if (c.in.quote.bid > 0 && c.in.quote.ask > 0)
        ref = (c.in.quote.bid + c.in.quote.ask) / 2;
    else if (c.in.prints.lastTradePrice() > 0)
        ref = c.in.prints.lastTradePrice();
    const bool askSide = price >= ref;
    const uint32_t side = askSide ? DomPalette::sellStrong : DomPalette::buyStrong;

    const DomColumnSpan& j = c.l.reconTape;
    const float rowH = c.rowH;
    const int style = int(c.in.settings.reconTapeStyle);
    const bool blocks = c.in.settings.reconTapeStyle == kReconTapeBlocks;
    const bool showVolume = rowH >= 10 && cluster.totalVolume >= 1 && (blocks || cluster.isBig || fade > 0.55);
    const bool showDelta = showVolume && (blocks || cluster.isBig) && j.w >= 52 && std::fabs(cluster.netVolume) >= 1;
    const SkFont& volumeFont = cluster.isBig ? c.f.cellBold : c.f.cell;
    const CompactText volumeText = compactSizeTextInto(cluster.totalVolume, false, c.in.constants.isCrypto);
    const CompactText deltaText = compactSizeTextInto(cluster.netVolume, true, c.in.constants.isCrypto);
    const double volumeWidth = showVolume ? compactTextWidth(volumeFont, volumeText) : 0;
    const double deltaWidth = showDelta ? compactTextWidth(c.f.cell, deltaText) : 0;
    const double textSpan = volumeWidth + (showDelta ? deltaWidth + 5 : 0);

    if (style == kReconTapeBlocks) {
        const double r = c.s.reconScale > 0 ? std::min(1.0, cluster.totalVolume / c.s.reconScale) : 0;
        const double width = std::max(4.0, (j.w - 2) * r);
        const double t = r * 0.55 + 0.45;
        uint32_t colour = askSide ? lerpColor(DomPalette::askRampLow, DomPalette::askRampHigh, t)
                                  : lerpColor(DomPalette::bidRampLow, DomPalette::bidRampHigh, t);
        if (cluster.isBig)
            colour = lerpColor(colour, side, 0.35);
        if (newest)
            colour = lerpColor(colour, kWhite, 0.25);
        const int alpha = int((fade * 0.38 + 0.62) * 255);
        painter.fillRect(QRectF(j.x + 1, y + 0.5, width, rowH - 1), argbColor(withAlpha(colour, alpha)));
    } else if (style == kReconTapeComets) {
        const double k = (newest ? 1.0 : std::clamp(fade * 0.65 + 0.35, 0.0, 1.0)) * sizeFactor;
        const double sw = j.w / 5.0;
        for (int n = 0; n < 5; ++n) {
            const double tail = 1 - n / 5.0;
            const int alpha = int(k * tail * tail * 235);
            if (alpha < 5)
                continue;
            // The head sits on the side the last print came from.
            const double x = cluster.lastIsBuy ? j.right() - (n + 1) * sw : j.x + n * sw;
            painter.fillRect(QRectF(x + 0.25, y + 0.5, sw - 0.5, rowH - 1), argbColor(withAlpha(side, alpha)));
        }
    } else {
        const double h = std::max(1.5, (fade * 0.75 + 0.25) * (rowH - 1));
        const double cy = y + 0.5 + (rowH - 1) * 0.5;
        uint32_t etch = lerpColor(DomPalette::tapeEtchBase, side, fade * 0.5 * sizeFactor + 0.28);
        if (cluster.isBig)
            etch = lerpColor(etch, side, 0.35);
        const int etchAlpha = int(std::clamp(fade * 0.5 + 0.28, 0.0, 0.85) * 255);
        painter.fillRect(QRectF(j.x, cy - h * 0.5, j.w, h), argbColor(withAlpha(etch, etchAlpha)));

        const double end = j.right() - (showVolume ? textSpan + 4 : 0);
        const double headEnd = std::max(double(j.x) + 3, end - 4);
        const double lineHeight = newest ? 2.5 : std::max(1.0, fade * 1.6);
        const int lineAlpha = newest ? 240 : int(std::clamp(fade, 0.0, 1.0) * 210);
        const uint32_t lineColour = newest ? kWhite : lerpColor(side, kWhite, 0.4);
        painter.fillRect(QRectF(j.x + 1, cy - lineHeight * 0.5, headEnd - (j.x + 1), lineHeight),
                         argbColor(withAlpha(lineColour, lineAlpha)));
        const double head = std::max(2.0, lineHeight + 1.5);
        const uint32_t headColour = newest ? kWhite : withAlpha(side, std::min(255, lineAlpha + 40));
        painter.fillRect(QRectF(headEnd - head * 0.5, cy - head * 0.5, head, head), argbColor(headColour));
    }

    if (!showVolume)
        return;
    const int a = int(std::clamp(fade * 0.5 + 0.5, 0.0, 1.0) * 235);
    const bool largest = c.s.reconMax > 0 && cluster.totalVolume >= c.s.reconMax - 0.5;
    double volumeX = j.right() - textSpan - 3;
    if (style == kReconTapeBlocks)
        volumeX = j.x + 3;
    else if (style == kReconTapeComets)
        volumeX = j.x + (j.w - textSpan) * 0.5;
    drawCellText(c.textImages, painter, volumeText.text.data(), volumeX, y + c.fontPx, volumeFont,
                 withAlpha(largest ? DomPalette::warnAmber : kWhite, a), c.volume, kSellBuySpan);
    if (!showDelta)
        return;
    const double deltaX = style == kReconTapeBlocks ? j.right() - deltaWidth - 3 : volumeX + volumeWidth + 5;
    drawCellText(c.textImages, painter, deltaText.text.data(), deltaX, y + c.fontPx, c.f.cell,
                 withAlpha(cluster.netVolume >= 0 ? kNetBuyText : kNetSellText, a), c.volume, kSellBuySpan);
}

// -- what the row layer was painted from --

// Everything every row of the layer is painted against.
uint64_t DomRowCells::layerPaintKey(const Context& c) const
{
    const DomFrameLayout& l = c.l;
    DomPaintKey key;
    key.add(c.in.surfaceWidth).add(c.layerHeight).add(c.layerTop).add(c.rowH).add(c.fontPx).add(c.step);
    key.add(c.bandRight).add(c.up).add(c.down).add(l.x0).add(l.ladderRight);
    for (const DomColumnSpan* column : {&l.delta, &l.levelTags, &l.tradeFlow, &l.bid, &l.bidFlow, &l.price, &l.askFlow,
                                        &l.ask, &l.cumDepth, &l.prints, &l.reconTape, &l.sellBuy, &l.depthProfile})
        key.add(column->x).add(column->w);
    key.add(c.s.decimals)
        .add(c.s.is32nds)
        .add(c.in.grid.baseTick())
        .add(c.in.grid.bookTick())
        .add(c.in.constants.isCrypto)
        .add(c.in.constants.clusterGridTicks);
    key.add(int(c.in.settings.reconTapeStyle))
        .add(c.in.settings.tapePacedFade)
        .add(c.in.constants.fadePrints)
        .add(c.in.cumDepth)
        .add(domPaletteIsLight());
    return key.value64();
}

// Everything paintRowCells reads for row i, with the frame's scales taken as the shares
// they give this row: a scale that moves changes only the rows that draw against it. What
// the volume cells and the cells repainted with them read has a key of its own.
DomRowCells::RowPaintKeys DomRowCells::rowPaintKeys(const Context& c, int i, const DomRow& row) const
{
    const DomFrameLayout& l = c.l;
    const DomFrameScales& s = c.s;
    const int64_t key = ladderPriceKey(row.price);
    DomPaintKey k;
    k.add(row.price).add(row.bidSize).add(row.askSize);

    const auto [barAlpha, textAlpha] = domRowFadeAlphas(row.price, s.curRowPrice, c.step);
    k.add(barAlpha).add(textAlpha).add(s.curRowKey >= 0 && key == s.curRowKey);
    const bool lastTradeHere = s.lastTradeKey >= 0 && key == s.lastTradeKey;
    k.add(lastTradeHere).add(lastTradeHere && c.in.prints.lastTradeIsBuy());
    const double baseTick = c.in.grid.baseTick();
    k.add(levelTagOnRow(c.in.snapshot.vwap, key, baseTick)).add(levelTagOnRow(c.in.scales.visiblePoc(), key, baseTick));

    if (row.bidSize != 0)
        k.add(domBarRatio(row.bidSize, s.bidScale));
    if (row.askSize != 0)
        k.add(domBarRatio(row.askSize, s.askScale));

    if (l.cumDepth.w > 3 && size_t(i) < depth_.values.size() && depth_.values[size_t(i)] > 0) {
        const double v = depth_.values[size_t(i)];
        k.add(v).add(std::clamp(v / (depth_.max > 0 ? depth_.max : v), 0.0, 1.0));
        k.add(depth_.firstBidRow < 0 || i < depth_.firstBidRow);
    }

    // The volume scales move every second; the key holds what they give this row's pixels.
    const TradedAtRow traded = tradedAtRow(c.in.snapshot, row.price, c.step);
    const DomBuySell& here = traded.here;
    DomPaintKey v;
    v.add(here.buy).add(here.sell).add(traded.sellBelow).add(traded.buyAbove);
    if (here.buy > 0 || here.sell > 0) {
        v.add(flowCellAlpha(here.buy, s.volMax, traded.buyImbalance()));
        v.add(flowCellAlpha(here.sell, s.volMax, traded.sellImbalance()));
        const double d = here.buy - here.sell;
        if (d != 0) {
            const QRect bar = filledPixels(deltaBarRect(l.delta, d, s.deltaScale, float(i) * c.rowH + c.layerTop, c.rowH));
            v.add(bar.left()).add(bar.right());
        }
        v.add(here.buy + here.sell >= s.volMax - 0.5);
    }

    if (c.in.prints.lastTradeRowKey() != 0 && c.in.prints.lastTradeRowKey() == key)
        k.add(c.in.prints.lastTradeRowIsBuy()).add(c.in.prints.lastTradeRowChanged()).add(c.in.prints.lastTradeSize()).add(s.markScale);

    // The trade flow, recent-prints and recon cells are repainted with the volume cells.
    const auto flow = c.in.prints.priceFlow().constFind(key);
    if (flow != c.in.prints.priceFlow().cend()) {
        const auto [f, level] = tradeFlowStrength(c.in, flow.value(), s);
        if (f > 0)
            v.add(flow->signedVolume).add(f).add(level);
    }

    if (const DomRecentPrints* prints = c.in.scales.recentPrintsAt(key))
        v.add(prints->buy).add(prints->sell).add(domBarRatio(prints->buy + prints->sell, s.printsScale));

    if (l.reconTape.w > 0) {
        const double grid = c.in.constants.clusterGridTicks * (c.in.grid.bookTick() > 0 ? c.in.grid.bookTick() : 0.25);
        const double keyPrice = grid > 0 ? std::round(row.price / grid) * grid : row.price;
        const auto found = c.in.prints.clusters().constFind(ladderPriceKey(keyPrice));
        if (found != c.in.prints.clusters().cend()
            && c.in.prints.printSeq() - found->lastSeq < DomRowScales::reconTapeWindow(found->isBig, c.in.constants.fadePrints)) {
            const SizeCluster& cluster = found.value();
            v.add(cluster.lastSeq).add(cluster.lastIsBuy).add(cluster.lastSize).add(cluster.totalVolume);
            v.add(cluster.netVolume)
                .add(cluster.isBig)
                .add(cluster.updateSeq)
                .add(c.in.prints.printSeq())
                .add(c.in.prints.avgPrintSize());
            v.add(c.in.quote.bid).add(c.in.quote.ask).add(c.in.prints.lastTradePrice()).add(s.reconScale).add(s.reconMax);
        }
    }
    return {k.value64(), v.value64()};
}

} // namespace veltrane

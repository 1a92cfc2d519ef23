// The ladder's per-frame scales, the cached row layer (whole, only the rows whose cells
// changed, or not at all), its blit, and the grid and spread lines drawn over it.
#include "dom/DomV2Window.h"

#include "marketdata/PriceFormat.h"

#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr int64_t kScaleRebuildGapMs = 50;
constexpr int kScrollRepaintRows = 21;
constexpr uint32_t kRowRuleColor = 0x22000000u;
constexpr int kColumnRuleAlpha = 136;
constexpr int kSpreadLineAlpha = 128;

// The GL context a canvas records into; null for a raster canvas.
const void* recordingContextOf(QPainter& painter)
{
    const QPaintEngine* engine = painter.paintEngine();
    if (engine && engine->type() == QPaintEngine::OpenGL2)
        return QOpenGLContext::currentContext();
    return nullptr;
}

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

void DomV2Window::computeFrameScales()
{
    DomScaleRules rules;
    rules.sizePct = settings_.sizePct;
    rules.is32nds = priceFormatForSymbol(identity_.symbol) == 1;
    rules.reconTape = switches_.reconTape;
    rules.tapePacedFade = settings_.tapePacedFade;
    rules.fadePrints = constants_.fadePrints;
    rules.nowMs = depthClockMs();
    scales_.compute(grid_, paintSnapshot_.profile, prints_, rules);
}

DomV2Window::LayerBlit DomV2Window::updateFrameRowLayer(QPainter& painter)
{
    const DomFrameLayout& l = frameLayout_;
    LayerBlit blit;
    blit.scrollPx = grid_.scrollFrac() * l.rowH;
    blit.scrolling = std::abs(blit.scrollPx) > 0.01;
    // Scrolled views get 20 spare rows above and below, so short scrolls need no repaint.
    blit.viewport = grid_.scrollTicks() == 0 && !blit.scrolling;
    const int layerRows = blit.viewport ? l.rows : l.rows + 2 * kLayerSpareRows;
    const int layerHeight = blit.viewport ? surface_.height : int(std::ceil(float(layerRows) * l.rowH)) + 1;
    const float layerTop = blit.viewport ? l.rowsTop : 0;
    const ProfileScope section(&frameProfile_, ProfileBody);
    updateRowLayer(painter, layerRows, layerHeight, layerTop, blit.viewport);
    return blit;
}

QRectF DomV2Window::layerRowsRect() const
{
    const DomFrameLayout& l = frameLayout_;
    return QRectF(0, l.rowsTop, surface_.width, float(l.rows) * l.rowH);
}

void DomV2Window::fillFrameBackground(QPainter& painter, const QRect& copiedBand)
{
    // The header strip and the tape strip with the footer below it are opaque and drawn
    // whole each frame; the band is copied in.
    const int top = int(kHeaderStripHeight);
    const int bottom = surface_.height - int(kDomFooterHeight + kDomBottomStripHeight);
    const QColor bg = QColor::fromRgba(DomPalette::frameBg);
    const QRect area(0, top, surface_.width, bottom - top);
    const QRect band = copiedBand.intersected(area);
    if (band.isEmpty()) {
        painter.fillRect(area, bg);
        return;
    }
    for (const QRect& part : {QRect(0, top, surface_.width, band.top() - top),
                              QRect(0, band.bottom() + 1, surface_.width, bottom - band.bottom() - 1),
                              QRect(0, band.top(), band.left(), band.height()),
                              QRect(band.right() + 1, band.top(), surface_.width - band.right() - 1, band.height())}) {
        if (!part.isEmpty())
            painter.fillRect(part, bg);
    }
}

void DomV2Window::updateRowLayer(QPainter& painter, int layerRows, int layerHeight, float layerTop, bool viewport)
{
    const int W = surface_.width;
    const float rowH = frameLayout_.rowH;
    layer_.paintedRows.clear();

    const void* context = recordingContextOf(painter);
    if (context != layer_.context) {
        layer_.surface = QImage();
        layer_.image = QImage();
        layer_.context = context;
    }
    const bool match = !layer_.surface.isNull() && layer_.surface.width() == W
                       && layer_.surface.height() == layerHeight && layer_.rowHeight == rowH && layer_.width == W
                       && layer_.isViewport == viewport;
    bool fullPaint = !(staticLayerValid_ && match
                       && (viewport || std::abs(grid_.scrollTicks() - layer_.scrollTicks) < kScrollRepaintRows));

    if (!fullPaint) {
        if (!viewport || layer_.surface.isNull())
            return;
        if (scales_.layerScales(paintSnapshot_.version) == layer_.scales && int(layer_.rowSnapshot.size()) == layerRows) {
            layer_.snapshotRows(grid_, bookMemory_, layerRows, viewport, frameLayout_.rows, kLayerSpareRows);
            if (!paintLayerRows(DomRowCells::Mode::Changed, layerTop))
                ++layer_.paintCount;
            return;
        }
        // Scales move with nearly every book; a full repaint for them is rate-limited.
        const int64_t now = scales_.frame().now;
        if (now - pacing_.lastRebuildMs < kScaleRebuildGapMs)
            return;
        pacing_.lastRebuildMs = now;
        fullPaint = true;
    }

    ++layer_.paintCount;
    QElapsedTimer timer;
    timer.start();
    // The same layer with its cells moved (prints, scales, the tick) repaints changed rows.
    const bool changedRowsOnly = match && viewport && (staticLayerValid_ || staticLayerValid_.contentOnly);
    if (!match) {
        // The stand-in for a GPU render target is a raster image on either path.
        const QSize size(std::max(W, 1), std::max(layerHeight, 1));
        // The pool's image, its pages touched there, when it fits.
        layer_.surface = surface_.rowLayerSpare.size() == size ? surface_.rowLayerSpare
                                                                 : QImage(size, QImage::Format_ARGB32_Premultiplied);
        surface_.rowLayerSpare = QImage();
        layer_.image = QImage();
    }
    layer_.scrollTicks = grid_.scrollTicks();
    layer_.rowHeight = rowH;
    layer_.width = W;
    layer_.isViewport = viewport;
    layer_.scales = scales_.layerScales(paintSnapshot_.version);
    layer_.snapshotRows(grid_, bookMemory_, layerRows, viewport, frameLayout_.rows, kLayerSpareRows);
    paintLayerRows(changedRowsOnly ? DomRowCells::Mode::Changed : DomRowCells::Mode::All, layerTop);
    surface_.lastLayerPaintMs = timer.elapsed();
}

bool DomV2Window::paintLayerRows(DomRowCells::Mode mode, float layerTop)
{
    const ProfileScope section(&frameProfile_, ProfileRowLoop);
    const DomRowCells::Inputs in{frameLayout_, scales_,   grid_,         prints_,        quote_,
                                 constants_,   settings_, paintSnapshot_, surface_.width, switches_.cumDepth};
    const bool asAsked = rowCells_.paint(layer_, textImages_, in, mode, layerTop);
    staticLayerValid_ = true;
    return asAsked;
}

void DomV2Window::blitRowLayer(QPainter& painter, bool viewport, double scrollPx, bool scrolling)
{
    const DomFrameLayout& l = frameLayout_;
    const double layerY =
        l.rowsTop - (kLayerSpareRows - (grid_.scrollTicks() - layer_.scrollTicks)) * double(l.rowH) + scrollPx;
    layer_.blit(painter, layerRowsRect(), viewport, layerY, scrolling);
}

void DomV2Window::paintGridLines(QPainter& painter, QImage* direct)
{
    const DomFrameLayout& l = frameLayout_;
    const FrameScales& s = scales_.frame();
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
            QRectF(0, l.rowsTop, surface_.width, float(l.rows) * l.rowH).toAlignedRect().intersected(direct->rect());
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

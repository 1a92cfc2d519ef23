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

// The GL context a canvas records into; null for a raster canvas.
const void* recordingContextOf(QPainter& painter)
{
    const QPaintEngine* engine = painter.paintEngine();
    if (engine && engine->type() == QPaintEngine::OpenGL2)
        return QOpenGLContext::currentContext();
    return nullptr;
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

} // namespace veltrane

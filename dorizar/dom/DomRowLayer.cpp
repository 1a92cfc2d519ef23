#include "dom/DomRowLayer.h"

#include "dom/DomRowGrid.h"
#include "dom/LadderPriceKey.h"

#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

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

QRect DomRowLayer::copiedBand(const QRectF& rowsRect, bool viewport) const
{
    if (!viewport || image.isNull())
        return {};
    return opaqueBand.intersected(rowsRect.toAlignedRect().intersected(image.rect()));
}

void DomRowLayer::blit(QPainter& painter, const QRectF& rowsRect, bool viewport, double layerY, bool scrolling)
{
    if (image.isNull())
        return;
    painter.save();
    if (viewport) {
        // The frame's background leaves copiedBand to this copy: keep the two in step.
        // Only the rows hold anything; the rest of the layer is transparent.
        blitY = 0;
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Whole pixels keep the raster engine on its plain blend.
        const QRect pixels = rowsRect.toAlignedRect().intersected(image.rect());
        const QRect band = opaqueBand.intersected(pixels);
        // Blending zero pixels leaves the frame as it is: only the ink is blended.
        // The ink is known beside the band it was scanned against: a part never reaches into it.
        bool inkKnown = ink.knows(surface, opaqueBand) && image.height() == surface.height();
        const auto blend = [&](const QRect& part) {
            const QRect inked = inkKnown ? ink.inkIn(part) : part;
            if (!inked.isEmpty())
                painter.drawImage(inked.topLeft(), image, inked);
        };
        if (band.isEmpty()) {
            inkKnown = inkKnown && opaqueBand.isEmpty();
            blend(pixels);
        } else {
            // Blending opaque pixels gives them unchanged: the band is copied, the rest blended.
            for (const QRect& part : {QRect(pixels.left(), pixels.top(), pixels.width(), band.top() - pixels.top()),
                                      QRect(pixels.left(), band.bottom() + 1, pixels.width(), pixels.bottom() - band.bottom()),
                                      QRect(pixels.left(), band.top(), band.left() - pixels.left(), band.height()),
                                      QRect(band.right() + 1, band.top(), pixels.right() - band.right(), band.height())}) {
                if (!part.isEmpty())
                    blend(part);
            }
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(band.topLeft(), image, band);
        }
    } else {
        blitY = layerY;
        painter.setClipRect(rowsRect, Qt::IntersectClip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, scrolling);
        painter.drawImage(QPointF(0, blitY), image);
    }
    painter.restore();
}

void DomRowLayer::snapshotRows(const DomRowGrid& grid, const DomBookMemory& book, int layerRows, bool viewport,
                               int frameRows, int spare)
{
    rowSnapshot.assign(size_t(std::max(layerRows, 0)), DomRow{});
    if (viewport) {
        std::copy_n(grid.rows().begin(), std::min(grid.rows().size(), rowSnapshot.size()), rowSnapshot.begin());
        return;
    }
    const double step = grid.rowStep();
    for (int i = 0; i < layerRows; ++i)
        rowSnapshot[size_t(i)].price = (frameRows / 2 + scrollTicks - i + spare) * step + grid.anchorPrice();
    if (!(step > 0))
        return;
    book.spreadOverRows(rowSnapshot, [&](int64_t key) {
        const double fromAnchor = (ladderKeyPrice(key) - grid.anchorPrice()) / step;
        const long r = std::lround(scrollTicks + frameRows / 2 - fromAnchor) + spare;
        return r >= 0 && r < layerRows ? int(r) : -1;
    });
}

DomRowLayer::Placement DomRowLayer::placementFor(const DomFrameLayout& layout, const DomRowGrid& grid,
                                                 int surfaceHeight)
{
    Placement p;
    p.scrollPx = grid.scrollFrac() * layout.rowH;
    p.scrolling = std::abs(p.scrollPx) > 0.01;
    p.viewport = grid.scrollTicks() == 0 && !p.scrolling;
    p.rows = p.viewport ? layout.rows : layout.rows + 2 * kSpareRows;
    p.height = p.viewport ? surfaceHeight : int(std::ceil(float(p.rows) * layout.rowH)) + 1;
    p.top = p.viewport ? layout.rowsTop : 0;
    return p;
}

QRectF DomRowLayer::rowsRect(const DomFrameLayout& layout, int surfaceWidth)
{
    return QRectF(0, layout.rowsTop, surfaceWidth, float(layout.rows) * layout.rowH);
}

void DomRowLayer::update(QPainter& painter, const Placement& placement, const Repaint& repaint)
{
    const ProfileScope section(repaint.profile, ProfileBody);
    const DomRowCells::Inputs& in = repaint.in;
    const int W = in.surfaceWidth;
    const float rowH = in.layout.rowH;
    const bool viewport = placement.viewport;
    // False when the cells had to paint every row: the layer's own key had moved.
    const auto paintRows = [&](DomRowCells::Mode mode) {
        const ProfileScope rowLoop(repaint.profile, ProfileRowLoop);
        const bool asAsked = repaint.cells.paint(*this, repaint.images, in, mode, placement.top);
        repaint.valid = true;
        return asAsked;
    };
    paintedRows.clear();

    const void* recording = recordingContextOf(painter);
    if (recording != context) {
        surface = QImage();
        image = QImage();
        context = recording;
    }
    const bool match = !surface.isNull() && surface.width() == W && surface.height() == placement.height
                       && rowHeight == rowH && width == W && isViewport == viewport;
    bool fullPaint = !(repaint.valid && match
                       && (viewport || std::abs(in.grid.scrollTicks() - scrollTicks) < kScrollRepaintRows));

    if (!fullPaint) {
        if (!viewport || surface.isNull())
            return;
        if (in.scales.layerScales(in.snapshot.version) == scales && int(rowSnapshot.size()) == placement.rows) {
            snapshotRows(in.grid, repaint.book, placement.rows, viewport, in.layout.rows, kSpareRows);
            if (!paintRows(DomRowCells::Mode::Changed))
                ++paintCount;
            return;
        }
        // Scales move with nearly every book; a full repaint for them is rate-limited.
        const int64_t now = in.scales.frame().now;
        if (now - repaint.lastRebuildMs < kScaleRebuildGapMs)
            return;
        repaint.lastRebuildMs = now;
        fullPaint = true;
    }

    ++paintCount;
    QElapsedTimer timer;
    timer.start();
    // The same layer with its cells moved (prints, scales, the tick) repaints changed rows.
    const bool changedRowsOnly = match && viewport && (repaint.valid || repaint.valid.contentOnly);
    if (!match) {
        // The stand-in for a GPU render target is a raster image on either path.
        const QSize size(std::max(W, 1), std::max(placement.height, 1));
        // The pool's image, its pages touched there, when it fits.
        surface = repaint.spare.size() == size ? repaint.spare : QImage(size, QImage::Format_ARGB32_Premultiplied);
        repaint.spare = QImage();
        image = QImage();
    }
    scrollTicks = in.grid.scrollTicks();
    rowHeight = rowH;
    width = W;
    isViewport = viewport;
    scales = in.scales.layerScales(in.snapshot.version);
    snapshotRows(in.grid, repaint.book, placement.rows, viewport, in.layout.rows, kSpareRows);
    paintRows(changedRowsOnly ? DomRowCells::Mode::Changed : DomRowCells::Mode::All);
    repaint.lastPaintMs = timer.elapsed();
}

void DomRowLayer::blitOnto(QPainter& painter, const DomFrameLayout& layout, int gridScrollTicks,
                           const Placement& placement, int surfaceWidth)
{
    const double layerY =
        layout.rowsTop - (kSpareRows - (gridScrollTicks - scrollTicks)) * double(layout.rowH) + placement.scrollPx;
    blit(painter, rowsRect(layout, surfaceWidth), placement.viewport, layerY, placement.scrolling);
}

} // namespace veltrane

#include "dom/DomRowLayer.h"

#include "dom/DomRowGrid.h"
#include "dom/LadderPriceKey.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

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

} // namespace veltrane

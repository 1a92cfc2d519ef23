#include "charts/ChartRasterSurface.h"

#include "charts/ChartLayerCache.h"

#include <QPainter>
#include <QPicture>
#include <QPixmap>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <utility>

namespace veltrane {

namespace {

constexpr int kBlitBandRows = 32;

// Logical size of what a painter paints on; images and pixmaps count in device pixels.
QSizeF logicalSizeOf(const QPaintDevice* device)
{
    if (device->devType() == QInternal::Image)
        return static_cast<const QImage*>(device)->deviceIndependentSize();
    if (device->devType() == QInternal::Pixmap)
        return static_cast<const QPixmap*>(device)->deviceIndependentSize();
    return {double(device->width()), double(device->height())};
}

} // namespace

void ChartRasterSurface::blit(QPainter& widgetPainter, const QRegion& damaged) const
{
    for (const QRect& rect : damaged) {
        // In bands: a tall copy is handed to worker threads, which costs more than it saves.
        for (int top = rect.top(); top <= rect.bottom(); top += kBlitBandRows) {
            const QRect band(rect.left(), top, rect.width(), std::min(kBlitBandRows, rect.bottom() + 1 - top));
            const QRectF source(band.x() * dpr, band.y() * dpr, band.width() * dpr, band.height() * dpr);
            widgetPainter.drawImage(QRectF(band), image, source);
        }
    }
}

QTransform ChartRasterSurface::logicalTransform(const QPainter& painter) const
{
    const QSizeF base = logicalSizeOf(painter.device());
    const qreal sx = width > 0 ? base.width() / width : 1.0;
    const qreal sy = height > 0 ? base.height() / height : 1.0;
    return QTransform::fromScale(sx, sy);
}

void ChartRasterSurface::drawLayerImage(QPainter& painter, const QImage& layer, int shiftX) const
{
    painter.save();
    painter.setTransform(logicalTransform(painter));
    painter.translate(shiftX, 0);
    painter.drawImage(QPointF(0, 0), layer);
    painter.restore();
}

QImage ChartRasterSurface::rasterize(const QPicture& picture) const
{
    const QSize size = layerDeviceSize(width, height, dpr);
    if (layerSpare.size() != size || picture.isNull())
        return rasterizeLayerPicture(picture, size, dpr);
    QImage layer = reusedLayerImage(std::exchange(layerSpare, QImage()), size, dpr);
    QPainter painter(&layer);
    painter.drawPicture(QPointF(0, 0), picture);
    painter.end();
    return layer;
}

} // namespace veltrane

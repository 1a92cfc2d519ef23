/*
 * Keeps the image a chart is painted into in step with its widget, puts it on screen, and bridges
 * the time between a rebuild and the first render on the new image. A rebuild moves the last
 * presented frame into previous_ and clears presented; until that flag is set again, painting
 * falls back to the old frame stretched over the widget. Spare images are made on the thread pool
 * and come back through the event loop, matched by a generation number so that those made for an
 * earlier surface are dropped.
 */
#include "charts/ChartRasterSurface.h"

#include "charts/ChartFramePacer.h"
#include "charts/ChartLayerCache.h"
#include "charts/ChartPerfCounters.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPicture>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QThreadPool>
#include <QTransform>

#include <algorithm>
#include <cmath>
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
            // bottom() is the last row inside the rect, hence the + 1: a rect of 70 rows from 0
            // goes out as bands of 32, 32 and 6.
            const QRect band(rect.left(), top, rect.width(), std::min(kBlitBandRows, rect.bottom() + 1 - top));
            // drawImage takes the source rect in the image's device pixels and the target in
            // logical ones, so at ratio 1.5 the band at y 32 reads 48 rows from row 48.
            const QRectF source(band.x() * dpr, band.y() * dpr, band.width() * dpr, band.height() * dpr);
            widgetPainter.drawImage(QRectF(band), image, source);
        }
    }
}

void ChartRasterSurface::showFrameBefore(QPainter& widgetPainter, const QRegion& damaged, const QRectF& widgetRect,
                                         const QColor& background) const
{
    if (presented) {
        blit(widgetPainter, damaged);
    } else if (previous_.isNull()) {
        for (const QRect& rect : damaged)
            widgetPainter.fillRect(rect, background);
    } else {
        widgetPainter.save();
        // The old frame is scaled to the whole widget and the clip limits what is drawn to the
        // damaged part, so partial repaints line up with each other.
        widgetPainter.setClipRegion(damaged);
        widgetPainter.drawImage(widgetRect, previous_);
        widgetPainter.restore();
    }
}

QTransform ChartRasterSurface::logicalTransform(const QPainter& painter) const
{
    const QSizeF base = logicalSizeOf(painter.device());
    // A size of zero falls back to no scaling instead of dividing by it. An 800 wide surface
    // painted on a device 1600 logical pixels wide gives a scale of 2.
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
    // Moving the spare out leaves layerSpare null, so its pixels serve one layer only and the next
    // call fails the size test above.
    QImage layer = reusedLayerImage(std::exchange(layerSpare, QImage()), size, dpr);
    QPainter painter(&layer);
    painter.drawPicture(QPointF(0, 0), picture);
    painter.end();
    return layer;
}

ChartRasterSurface::Rebuild ChartRasterSurface::rebuild(int logicalWidth, int logicalHeight, qreal ratio)
{
    if (logicalWidth == width && logicalHeight == height && !image.isNull() && ratio == dpr)
        return Rebuild::Kept;
    width = logicalWidth;
    height = logicalHeight;
    dpr = ratio;
    if (width <= 0 || height <= 0) {
        image = QImage();
        return Rebuild::Emptied;
    }
    // Stretched in its place should the new surface's first render have to wait its turn.
    if (presented)
        previous_ = image;
    image = QImage(std::max(1, int(std::lround(width * dpr))), std::max(1, int(std::lround(height * dpr))),
                   QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    // From here showFrameBefore uses previous_. A further rebuild before the first presentation
    // leaves previous_ alone, so the frame last seen survives several rebuilds in a row.
    presented = false;
    return Rebuild::Made;
}

ChartRasterSurface::Resize ChartRasterSurface::resize(int logicalWidth, int logicalHeight, int64_t nowMs, bool gpu)
{
    if (logicalWidth == width && logicalHeight == height && !image.isNull())
        return Resize::Unchanged;
    // Calls that change nothing have returned above without moving the clock. Size changes at 1000
    // and 1150 ms are 150 apart, under 200, so the second may stretch.
    const int64_t sinceLast = nowMs - lastResizeMs_;
    lastResizeMs_ = nowMs;
    if (sinceLast < kQuickResizeMs && !image.isNull() && presented && !gpu)
        return Resize::Stretch;
    return Resize::Rebuild;
}

double ChartRasterSurface::megapixels(QSize logicalSize, qreal ratio) const
{
    if (!image.isNull())
        return double(image.width()) * double(image.height()) / 1e6;
    return double(logicalSize.width()) * double(logicalSize.height()) * ratio * ratio / 1e6;
}

void ChartRasterSurface::prefaultSpares(QObject* receiver, bool wanted, std::function<void(const Spares&)> landed)
{
    // Counted up even when no spares are wanted, which makes any still on their way stale.
    const uint64_t generation = ++sparesGeneration;
    frameSpare = QImage();
    layerSpare = QImage();
    sparesPending = wanted && !image.isNull();
    if (!sparesPending)
        return;
    const QSize frameSize = image.size();
    const QImage::Format frameFormat = image.format();
    const QSize layerSize = layerDeviceSize(width, height, dpr);
    QPointer<QObject> guard(receiver);
    QThreadPool::globalInstance()->start([this, guard, generation, frameSize, frameFormat, layerSize,
                                          landed = std::move(landed)] {
        // Filled here, so every page is touched off the GUI thread.
        const auto touched = [](QSize size, QImage::Format format) {
            QImage made(size, format);
            made.fill(0);
            return made;
        };
        Spares spares{touched(frameSize, frameFormat), touched(frameSize, frameFormat),
                      touched(layerSize, QImage::Format_ARGB32_Premultiplied),
                      touched(layerSize, QImage::Format_ARGB32_Premultiplied)};
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr)
            return;
        // Posted to the application object, since the receiver may be gone by now; the guard is
        // tested first, so the surface is not touched once the receiver has died.
        QMetaObject::invokeMethod(
            app,
            [this, guard, generation, landed, spares = std::move(spares)] {
                if (!guard.isNull() && takeSpares(generation, spares) && landed)
                    landed(spares);
            },
            Qt::QueuedConnection);
    });
}

bool ChartRasterSurface::takeSpares(uint64_t generation, const Spares& spares)
{
    // Made for a surface rebuilt since.
    if (generation != sparesGeneration || image.isNull() || spares.surface.size() != image.size())
        return false;
    // Stale spares return before this, so they cannot end the wait for the newer ones.
    sparesPending = false;
    // A surface nothing was presented on yet is rendered whole: the touched one takes its place.
    if (!presented) {
        image = spares.surface;
        image.setDevicePixelRatio(dpr);
    }
    layerSpare = spares.layer;
    return true;
}

double ChartRasterSurface::rebuildCostMs(const ChartPerfCounters& perf, const ChartFrameOutlook& next)
{
    const double firstMs = next.hasBars ? ChartFramePacer::firstBarsRenderEstimateMs(next.megapixels) : 0.0;
    return std::max({ChartFramePacer::fullRenderEstimateMs(perf, next), ChartFramePacer::expectedNextFrameMs(perf, next),
                     firstMs});
}

QImage ChartRasterSurface::presentedFrame(bool gpu, bool visible, QSize widget) const
{
    // A hidden view's last frame is the view as it was when it was last shown or drawn.
    if (gpu || !visible || !presented || image.isNull() || width != widget.width() || height != widget.height())
        return {};
    // The size test above also turns away a frame being stretched by a resize, whose image still
    // has the old size.
    return image;
}

} // namespace veltrane

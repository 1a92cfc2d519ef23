#include "charts/ChartLayerCache.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <utility>

namespace veltrane {

QSize layerDeviceSize(int width, int height, qreal dpr)
{
    return {std::max(1, int(std::lround(width * dpr))), std::max(1, int(std::lround(height * dpr)))};
}

namespace {

// Layer images are large (33 MB at 3840 x 2160) and made often, and fresh memory costs a
// page fault on every first touch: images nobody holds any more are painted over again.
class LayerImagePool {
public:
    QImage take(QSize size)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (QImage& slot : slots_) {
            if (!slot.isNull() && slot.size() == size && slot.isDetached())
                return std::exchange(slot, QImage());
        }
        return QImage(size, QImage::Format_ARGB32_Premultiplied);
    }
    // Kept shared with whoever holds the image; it is reused once they all let go.
    void keep(const QImage& image)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (QImage& slot : slots_) {
            if (slot.isNull() || slot.isDetached()) {
                slot = image;
                return;
            }
        }
    }

private:
    std::mutex mutex_;
    std::array<QImage, 2> slots_;
};

LayerImagePool& layerImagePool()
{
    static LayerImagePool pool;
    return pool;
}

} // namespace

QImage rasterizeLayerPicture(const QPicture& picture, QSize deviceSize, qreal dpr)
{
    if (picture.isNull() || deviceSize.isEmpty())
        return {};
    QImage image = reusedLayerImage(layerImagePool().take(deviceSize), deviceSize, dpr);
    if (image.isNull())
        return {};
    QPainter painter(&image);
    painter.drawPicture(QPointF(0, 0), picture);
    painter.end();
    layerImagePool().keep(image);
    return image;
}

QImage reusedLayerImage(QImage spare, QSize deviceSize, qreal dpr)
{
    if (deviceSize.isEmpty())
        return {};
    QImage image = spare.size() == deviceSize && spare.format() == QImage::Format_ARGB32_Premultiplied
            && spare.isDetached()
        ? std::move(spare)
        : QImage(deviceSize, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    return image;
}

LayerRasterJob::LayerRasterJob(QPointer<QObject> target, const QPicture& picture, QSize deviceSize, qreal dpr,
                               uint64_t generation, uint64_t key, Delivery deliver)
    : target_(std::move(target)), deviceSize_(deviceSize), dpr_(dpr), generation_(generation), key_(key),
      deliver_(std::move(deliver))
{
    if (!picture.isNull())
        picture_.setData(picture.data(), picture.size());
}

void LayerRasterJob::run()
{
    const QImage image = rasterizeLayerPicture(picture_, deviceSize_, dpr_);
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    QMetaObject::invokeMethod(
        app,
        [target = target_, image, generation = generation_, key = key_, deliver = deliver_] {
            // A chart closed while the job ran takes nothing.
            if (!target.isNull())
                deliver(image, generation, key);
        },
        Qt::QueuedConnection);
}

QRegion paintedTileRegion(const QImage& image, int tilePixels)
{
    if (image.isNull() || tilePixels <= 0)
        return {};
    const QImage pixels = image.format() == QImage::Format_ARGB32_Premultiplied
        ? image
        : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const qreal ratio = pixels.devicePixelRatio() > 0 ? pixels.devicePixelRatio() : 1.0;
    const int width = pixels.width();
    const int height = pixels.height();
    const int columns = (width + tilePixels - 1) / tilePixels;
    std::vector<char> used(size_t(columns), 0);
    QRegion painted;
    for (int top = 0; top < height; top += tilePixels) {
        const int bottom = std::min(height, top + tilePixels);
        std::fill(used.begin(), used.end(), 0);
        for (int y = top; y < bottom; ++y) {
            const auto* row = reinterpret_cast<const quint32*>(pixels.constScanLine(y));
            for (int column = 0; column < columns; ++column) {
                if (used[size_t(column)])
                    continue;
                const int end = std::min(width, (column + 1) * tilePixels);
                for (int x = column * tilePixels; x < end; ++x) {
                    if (row[x] != 0) {
                        used[size_t(column)] = 1;
                        break;
                    }
                }
            }
        }
        for (int column = 0; column < columns;) {
            if (!used[size_t(column)]) {
                ++column;
                continue;
            }
            int last = column;
            while (last + 1 < columns && used[size_t(last + 1)])
                ++last;
            const int left = int(std::floor(column * tilePixels / ratio));
            const int right = int(std::ceil(std::min(width, (last + 1) * tilePixels) / ratio));
            const int upper = int(std::floor(top / ratio));
            const int lower = int(std::ceil(bottom / ratio));
            painted += QRect(QPoint(left, upper), QPoint(right - 1, lower - 1));
            column = last + 1;
        }
    }
    return painted;
}

SparseLayerImage::SparseLayerImage(QImage image)
    : image_(std::move(image)), painted_(paintedTileRegion(image_, kTilePixels))
{
}

QImage SparseLayerImage::release()
{
    painted_ = QRegion();
    return std::exchange(image_, QImage());
}

void SparseLayerImage::draw(QPainter& painter, const QRegion& within) const
{
    if (image_.isNull() || painted_.isEmpty())
        return;
    const auto drawClipped = [&](const QRegion& clip) {
        painter.save();
        if (!clip.isEmpty())
            painter.setClipRegion(clip, Qt::IntersectClip);
        painter.drawImage(QPointF(0, 0), image_);
        painter.restore();
    };
    // Only source-over leaves a transparent pixel's target alone.
    if (painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        drawClipped(within);
        return;
    }
    const QRegion region = within.isEmpty() ? painted_ : painted_.intersected(within);
    if (region.isEmpty())
        return;
    const qreal ratio = image_.devicePixelRatio();
    // A plain blit per rectangle. Through a clip of many rectangles Qt blends span by
    // span and hands a tall image's spans to its paint threads, the GUI thread waiting
    // until they have all run. A fractional ratio, a scaling transform or a clip of the
    // painter's own keep the clipped draw: the rectangles' edges need not fall on whole
    // device pixels there.
    if (ratio != std::floor(ratio) || painter.hasClipping() ||
        painter.worldTransform().type() > QTransform::TxTranslate) {
        drawClipped(region);
        return;
    }
    for (const QRect& rect : region) {
        const QRect source(rect.topLeft() * int(ratio), rect.size() * int(ratio));
        painter.drawImage(QRectF(rect), image_, QRectF(source));
    }
}

} // namespace veltrane

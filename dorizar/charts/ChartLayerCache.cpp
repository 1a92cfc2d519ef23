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
    QImage image = layerImagePool().take(deviceSize);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawPicture(QPointF(0, 0), picture);
    painter.end();
    layerImagePool().keep(image);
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

} // namespace veltrane

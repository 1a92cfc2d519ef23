#include "charts/ChartLayerCache.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

QSize layerDeviceSize(int width, int height, qreal dpr)
{
    return {std::max(1, int(std::lround(width * dpr))), std::max(1, int(std::lround(height * dpr)))};
}

QImage rasterizeLayerPicture(const QPicture& picture, QSize deviceSize, qreal dpr)
{
    if (picture.isNull() || deviceSize.isEmpty())
        return {};
    QImage image(deviceSize, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawPicture(QPointF(0, 0), picture);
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

// Turning a recorded layer picture into a device-pixel image, on the GUI thread or on a
// pool thread. The pool job reads only what it was given and hands the image back
// through a queued call.
#pragma once

#include <QImage>
#include <QPicture>
#include <QPointer>
#include <QRunnable>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>

namespace veltrane {

// Device size of a logical size at a pixel ratio: each side at least 1 pixel.
QSize layerDeviceSize(int width, int height, qreal dpr);

// The picture painted at dpr on a transparent image of deviceSize (premultiplied ARGB,
// its pixel ratio set to dpr); a null image for a null picture or an empty size.
QImage rasterizeLayerPicture(const QPicture& picture, QSize deviceSize, qreal dpr);

// One off-thread rasterisation. The picture is a private copy: a picture replays through
// a shared buffer position, so two threads must never play the same one.
class LayerRasterJob : public QRunnable {
public:
    using Delivery = std::function<void(const QImage& image, uint64_t generation, uint64_t key)>;

    LayerRasterJob(QPointer<QObject> target, const QPicture& picture, QSize deviceSize, qreal dpr,
                   uint64_t generation, uint64_t key, Delivery deliver);
    void run() override;

private:
    QPointer<QObject> target_;
    QPicture picture_;
    QSize deviceSize_;
    qreal dpr_;
    uint64_t generation_;
    uint64_t key_;
    Delivery deliver_;
};

} // namespace veltrane

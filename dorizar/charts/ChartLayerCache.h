// Turning a recorded layer picture into a device-pixel image, on the GUI thread or on a
// pool thread. The pool job reads only what it was given and hands the image back
// through a queued call.
#pragma once

#include <QImage>
#include <QPicture>
#include <QPointer>
#include <QRegion>
#include <QRunnable>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>

namespace veltrane {

// Device size of a logical size at a pixel ratio: each side at least 1 pixel.
QSize layerDeviceSize(int width, int height, qreal dpr);

// A transparent premultiplied image of deviceSize with its pixel ratio set to dpr, for a
// layer painted anew: `spare` itself when it is such an image that nothing else holds, so
// a layer painted again and again stays in memory already touched; else a new one. Null
// for an empty size or when memory ran out.
QImage reusedLayerImage(QImage spare, QSize deviceSize, qreal dpr);

// The picture painted at dpr on a transparent image of deviceSize (premultiplied ARGB,
// its pixel ratio set to dpr); a null image for a null picture or an empty size.
QImage rasterizeLayerPicture(const QPicture& picture, QSize deviceSize, qreal dpr);

// A layer image painted on transparency, with the tiles of it that hold anything. Drawn
// with source-over, a pixel whose four channels are 0 leaves the target as it was, so the
// draw clips to those tiles: the same pixels for a fraction of the blending of a whole
// chart-sized image, frame after frame.
class SparseLayerImage {
public:
    static constexpr int kTilePixels = 16;

    SparseLayerImage() = default;
    explicit SparseLayerImage(QImage image);

    const QImage& image() const { return image_; }
    // Hands the image over and leaves this one null.
    QImage release();
    bool isNull() const { return image_.isNull(); }
    qreal devicePixelRatio() const { return image_.devicePixelRatio(); }
    // Logical coordinates, as the painter draws the image at its origin.
    const QRegion& paintedRegion() const { return painted_; }
    // Draws the painted tiles, or only those inside `within` when it is not empty.
    void draw(QPainter& painter, const QRegion& within = QRegion()) const;

private:
    QImage image_;
    QRegion painted_;
};

// The tiles of a premultiplied image holding a pixel other than 0, in logical
// coordinates, rounded outwards; each tile is tilePixels device pixels square.
QRegion paintedTileRegion(const QImage& image, int tilePixels);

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

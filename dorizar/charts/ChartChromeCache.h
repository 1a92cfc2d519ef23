// The chart's chrome kept as an image while what it shows holds: which key it was drawn
// for, the image, the one let go at a key change, and the parts of it a frame blits.
#pragma once

#include "charts/ChartLayerCache.h"

#include <QImage>
#include <QRectF>
#include <QRegion>

#include <cstdint>

namespace veltrane {

// Guarantees: a frame with a new key is a miss and paints directly, the image of the key
// before becoming the spare that the next image is painted over; the image is made only
// for a key seen twice in a row, at the ratio asked; forget() makes the next frame a miss
// whatever its key.
class ChartChromeCache {
public:
    // A frame for `key`: true (a hit) when it is the key the frame before had.
    bool see(uint64_t key);
    // A hit with no image at the ratio yet: the image is to be made.
    bool wantsImage(qreal ratio) const { return image_.isNull() || image_.devicePixelRatio() != ratio; }
    // The buffer to paint the next image into: the spare, else the image there is.
    QImage takeBuffer();
    void store(QImage image) { image_ = SparseLayerImage(std::move(image)); }
    const SparseLayerImage& image() const { return image_; }

    // The next frame misses; the image goes.
    void forget();
    // The next frame misses; the image stays to be painted over.
    void clearKey() { keySeen_ = 0; }
    // A spare made off the GUI thread, taken only when none is held.
    void offerSpare(QImage spare);
    void dropSpare() { spare_ = QImage(); }

    // What of the chrome a frame with no overlay study blits: the top band, the price
    // labels, the bottom strip, the focus frame's left column and the trend panel.
    static QRegion blitRegion(int width, int height, qreal ratio, const QRectF& trendPanel);

private:
    SparseLayerImage image_;
    QImage spare_;
    uint64_t keySeen_ = 0;
};

} // namespace veltrane

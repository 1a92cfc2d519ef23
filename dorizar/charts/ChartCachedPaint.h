// A live painter's output kept between frames: on the GPU path a recorded picture, on the
// raster path an image at the surface's ratio, drawn again while the key of what it shows
// holds.
#pragma once

#include "charts/ChartLayerCache.h"

#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>

class QPainter;
class QPicture;

namespace veltrane {

// Guarantees: at most one of the picture and the image is held, and the key is kNoKey
// unless one is; a kept image is drawn only at the ratio it was rendered for and a picture
// only on the GPU path, else the painter paints anew.
class ChartCachedPaint {
public:
    static constexpr uint64_t kNoKey = uint64_t(-1);

    // Where the paint lands: the widget's rect, the surface's pixel ratio and the path.
    struct Target {
        QRect rect;
        qreal ratio = 1.0;
        bool gpu = false;
        // A ratio not above 0 (a surface not yet made) counts as 1.
        static Target of(const QRect& rect, qreal ratio, bool gpu) { return {rect, ratio > 0 ? ratio : 1.0, gpu}; }
    };
    using Paint = std::function<void(QPainter&)>;

    // Draws what `paint` draws for `key`: from what is kept when it was kept for this key,
    // path and ratio, else painted anew and kept. Painted straight into `painter` when no
    // image can be had.
    void draw(QPainter& painter, uint64_t key, const Target& target, const Paint& paint);
    // A moving view paints straight through; the key is dropped, so the next still frame
    // paints anew.
    void drawUncached(QPainter& painter, const Paint& paint);

    uint64_t key() const { return key_; }
    bool holdsPicture() const { return picture_ != nullptr; }
    bool holdsImage() const { return !image_.isNull(); }

private:
    uint64_t key_ = kNoKey;
    std::shared_ptr<QPicture> picture_;
    SparseLayerImage image_;
};

} // namespace veltrane

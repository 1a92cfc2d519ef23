// The raster surface the ladder paints into: its size, whether it holds a painted frame,
// and the images of a new size the pool makes for it, with the paint pacing's clocks.
#pragma once

#include "dom/DomFrameCost.h"
#include "dom/DomSurfaceImages.h"

#include <QImage>

#include <cstdint>

class QPainter;
class QRect;
class QTimer;

namespace veltrane {

struct DomRasterSurface {
    QImage image;
    int width = 0;
    int height = 0;
    bool painted = false;
    // Those of a new size, on their way from the pool.
    DomSurfaceImages images;
    // The row layer's image of the surface's size, made with it on the pool.
    QImage rowLayerSpare;

    int64_t lastPaintTickMs = 0;
    int64_t lastLayerPaintMs = 0;
    DomFrameCost frameCost;
    QTimer* paceTimer = nullptr;

    // What shows while no frame of the current size can be painted (a deferred resize,
    // images still on the pool): the last frame stretched over `all`, or the background
    // before any.
    void paintUnready(QPainter& painter, const QRect& all) const;
};

} // namespace veltrane

// The raster surface the ladder paints into: its size, whether it holds a painted frame,
// and the images of a new size the pool makes for it, with the paint pacing's clocks.
#pragma once

#include "dom/DomFrameCost.h"
#include "dom/DomSurfaceImages.h"

#include <QImage>

#include <cstdint>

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
};

} // namespace veltrane

// The raster surface the ladder paints into: its size, whether it holds a painted frame,
// and the images of a new size the pool makes for it, with the paint pacing's clocks.
#pragma once

#include "dom/DomFrameCost.h"

#include <QImage>

#include <cstdint>

class QThreadPool;
class QTimer;

namespace veltrane {

struct DomRasterSurface {
    QImage image;
    int width = 0;
    int height = 0;
    bool painted = false;
    bool imagesPending = false;
    uint64_t imagesGeneration = 0;
    // Null: the ladders' shared surface pool.
    QThreadPool* imagePool = nullptr;
    // The row layer's image of the surface's size, made with it on the pool.
    QImage rowLayerSpare;

    int64_t lastPaintTickMs = 0;
    int64_t lastLayerPaintMs = 0;
    DomFrameCost frameCost;
    QTimer* paceTimer = nullptr;
};

} // namespace veltrane

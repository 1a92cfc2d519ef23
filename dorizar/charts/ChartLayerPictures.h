// The chart's cached layer pictures: the main one with every layer, the variant without the
// translucent fills, the lite one shown while the trader interacts, the price range they
// were recorded for, the main layer's image as the pool rasterises it and the frame drawn
// from them before its live pass.
#pragma once

#include "charts/ChartLayerRaster.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPicture;

namespace veltrane {

struct ChartLayerPictures {
    std::shared_ptr<const QPicture> main;
    std::shared_ptr<const QPicture> variant;
    std::shared_ptr<const QPicture> lite;
    // What the last recording asked of the variant and lite pictures until they are made.
    bool variantDiffers = false;
    bool liteDiffers = false;
    uint64_t picturesRecorded = 0;
    // The pool's answer changed the main-layer image since the last full render.
    bool imageChanged = false;
    double recordedLow = 0.0;
    double recordedHigh = 0.0;
    uint64_t key = 0;
    bool recordingVariant = false;

    // The main layer's image on the pool.
    uint64_t rasterKey = 0;
    ChartLayerRaster raster;
    // The main layer rasterised, and the frame before its live pass (no crosshair).
    QImage image;
    QImage baseFrame;
    // Times the pictures were dropped to be recorded again.
    int invalidations = 0;
};

} // namespace veltrane

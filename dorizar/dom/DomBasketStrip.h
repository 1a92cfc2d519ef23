// The basket view of the ladder: the basket tracker's legs and candles as the shell hands
// them over, and the panel and leg bars as last painted.
#pragma once

#include "marketdata/Mag7Tracker.h"

#include <QImage>
#include <QList>

#include <cstdint>
#include <vector>

namespace veltrane {

struct DomBasketStrip {
    QList<Mag7Leg> legs;
    QList<Mag7Candle> candles;
    double legNorm = 1;
    double tick = 1;
    uint64_t version = 0;

    QImage panelImage;
    uint64_t panelImageKey = 0;
    // Times the panel was painted afresh rather than reused.
    uint64_t panelPaints = 0;
    std::vector<float> legSmoothed;
    int64_t legAnimMs = 0;
};

} // namespace veltrane

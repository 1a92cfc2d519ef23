// What the pointer over a chart shows: the crosshair (its own, or one another chart of the
// link group publishes), the drawing, chrome and bar the pointer rests on, and the data box
// as last drawn.
#pragma once

#include <QImage>
#include <QPointF>
#include <QtGlobal>

#include <cstdint>
#include <limits>

namespace veltrane {

struct ChartHoverState {
    static constexpr qint64 kNoCrosshair = std::numeric_limits<qint64>::min();

    int32_t crosshairX = -1;
    int32_t crosshairY = -1;
    int32_t prevCrosshairX = -1;
    int32_t prevCrosshairY = -1;
    bool crosshairRepaintPending = false;
    double externalCrosshairFraction = -1.0;
    qint64 externalCrosshairMs = kNoCrosshair;

    qint64 hoveredDrawingId = 0;
    QPointF hoveredPoint;
    uint64_t hoverGeneration = 0;
    bool symbolChipHover = false;
    bool dividerHover = false;
    bool grabCursorShown = false;
    QImage dataBoxImage;
    uint64_t dataBoxKey = 0;
    // Absolute index of the bar under the pointer; kNoBar when none.
    static constexpr uint64_t kNoBar = std::numeric_limits<uint64_t>::max();
    uint64_t bar = kNoBar;
};

} // namespace veltrane

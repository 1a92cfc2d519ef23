// The Redav Uravizara panel the price-pane studies draw over the plot: whether the trader
// hid it, where the last frame drew it and the image it was drawn from.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>

#include <cstdint>

namespace veltrane {

struct ChartTrendPanel {
    bool hidden = false;
    bool hiddenLoaded = false;
    QRectF rect;
    // The panel as last drawn, relative to the plot's top left, and what it was drawn for.
    QImage image;
    QPointF imageAt;
    QRectF drawn;
    uint64_t key = 0;
};

} // namespace veltrane

// What the crosshair reads out: the price and time boxes' texts on the chart's scale, the
// bar under the pointer as shown and its data box, and the LIVE tag as the last frame drew
// it, which a press may take to bring the newest bar back into view.
#pragma once

#include "charts/ChartAxesPainter.h"
#include "charts/ChartDataBox.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>

class QPainter;

namespace veltrane {

class ChartHoverState;

// Guarantees: the price box reads percent or indexed only on those scales once they have a
// base; a bar outside the loaded ones reads as empty; the last bar reads the forming bar
// while that is valid; a press takes the LIVE tag only inside where the last frame drew it,
// with the select or probe tool, while the newest bar is out of view.
class ChartCrosshairReadout {
public:
    // The price box's text for a price on the frame's scale.
    static QString priceText(const ChartAxesFrame& frame, double price);
    // The time box's text for a bar time (ms).
    static QString timeText(const ChartAxesFrame& frame, int64_t timeMs);
    // The bar at `index` as the chart shows it: plain prices on the styles that draw them.
    static ChartDisplayedBar shownBar(const ChartAxesFrame& frame, int64_t index);
    static ChartDataBoxContent dataBox(const ChartAxesFrame& frame, int64_t index);
    // The loaded bar under x, the last loaded one past it; -1 without bars in view or
    // outside the plot's width.
    static int64_t barAtX(const ChartAxesFrame& frame, float x);

    // The lines and boxes at the hover's pointer with the data box of the bar under it, a
    // linked chart's line (at `linkedTimeX` when its time maps into this chart) and the
    // LIVE tag, whose place is kept for the presses.
    void paint(QPainter& painter, const ChartAxesFrame& frame, ChartLabelCache& labels, ChartHoverState& hover,
               const float* linkedTimeX);

    // Where the last frame drew the LIVE tag; empty while none is shown.
    const QRectF& liveTag() const { return liveTag_; }
    bool pressesLiveTag(const QPointF& pos, int tool, const ChartAxesFrame& frame) const;
    void setLiveTagForTest(const QRectF& rect) { liveTag_ = rect; }

private:
    QRectF liveTag_;
};

} // namespace veltrane

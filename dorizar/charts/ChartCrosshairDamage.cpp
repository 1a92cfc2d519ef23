/*
 * Joins fixed strips and bands around the current and previous crosshair into one region, clipped
 * to the widget at the end, so bands may overshoot its edges.
 */
#include "charts/ChartCrosshairDamage.h"

#include <algorithm>
#include <cmath>

namespace veltrane {

QRegion ChartCrosshairDamage::region(QSize widget, float barWidth, QPoint now, QPoint last)
{
    const int w = widget.width();
    const int h = widget.height();
    QRegion region(0, 0, w, 30);
    region += QRect(w - 74, 0, 74, h);
    region += QRect(0, 24, 420, h);
    // A bar 3 pixels wide counts as 8, giving 8 + 30 = 38 either side.
    const int half = int(std::ceil(std::max(8.0f, barWidth))) + 30;
    const auto addBands = [&](QPoint at) {
        if (at.x() < 0 && at.y() < 0)
            return;
        region += QRect(at.x() - half, 0, 2 * half, h);
        region += QRect(0, at.y() - 20, w, 40);
        region += QRect(at.x() - 60, at.y() - 60, 420, 340);
    };
    addBands(now);
    addBands(last);
    return region.intersected(QRect(QPoint(0, 0), widget));
}

} // namespace veltrane

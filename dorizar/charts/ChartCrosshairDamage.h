// What a crosshair-only repaint of the chart must redraw: the header and the price axis,
// the legend's column, and around the crosshair as it is and as the last repaint left it,
// its bar's column, its price's row and the readout box beside it.
#pragma once

#include <QPoint>
#include <QRegion>
#include <QSize>

namespace veltrane {

class ChartCrosshairDamage {
public:
    // Inside the widget of `widget` size; `barWidth` is the bar under the crosshair's width
    // in pixels. A point of (-1, -1) is no crosshair.
    static QRegion region(QSize widget, float barWidth, QPoint now, QPoint last);
};

} // namespace veltrane

// The crosshair's painted parts: the dashed lines through the pointer with the price box
// at the right edge and the time box under the plot, a linked chart's crosshair line and
// the LIVE tag shown while the newest bar is scrolled out of view.
#pragma once

#include "charts/ChartAxesPainter.h"

#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>

class QPainter;

namespace veltrane {

// Guarantees: nothing is painted for a pointer outside the plot or without bars in view;
// the time box never leaves the plot's edges; the LIVE tag is shown exactly while the
// newest bar is out of view.
class ChartCrosshairPainter {
public:
    // How the readouts are worded: a price at the pointer, and the bar's open time in ms.
    struct Texts {
        std::function<QString(double)> price;
        std::function<int64_t(int64_t)> barTimeMs;
        std::function<QString(int64_t)> time;
    };

    // The lines and boxes at the pointer (px, py); the bar under it (clamped to the last
    // in view), or -1 when nothing was drawn.
    static int64_t paintCrosshair(QPainter& painter, const ChartAxesFrame& frame, ChartLabelCache& labels,
                                  int px, int py, const Texts& texts);
    // A linked chart's line: at `fraction` of the plot's width when the link gives one and
    // no time, else at `timeX` (clamped to the plot) when the link gives a time that maps
    // into this chart and the pointer is off it.
    static void paintLinkedLine(QPainter& painter, const ChartAxesFrame& frame, double fraction,
                                bool linkedTime, bool pointerOff, const float* timeX);
    // Whether the newest bar is out of view, so the LIVE tag stands.
    static bool liveTagShown(const ChartAxesFrame& frame);
    // The LIVE tag in the plot's lower right corner; where it was drawn, empty when not.
    static QRectF paintLiveTag(QPainter& painter, const ChartAxesFrame& frame, ChartLabelCache& labels,
                               const QString& text);
};

} // namespace veltrane

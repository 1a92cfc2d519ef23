// What the animated panels share: the screenshot modes pin every animation at one point so
// grabbed pictures do not depend on timing, and one sweeping line with a glowing head marks
// what is being revealed. GUI thread only.
#pragma once

#include <QColor>
#include <QPointF>

class QPainter;

namespace veltrane {

// True while a screenshot mode pins animations; then `progress` (when not null) receives
// the pinned value in 0..1. Reads the environment at every call.
bool panelshotAnimT(double* progress);

// The line from `from` to the head at `t`, a trail brightening into the head and the head
// itself in the palette's accent. Nothing at t <= 0; only the line at t >= 1.
void drawAnimatedMarker(QPainter& painter, const QPointF& from, const QPointF& to, double t, const QColor& colour,
                        double width);

} // namespace veltrane

// An earlier gamma window: its length and the gamma it saw per strike. The chart keeps
// these unchanged and draws them behind the live gamma ladder.
#pragma once

#include <QList>
#include <QPointF>

namespace veltrane {

struct GexPriorWindow {
    int minutes = 0;
    // (strike, gamma) pairs.
    QList<QPointF> strikes;
    // The backend's time stamp of the window, passed on as sent.
    double t = 0.0;

    friend bool operator==(const GexPriorWindow&, const GexPriorWindow&) = default;
};

} // namespace veltrane

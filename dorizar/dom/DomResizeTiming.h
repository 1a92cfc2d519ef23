// How the ladder times a resize: when the last one came, how close the next must follow to
// count as part of a drag of the window's edge, and the timer of the one rebuild when the
// drag pauses.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

namespace veltrane {

struct DomResizeTiming {
    QElapsedTimer sinceLast;
    int burstMs = 200;
    QTimer* rebuildTimer = nullptr;

    // The rebuild a drag's pause is waiting for.
    bool rebuildPending() const { return rebuildTimer && rebuildTimer->isActive(); }
};

} // namespace veltrane

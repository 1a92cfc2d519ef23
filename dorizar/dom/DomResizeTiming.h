// How the ladder times a resize: when the last one came, how close the next must follow to
// count as part of a drag of the window's edge, and the timer of the one rebuild when the
// drag pauses.
#pragma once

#include <QElapsedTimer>

class QTimer;

namespace veltrane {

struct DomResizeTiming {
    QElapsedTimer sinceLast;
    int burstMs = 200;
    QTimer* rebuildTimer = nullptr;
};

} // namespace veltrane

#pragma once

// The health chips of the status strip. Every writer colours a chip through
// updateStatusChip, so a chip's look has one source.

#include <QString>

class QFrame;

namespace veltrane {

enum class StatusChipState : int {
    Off = 0,
    Live = 1,
    Degraded = 2,
    Down = 3,
};

// The face colour of a state as "#rrggbb"; Down follows the theme's negative colour and
// any value outside the four states is Off.
QString statusChipColor(StatusChipState state);

// A null chip is ignored.
void updateStatusChip(QFrame* chip, StatusChipState state);

} // namespace veltrane

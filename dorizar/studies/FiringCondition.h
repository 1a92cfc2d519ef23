// When a tested study line "fires": the seven tests the Study Wind Tunnel offers.
#pragma once

#include <cstdint>

namespace veltrane::studies {

enum class FiringKind : int32_t {
    CrossesAbove = 0,
    CrossesBelow = 1,
    CrossesAboveLine = 2,
    CrossesBelowLine = 3,
    PriceClosesAbove = 4,
    PriceClosesBelow = 5,
    TurnsOn = 6,
};

struct FiringCondition {
    FiringKind kind = FiringKind::CrossesAbove;
    double value = 0; // the threshold of kinds 0 and 1
};

} // namespace veltrane::studies

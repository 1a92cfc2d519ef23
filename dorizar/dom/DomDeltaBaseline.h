// The point the ladder's delta profile counts from: the session profile as it stood when
// the trader reset it, and the price the reset was anchored at.
#pragma once

#include "dom/DomPrintMemory.h"

#include <cstdint>

namespace veltrane {

struct DomDeltaBaseline {
    DomProfile profile;
    bool active = false;
    int64_t ms = 0;
    double anchorPrice = 0;
};

} // namespace veltrane

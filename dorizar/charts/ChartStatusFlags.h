// What the history store last said of the chart's series, read for the status line at each
// live check: whether it is live, when it was last updated and whether it has gone stale.
#pragma once

#include <cstdint>

namespace veltrane {

struct ChartStatusFlags {
    bool live = false;
    int32_t lastUpdateSec = 0;
    bool stale = false;
};

} // namespace veltrane

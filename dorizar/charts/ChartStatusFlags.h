// What the history store last said of the chart's series, read for the status line at each
// live check: whether it has gone stale.
#pragma once

namespace veltrane {

struct ChartStatusFlags {
    bool stale = false;
};

} // namespace veltrane

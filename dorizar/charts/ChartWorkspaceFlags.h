// How the chart's bars come and move: whether the installed workspace calls the series
// live, whether the owner runs a replay, and whether a harness mode froze the view where
// it put it.
#pragma once

namespace veltrane {

struct ChartWorkspaceFlags {
    bool live = false;
    bool replay = false;
    bool frozenView = false;
};

} // namespace veltrane

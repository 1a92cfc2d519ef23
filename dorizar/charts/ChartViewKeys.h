// The keys that move the chart's view: the arrows scroll, Home goes to the first bar, the
// up/down and page keys zoom about the plot's middle; I and Escape/End ask the canvas for
// the trend panel and the default view.
#pragma once

#include "charts/ChartTimeScale.h"

#include <cstdint>

namespace veltrane {

class ChartViewKeys {
public:
    enum class Action { None, ToggleTrendPanel, ResetView, Moved };

    explicit ChartViewKeys(ChartTimeScale& time);

    // Nothing without bars. A scroll key first fixes an automatic spacing to the bars on
    // screen, so the step is in the bars the trader sees; Shift scrolls faster.
    Action press(int key, bool shift, float plotWidth, int64_t visibleBars, int64_t bars);

private:
    ChartTimeScale& time_;
};

} // namespace veltrane

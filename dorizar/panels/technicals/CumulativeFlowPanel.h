// What the cumulative-flow panels (volume delta, on-balance volume) share: a running flow
// drawn on its own scale over the closes, and the test of the last two 20-bar windows for
// a divergence between the two.
#pragma once

#include "panels/statistics/BarAnalysisPanel.h"

#include <vector>

namespace veltrane {

enum class FlowDivergence {
    TooFewBars,  // under 60 closes, or a flow of another length
    Bearish,     // the closes made a higher high, the flow a lower one
    Bullish,     // the closes made a lower low, the flow a higher one
    InLine,
};
FlowDivergence flowDivergence(const std::vector<double>& close, const std::vector<double>& flow);

class CumulativeFlowPanel : public BarAnalysisPanel {
    Q_OBJECT

protected:
    using BarAnalysisPanel::BarAnalysisPanel;

    // The closes muted and the flow in white across `price`'s box, the flow on its own range
    // (widened by 1 each way when flat).
    static void drawFlowOverCloses(QPainter& painter, const PlotFrame& price, const std::vector<double>& close,
                                   const std::vector<double>& flow);
};

} // namespace veltrane

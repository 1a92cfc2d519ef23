// The market-structure studies, wired to the chart's view, bars, period levels, study list
// and the layer being recorded.
#include "charts/ChartCanvasV3.h"

namespace veltrane {

ChartStructurePainter ChartCanvasV3::structurePainter(const ChartViewport& viewport) const
{
    return ChartStructurePainter({viewport, plot_, look_.theme, build_.loadedBars(), int64_t(firstVisibleBar()),
                                  visibleBarCount(), market_.periodLevels(), !layers_.recordingVariant});
}

} // namespace veltrane

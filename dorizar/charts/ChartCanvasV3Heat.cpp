// Depth heat: the chart's snapshot of what a heat recording reads (the painter itself works
// on the snapshot, in ChartHeatImage), and the cluster bubbles over the bars in view.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartBuildJob.h"
#include "charts/ChartClusterBubbles.h"
#include "charts/ChartHeatImage.h"
#include "charts/ChartLayerCache.h"

namespace veltrane {

void ChartCanvasV3::paintDepthHeat(QPainter& painter, const ChartViewport& viewport, double low, double high) const
{
    paintDepthHeatSnapshot(painter, *ChartHeatSnapshot::of(parts(), viewport, low, high, size()));
}

void ChartCanvasV3::paintClusterBubbles(QPainter& painter, const ChartViewport& viewport) const
{
    if (!switches_.clusterBubbles)
        return;
    const ChartClusterBubbleView view{chartBarsOf(build_.workspace().get()), build_.loadedBars(), int64_t(frame_.firstVisibleBar),
                                      visibleBarCount(), plot_.top, plot_.top + plot_.height};
    veltrane::paintClusterBubbles(painter, viewport, view, look_.theme);
}

} // namespace veltrane

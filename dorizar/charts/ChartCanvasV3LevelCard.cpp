// A drawing's hover card, worded at the chart's tick and kept inside its plot.
#include "charts/ChartCanvasV3.h"

#include "marketdata/PriceFormat.h"

namespace veltrane {

void ChartCanvasV3::drawLevelCard(QPainter& painter, const LevelTouchSummary& summary, const QPointF& target,
                                  const LevelObject& level) const
{
    ChartLevelCard(level, summary, decimalsForTick(tickSize()), look_.theme).paint(painter, target, plot_, look_.theme);
}

} // namespace veltrane

// The hover card of a drawing, worded and laid out by its own object.
#include "charts/ChartDrawingPainter.h"

#include "charts/ChartLevelCard.h"

namespace veltrane {

void ChartDrawingPainter::paintLevelCard(QPainter& painter, const LevelTouchSummary& summary, const QPointF& target,
                                         const LevelObject& level, const QRectF& plot, int decimals,
                                         const ChartTheme& theme)
{
    const ChartPlotGeometry geometry{float(plot.left()), float(plot.top()), float(plot.width()), float(plot.height())};
    ChartLevelCard(level, summary, decimals, theme).paint(painter, target, geometry, theme);
}

} // namespace veltrane

// The crosshair's readouts, worded and painted by ChartCrosshairReadout over this frame's
// axes.
#include "charts/ChartCanvasV3.h"

#include <QPainter>

namespace veltrane {

ChartCanvasV3::DisplayedBar ChartCanvasV3::displayBar(int64_t index) const
{
    return ChartCrosshairReadout::shownBar(ChartAxesFrame::of(parts(), rect()), index);
}

void ChartCanvasV3::drawCrosshairReadouts(QPainter& painter)
{
    const ChartAxesFrame frame = ChartAxesFrame::of(parts(), rect());
    float timeX = 0;
    const bool timeMaps = hover_.externalTime() != kNoCrosshair && timeToX(hover_.externalTime(), frame.viewport, timeX);
    crosshair_.paint(painter, frame, axes_.labels(), hover_, timeMaps ? &timeX : nullptr);
}

} // namespace veltrane

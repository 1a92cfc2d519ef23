// The economic events' markers, wired to the chart's clock, pointer and corner pills.
#include "charts/ChartCanvasV3.h"

namespace veltrane {

void ChartCanvasV3::drawEconMarkers(QPainter& painter)
{
    if (build_.loadedBars() == 0 || visibleBarCount() == 0)
        return;
    const ChartViewport vp = viewport(time_.view(), price_.displayLow(), price_.displayHigh());
    const auto timeToX = [this, &vp](int64_t ms) {
        bool inside = false;
        return timeToXClamped(ms, vp, inside);
    };
    // The gamma feed's status pill holds the corner while there are no gamma levels.
    const bool statusPill = market_.gexOn() && market_.gexLevels().isEmpty() && !market_.gexStatus().isEmpty();
    const float right = ChartSessionStatsBox::rightEdgeBeforeLadder(plot_.left + plot_.width, computeLayout().ladderRect, 6);
    ChartEconMarkerPainter(market_.econEvents(), depthClockMs())
        .paint(painter, {timeToX, plot_, look_.theme, QPointF(hover_.x(), hover_.y()), right,
                         statusPill ? market_.gexStatus() : QString()});
}

} // namespace veltrane

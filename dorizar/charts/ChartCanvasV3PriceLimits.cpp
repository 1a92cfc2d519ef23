// The price-limit line, worded for the chart's symbol and clock, between a left-docked
// gamma ladder and the profile labels.
#include "charts/ChartCanvasV3.h"

namespace veltrane {

void ChartCanvasV3::refreshPriceLimitLines()
{
    priceLimits_.refresh(identity_.symbol, clocks_.wallMs());
}

void ChartCanvasV3::drawPriceLimitLine(QPainter& painter)
{
    if (!switches_.priceLimits || !(plot_.width > 1) || !(plot_.height > 0))
        return;
    refreshPriceLimitLines();

    const PlotOverlayLayout layout = computeLayout();
    const float right = layout.profileLabelX > 0 ? layout.profileLabelX : plot_.left + plot_.width - 4;
    const bool ladderLeft = layout.ladderMode != kLadderNone && market_.ladderPos() == 2;
    const float left = ladderLeft ? float(layout.ladderRect.right()) + 2 : plot_.left;
    priceLimits_.paint(painter, {left, right, plot_.top + plot_.height, look_.theme});
}

} // namespace veltrane

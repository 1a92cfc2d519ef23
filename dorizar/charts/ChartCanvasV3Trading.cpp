// The trading state of the chart's symbol on the price plot: working orders with their
// tags, bracket connectors, the open position and price alerts, painted by the chart's
// ChartTradingLayer from the owner's inputs.
#include "charts/ChartCanvasV3.h"

#include "marketdata/PriceFormat.h"

#include <QPainter>

namespace veltrane {

// -- inputs --

void ChartCanvasV3::setWorkingOrders(const QList<PaperOrder>& orders)
{
    tradingLines_.setWorkingOrders(orders);
    markFrameDirty();
}

void ChartCanvasV3::setPaperPosition(const PaperPosition& position)
{
    tradingLines_.setPosition(position);
    markFrameDirty();
}

// -- the painter --

void ChartCanvasV3::paintZorevavOverlay(QPainter& painter)
{
    // Without bars in view the range is empty: nothing is drawn and the hit lists empty.
    const bool barsInView = frame_.visibleBarCount > 0;
    const ChartViewport viewport = displayedViewport();
    const ChartTradingFrame frame{viewport,
                                  plot_,
                                  barsInView ? price_.displayLow() : 0,
                                  barsInView ? price_.displayHigh() : 0,
                                  decimalsForTick(identity_.tickSize),
                                  look_.theme,
                                  live_.lastPrice};
    tradingLines_.paint(painter, frame);
}

} // namespace veltrane

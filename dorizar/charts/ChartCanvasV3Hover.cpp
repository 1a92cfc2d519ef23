// The drags of order tags and alert lines; the pointer with no button held is
// ChartHoverState's.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartNavigationDrags.h"

#include <QCursor>

namespace veltrane {

// ---- order tag and alert line drags ----------------------------------------------

void ChartCanvasV3::applyTradingAsk(const ChartTradingAsk& ask)
{
    if (ask.stopMotion)
        ChartNavigationDrags(gesture_, time_, price_).stopMotion();
    if (ask.cursor == ChartTradingAsk::Cursor::Resize)
        setCursor(Qt::SizeVerCursor);
    else if (ask.cursor == ChartTradingAsk::Cursor::Unset)
        unsetCursor();
    switch (ask.signal) {
    case ChartTradingAsk::Signal::None:
        break;
    case ChartTradingAsk::Signal::CancelOrder:
        emit cancelOrderRequested(ask.orderId);
        break;
    case ChartTradingAsk::Signal::ModifyOrder:
        emit modifyOrderRequested(ask.orderId, ask.price);
        break;
    case ChartTradingAsk::Signal::MoveAlert:
        emit alertMoveRequested(ask.alertId, ask.price);
        break;
    }
    if (ask.stale)
        markFrameDirty();
    if (ask.repaintNow)
        update();
}

} // namespace veltrane

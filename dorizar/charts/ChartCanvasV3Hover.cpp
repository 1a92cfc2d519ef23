// The pointer with no button held: crosshair, hovered drawing and cursor, and the
// crosshair published to linked charts; the drags of order tags and alert lines.
#include "charts/ChartCanvasV3.h"

#include "ui/Fnv1a64.h"

#include <QCursor>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr int kOrderDragStartPx = 4;
constexpr double kTradingDragEpsilon = 1e-9;
constexpr int kHoverSelectTool = 0;

} // namespace

void ChartCanvasV3::hoverMove(int x, int y)
{
    hover_.moveTo(x, y);

    const bool onChip = symbolChipRect.width() > 0 && symbolChipRect.height() > 0
        && symbolChipRect.contains(QPointF(x, y));
    if (hover_.setChipHovered(onChip)) {
        if (onChip)
            setCursor(Qt::PointingHandCursor);
        else
            unsetCursor();
    }
    const bool onDivider = !onChip && paneDividerAt(float(x), float(y)) >= 0;
    if (hover_.setDividerHovered(onDivider)) {
        if (onDivider)
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
    }

    if (gestureMode != GestureMode::None) {
        dropHoveredDrawing();
    } else {
        const qint64 id = hitTestDrawings(QPointF(x, y)).id;
        if (hover_.hoverDrawing(id, QPointF(x, y))) {
            // The hover card rests where the pointer found the drawing.
            drawing_.levelCardTarget = id != 0 ? LevelCardTarget{id, hover_.drawingPoint()} : LevelCardTarget{};
            markFrameDirty();
        }
        const bool grab = id != 0 && tool_.tool == kHoverSelectTool && !onChip && !onDivider;
        if (hover_.setGrabShown(grab)) {
            if (grab)
                setCursor(Qt::PointingHandCursor);
            else
                unsetCursor();
        }
    }

    // A rubber band reaches past the crosshair's partial repaint: the whole frame follows.
    if (placementPreviewStretches())
        markFrameDirty();
    publishCrosshairAt(x);
}

// Every move publishes, repeats included; linked charts ignore what they already show.
void ChartCanvasV3::publishCrosshairAt(int x)
{
    const int w = inputPlotWidth();
    const double fraction = crosshairFractionAt(x, kChartPlotLeft, w);
    emit crosshairFractionChanged(fraction);
    if (fraction < 0) {
        emit crosshairTimeChanged(kNoCrosshair);
        return;
    }
    const int64_t bars = loadedBars();
    if (bars <= 0 || frame_.visibleBarCount == 0)
        return;
    const int64_t lastVisible = int64_t(frame_.firstVisibleBar) + frame_.visibleBarCount - 1;
    const int64_t index = crosshairBarAt(x, plot_.left, barWidthOf(view_, float(w)),
                                         double(view_.firstBar) + view_.fraction, lastVisible, bars);
    emit crosshairTimeChanged(crosshairTimeMs(int64_t(barAt(index)[chart_slot::kTime])));
}

void ChartCanvasV3::dropHoveredDrawing()
{
    if (!hover_.dropDrawing())
        return;
    drawing_.levelCardTarget = {};
    markFrameDirty();
}

void ChartCanvasV3::clearHoverStates()
{
    if (hover_.clearCursors())
        unsetCursor();
    dropHoveredDrawing();
}

// ---- order tag drag ----------------------------------------------------------------

void ChartCanvasV3::beginOrderDrag(quint64 orderId, const QPoint& press)
{
    double price = 0;
    for (const PaperOrder& order : inputs_.paperOrders) {
        if (order.id == orderId) {
            price = order.price;
            break;
        }
    }
    tradingLines_.orderDrag = OrderDrag{orderId, price, price, false, press};
}

void ChartCanvasV3::moveOrderDrag(int x, int y)
{
    if (!tradingLines_.orderDrag.started) {
        if (std::abs(x - tradingLines_.orderDrag.press.x()) + std::abs(y - tradingLines_.orderDrag.press.y()) <
            kOrderDragStartPx)
            return;
        tradingLines_.orderDrag.started = true;
        setCursor(Qt::SizeVerCursor);
    }
    // Off the plot no price can be read: the last readable one stays.
    const double p = priceAtY(float(y));
    if (p > 0) {
        tradingLines_.orderDrag.price = p;
        markFrameDirty();
    }
}

void ChartCanvasV3::endOrderDrag()
{
    const OrderDrag drag = tradingLines_.orderDrag;
    tradingLines_.orderDrag = OrderDrag{};
    unsetCursor();
    if (!drag.started)
        emit cancelOrderRequested(drag.orderId);
    else if (drag.price > 0 && std::abs(drag.price - drag.startPrice) > kTradingDragEpsilon)
        emit modifyOrderRequested(drag.orderId, drag.price);
    markFrameDirty();
    update();
}

void ChartCanvasV3::cancelOrderDrag()
{
    if (tradingLines_.orderDrag.orderId == 0)
        return;
    tradingLines_.orderDrag = OrderDrag{};
    unsetCursor();
    markFrameDirty();
}

// ---- alert line drag ---------------------------------------------------------------

void ChartCanvasV3::beginAlertDrag(const QString& alertId, float y)
{
    tradingLines_.alertDrag = AlertDrag{alertId, priceAtY(y), false};
    stopViewAnimations();
    setCursor(Qt::SizeVerCursor);
    markFrameDirty();
}

void ChartCanvasV3::moveAlertDrag(int y)
{
    const double p = priceAtY(float(y));
    if (p <= 0)
        return;
    // Once the price moved, the release asks for the move even back at the start price.
    if (std::abs(p - tradingLines_.alertDrag.price) > kTradingDragEpsilon)
        tradingLines_.alertDrag.moved = true;
    tradingLines_.alertDrag.price = p;
    markFrameDirty();
}

void ChartCanvasV3::endAlertDrag()
{
    const AlertDrag drag = tradingLines_.alertDrag;
    tradingLines_.alertDrag = AlertDrag{};
    unsetCursor();
    if (drag.moved && drag.price > 0)
        emit alertMoveRequested(drag.alertId, drag.price);
    markFrameDirty();
    update();
}

void ChartCanvasV3::cancelTradingLineDrags()
{
    tradingLines_.orderDrag = OrderDrag{};
    tradingLines_.alertDrag = AlertDrag{};
}

uint64_t ChartCanvasV3::tradingDragKey() const
{
    uint64_t key = foldKey(kKeySeed, tradingLines_.orderDrag.started ? tradingLines_.orderDrag.orderId : 0);
    key = foldBits(key, tradingLines_.orderDrag.started ? tradingLines_.orderDrag.price : 0.0);
    key = foldKey(key, fnv1a64(tradingLines_.alertDrag.alertId));
    return foldBits(key, tradingLines_.alertDrag.alertId.isEmpty() ? 0.0 : tradingLines_.alertDrag.price);
}

} // namespace veltrane

// The pointer with no button held: crosshair, hovered drawing and cursor, and the
// crosshair published to linked charts; the drags of order tags and alert lines.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartFrameGeometry.h"

#include <QCursor>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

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
    const bool onDivider = !onChip && ChartFrameGeometry::dividerAt(frame_.studyPanes, plot_, float(x), float(y)) >= 0;
    if (hover_.setDividerHovered(onDivider)) {
        if (onDivider)
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
    }

    if (drawingGesture_.active()) {
        dropHoveredDrawing();
    } else {
        const qint64 id = hitTestDrawings(QPointF(x, y)).id;
        if (hover_.hoverDrawing(id, QPointF(x, y))) {
            // The hover card rests where the pointer found the drawing.
            drawingPainter_.pointCardAt(id, hover_.drawingPoint());
            markFrameDirty();
        }
        const bool grab = id != 0 && tool_.current() == kHoverSelectTool && !onChip && !onDivider;
        if (hover_.setGrabShown(grab)) {
            if (grab)
                setCursor(Qt::PointingHandCursor);
            else
                unsetCursor();
        }
    }

    // A rubber band reaches past the crosshair's partial repaint: the whole frame follows.
    if (placement_.stretches(tool_.placementShape()))
        markFrameDirty();

    // Every move publishes, repeats included; linked charts ignore what they already show.
    const int w = inputPlotWidth();
    const double fraction = crosshairFractionAt(x, kChartPlotLeft, w);
    emit crosshairFractionChanged(fraction);
    if (fraction < 0) {
        emit crosshairTimeChanged(kNoCrosshair);
        return;
    }
    const int64_t bars = build_.loadedBars();
    if (bars <= 0 || frame_.visibleBarCount == 0)
        return;
    const int64_t lastVisible = int64_t(frame_.firstVisibleBar) + frame_.visibleBarCount - 1;
    const int64_t index = crosshairBarAt(x, plot_.left, time_.barWidth(float(w)), time_.position(), lastVisible, bars);
    emit crosshairTimeChanged(crosshairTimeMs(int64_t(barAt(index)[chart_slot::kTime])));
}

void ChartCanvasV3::dropHoveredDrawing()
{
    if (!hover_.dropDrawing())
        return;
    drawingPainter_.hideCard();
    markFrameDirty();
}

void ChartCanvasV3::clearHoverStates()
{
    if (hover_.clearCursors())
        unsetCursor();
    dropHoveredDrawing();
}

// ---- order tag and alert line drags ----------------------------------------------

void ChartCanvasV3::applyTradingAsk(const ChartTradingAsk& ask)
{
    if (ask.stopMotion)
        stopViewAnimations();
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

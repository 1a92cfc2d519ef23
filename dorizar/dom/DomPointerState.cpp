/*
 * Turns presses, drags, wheel turns and hovering over the ladder into row hits and scroll targets.
 * pressRows stores where the press and the scroll began, dragTo measures each move against that
 * start, and release reads the press flags and then clears them. Nothing here scrolls the view
 * itself; the results go back to the caller to apply.
 */
#include "dom/DomPointerState.h"

#include "dom/DomFrameLayout.h"
#include "dom/DomRowGrid.h"

#include <algorithm>
#include <cmath>

namespace veltrane {

DomRowPress DomPointerState::rowPressAt(const QPointF& pos, const DomPressTargets& targets, const DomRowGrid& grid,
                                        const DomPressFacts& facts)
{
    const double y = pos.y();
    DomRowPress press;
    press.hasBook = facts.hasBook;
    press.belowHeader = y >= kDomHeaderHeight && y < facts.surfaceHeight;
    press.inBid = targets.bidColumn.contains(pos);
    press.inAsk = targets.askColumn.contains(pos);
    press.rowsLaidOut = grid.rowHeight() > 0;
    press.inRows = y >= grid.rowsTop() && y < grid.rowsTop() + grid.visibleRows() * double(grid.rowHeight());
    press.bookTooOld = facts.bookTooOld;
    // A surface out of step gives row -1 and so price 0, as does a row past the end of the grid's
    // list.
    const int row = facts.surfaceInStep ? grid.rowAtY(y) : -1;
    press.rowPrice = row >= 0 && size_t(row) < grid.rows().size() ? grid.rows()[size_t(row)].price : 0;
    return press;
}

void DomPointerState::pressRows(float y, bool priceColumn, int scrollTicks, double scrollFrac)
{
    pressed_ = true;
    viewDragging_ = false;
    priceColumnPress_ = priceColumn;
    dragStartY_ = y;
    dragStartScroll_ = scrollTicks;
    dragStartFrac_ = scrollFrac;
}

int DomPointerState::wheelScrollTarget(int scrollTicks, int steps)
{
    return std::clamp(scrollTicks + steps * kRowsPerWheelStep, -kMaxScrollRows, kMaxScrollRows);
}

std::optional<double> DomPointerState::dragTo(float y, float rowHeight)
{
    const double dy = double(y) - dragStartY_;
    if (!viewDragging_) {
        if (std::abs(dy) < kDragThresholdPx)
            return std::nullopt;
        viewDragging_ = true;
    }
    // Measured from the press, not the last move: pressed at y 100 with scroll 10.5 and rows 20
    // high, a move to 130 asks for 10.5 + 30 / 20 = 12.
    return std::clamp(dragStartScroll_ + dragStartFrac_ + dy / rowHeight, double(-kMaxScrollRows),
                      double(kMaxScrollRows));
}

bool DomPointerState::release()
{
    const bool refusedClick = pressed_ && !viewDragging_ && priceColumnPress_;
    pressed_ = false;
    viewDragging_ = false;
    priceColumnPress_ = false;
    return refusedClick;
}

int DomPointerState::takeWheelSteps(int angleDelta, bool notched, int64_t nowMs)
{
    if (lastWheelMs_ <= 0 || nowMs - lastWheelMs_ > kWheelPauseMs)
        wheelAccum_ = 0;
    lastWheelMs_ = nowMs;
    if (notched) {
        wheelAccum_ = 0;
        return angleDelta > 0 ? 1 : -1;
    }
    // Deltas of 50, 50 and 50 add up to 150, which gives one step and leaves 30. The cast
    // truncates toward zero, so both directions behave alike.
    wheelAccum_ = std::clamp(wheelAccum_ + angleDelta, double(-kMaxWheelAccum), double(kMaxWheelAccum));
    const int steps = int(wheelAccum_ / kWheelStep);
    wheelAccum_ -= steps * kWheelStep;
    return steps;
}

bool DomPointerState::hover(int row, bool bid)
{
    if (row == hoverRow_ && bid == hoverIsBid_)
        return false;
    hoverRow_ = row;
    hoverIsBid_ = bid;
    return true;
}

bool DomPointerState::hoverAt(const QPointF& pos, const DomPressTargets& targets, const DomRowGrid& grid,
                              bool clicksTrade)
{
    int row = -1;
    // Keeping the old side means that moving about outside the columns changes nothing after the
    // first move, so hover reports false.
    bool bid = hoverIsBid_;
    if (clicksTrade) {
        const bool inBid = targets.bidColumn.contains(pos);
        if (inBid || targets.askColumn.contains(pos)) {
            row = grid.rowAtY(pos.y());
            bid = inBid;
        }
    }
    return hover(row, bid);
}

} // namespace veltrane

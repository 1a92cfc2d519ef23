// The mouse, the wheel and the keys on the painted ladder: header chips, one-click limit
// orders, dragging and cancelling working orders, scrolling and column keys.
#include "dom/DomV2Window.h"

#include "dom/DomBracketPresetMenu.h"
#include "dom/DomFollowChip.h"
#include "dom/DomFrameLayout.h"
#include "services/SettingsBehind.h"
#include "ui/ParentedModal.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>

namespace veltrane {

namespace {

// Left presses are offered to the header chips, then to the working orders, then to the rows, and
// the first taker ends the search. Later move and release events go to whichever of orderDrag_ and
// pointer_ holds the press. Scrolling by drag or wheel turns followPrice off; the follow chip or a
// double click can turn it on again. Scroll changes are made on grid_ first, and
// rebuildAfterMove() then decides whether a repaint is due.
constexpr std::array<int, 4> kTickGroups{1, 2, 4, 8};
constexpr int kFallbackTickGroup = 2;

// Steps through 1, 2, 4, 8 and back to 1. A group that is not in the list, such as 5, goes to 2.
int nextTickGroup(int current)
{
    const auto* it = std::find(kTickGroups.begin(), kTickGroups.end(), current);
    if (it == kTickGroups.end())
        return kFallbackTickGroup;
    return ++it == kTickGroups.end() ? kTickGroups.front() : *it;
}

} // namespace

void DomV2Window::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        const QPointF pos = e->position();
        // The order of the || chain is the priority: a press taken by a chip or by a working order
        // never reaches pressRows(), so grabbing an order cannot also act on the row beneath it.
        if (pressHeaderChip(pos, e->globalPosition().toPoint()) || orderDrag_.press(pos, orders_.workingOrders())
            || asks_.pressRows(rowPressAt(pos), float(pos.y()), pointer_, grid_.scrollTicks(), grid_.scrollFrac())) {
            e->accept();
            return;
        }
    }
    QWidget::mousePressEvent(e);
}

bool DomV2Window::pressHeaderChip(const QPointF& pos, const QPoint& globalPos)
{
    const int32_t chip = header_.pressedAt(pos);
    switch (chip) {
    case ChipFollow: {
        const DomFollowChip mode = DomFollowChip(settings_.followPrice, settings_.keepCentered).next();
        settings_.followPrice = mode.followPrice();
        settings_.keepCentered = mode.keepCentered();
        writeSettingBehind(QLatin1String(kKeepCenteredKey), settings_.keepCentered);
        // Only switching following on moves the ladder: the scroll offset is cleared and the grid
        // anchored on the bid before the rebuild below. Switching it off leaves the rows where
        // they are.
        if (settings_.followPrice) {
            grid_.setScrollTicks(0);
            staticLayerValid_ = false;
            grid_.anchorOn(quote_.bid);
        }
        if (grid_.rebuildAfterMove(bookMemory_, quote_.hasBook))
            update();
        break;
    }
    case ChipTickGroup:
        setTickGroup(nextTickGroup(grid_.tickGroup()));
        break;
    case ChipBaseline:
        resetDelta(baseline_.active() ? 3 : 0, 0);
        staticLayerValid_ = false;
        update();
        break;
    case ChipBasket:
        emit sessionFlipRequested();
        break;
    case kDomHeaderTitle:
        emit symbolChangeRequested();
        break;
    case ChipArm:
        toggleArmedFromChip();
        break;
    case ChipQty:
        asks_.stepQty(maxOrderQty());
        update();
        break;
    // Without a chosen action the preset and the quantity stay as they were, yet the press still
    // counts as taken.
    case ChipPreset:
        if (const QAction* chosen =
                execParentedMenu(DomBracketPresetMenu::make(this, trading_.bracketPresetIndex()), globalPos)) {
            const int index = DomBracketPresetMenu::presetOf(*chosen);
            trading_.applyBracketPreset(index);
            // A preset with fewer than 1 contract changes the bracket but keeps the current
            // quantity.
            if (DomClickTrading::bracketPresetContracts(index) >= 1)
                asks_.setQty(DomClickTrading::bracketPresetContracts(index), maxOrderQty());
            update();
        }
        break;
    case ChipTakeProfit:
    case ChipStopLoss:
        trading_.stepChipTicks(chip == ChipTakeProfit);
        update();
        break;
    // False tells mousePressEvent() that no chip was hit, so the press goes on to the orders and
    // the rows.
    default:
        return false;
    }
    return true;
}

// The book's age is judged against the depth clock at the moment of the press, not as it stood at
// the last paint.
DomRowPress DomV2Window::rowPressAt(const QPointF& pos) const
{
    return DomPointerState::rowPressAt(
        pos, targets_, grid_,
        {quote_.hasBook, surface_.height, surfaceMatchesSize(), guards_.tooOldToTrade(depthClockMs())});
}

void DomV2Window::mouseMoveEvent(QMouseEvent* e)
{
    const QPointF pos = e->position();
    const bool leftHeld = e->buttons().testFlag(Qt::LeftButton);
    // While an order is dragged the event ends in this branch, so neither row scrolling nor hover
    // marking runs.
    if (orderDrag_.active() && leftHeld && grid_.rowHeight() > 0) {
        const int row = grid_.rowAtY(pos.y());
        // A pointer outside the rows gives price 0. The sign is tested before the cast, since -1
        // as size_t would become a huge index.
        const double price = row >= 0 && size_t(row) < grid_.rows().size() ? grid_.rows()[size_t(row)].price : 0;
        if (orderDrag_.moveTo(pos, price))
            update();
        e->accept();
        return;
    }
    if (pointer_.pressedOnRows() && leftHeld && grid_.rowHeight() > 0) {
        // An empty result leaves the scroll and followPrice alone, so a press that has not yet
        // turned into a scroll does not stop following.
        if (const std::optional<double> scrolled = pointer_.dragTo(float(pos.y()), grid_.rowHeight())) {
            settings_.followPrice = false;
            grid_.scrollToRows(*scrolled);
            if (grid_.rebuildAfterMove(bookMemory_, quote_.hasBook))
                update();
        }
        e->accept();
        return;
    }
    // The hovered row is marked only where a click would trade.
    const bool clicksTrade = trading_.armed() && trading_.zorevavEnabled() && quote_.hasBook && !trading_.riskLockout();
    if (pointer_.hoverAt(pos, targets_, grid_, clicksTrade))
        update();
    QWidget::mouseMoveEvent(e);
}

void DomV2Window::leaveEvent(QEvent* e)
{
    // Row -1 clears the mark; the side is handed back unchanged so that only the row differs.
    if (pointer_.hover(-1, pointer_.hoverIsBid()))
        update();
    QWidget::leaveEvent(e);
}

void DomV2Window::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(e);
        return;
    }
    if (orderDrag_.active()) {
        // A press that never moved is a click on the badge: it cancels that order.
        const DomOrderDragEnd end = orderDrag_.release();
        // An end that is neither Cancel nor Modify sends nothing, but the frame is still
        // repainted.
        if (end.kind == DomOrderDragEnd::Cancel)
            emit cancelOrderRequested(qint64(end.orderId));
        else if (end.kind == DomOrderDragEnd::Modify)
            emit modifyOrderRequested(qint64(end.orderId), end.price);
        frames_.repaintSoon = true;
        update();
        e->accept();
        return;
    }
    if (pointer_.pressedOnRows()) {
        // Releasing on the rows sends no order from here; at most it reports the NotArmed refusal.
        if (pointer_.release())
            asks_.refuse(ClickRefusal::NotArmed);
        e->accept();
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

// Works for any button at any position. The base class, which would forward to mousePressEvent(),
// is not called, so the second press of a double click reaches neither chips, orders nor rows.
void DomV2Window::mouseDoubleClickEvent(QMouseEvent* e)
{
    settings_.followPrice = true;
    grid_.setScroll(0, 0);
    staticLayerValid_ = false;
    grid_.anchorOn(quote_.bid);
    if (grid_.rebuildAfterMove(bookMemory_, quote_.hasBook))
        update();
    e->accept();
}

void DomV2Window::wheelEvent(QWheelEvent* e)
{
    const int dy = e->angleDelta().y();
    if (dy == 0) {
        QWidget::wheelEvent(e);
        return;
    }
    const int64_t now = depthClockMs();
    // Counts as a notched wheel only with no scroll phase, no pixel delta and a whole multiple of
    // kWheelStep; a touchpad's finer deltas fail at least one of these.
    const bool notched =
        e->phase() == Qt::NoScrollPhase && e->pixelDelta().isNull() && dy % DomPointerState::kWheelStep == 0;
    // Taken before the pointer's position is looked at, so chips and ladder share one step count.
    // It can be 0, hence the checks below.
    const int steps = pointer_.takeWheelSteps(dy, notched, now);
    const QPointF pos = e->position();
    e->accept();
    if (header_.rect(ChipQty).contains(pos)) {
        if (steps != 0) {
            // Scrolling down stops at one contract: quantity 2 with -5 steps gives 1.
            asks_.setQty(std::max(1, trading_.qty() + steps), maxOrderQty());
            update();
        }
        return;
    }
    const bool tp = header_.rect(ChipTakeProfit).contains(pos);
    if (tp || header_.rect(ChipStopLoss).contains(pos)) {
        if (steps != 0) {
            trading_.stepBracketTicks(tp, steps);
            update();
        }
        return;
    }
    // Following stops on a wheel event over the ladder even when it yields no whole step or the
    // target below equals the current scroll.
    settings_.followPrice = false;
    pointer_.noteScroll(now);
    const int scrolled = DomPointerState::wheelScrollTarget(grid_.scrollTicks(), steps);
    if (scrolled == grid_.scrollTicks())
        return;
    grid_.setScrollTicks(scrolled);
    if (grid_.rebuildAfterMove(bookMemory_, quote_.hasBook))
        update();
}

void DomV2Window::keyPressEvent(QKeyEvent* e)
{
    if (const QString column = DomColumns::forKey(e->key()); !column.isEmpty()) {
        setColumns(DomColumns::toggled(settings_.columns, column), true);
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_F) {
        setFootprintEnabled(!switches_.footprint);
        e->accept();
        return;
    }
    // drop() is called for Escape alone, and an Escape with no drag to drop goes on to the base
    // class.
    if (e->key() == Qt::Key_Escape && orderDrag_.drop()) {
        frames_.repaintSoon = true;
        update();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

} // namespace veltrane

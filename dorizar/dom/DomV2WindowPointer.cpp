// The mouse, the wheel and the keys on the painted ladder: header chips, one-click limit
// orders, dragging and cancelling working orders, scrolling and column keys.
#include "dom/DomV2Window.h"

#include "dom/DomFrameLayout.h"
#include "services/SettingsBehind.h"
#include "ui/ParentedModal.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>

namespace veltrane {

namespace {

constexpr std::array<int, 4> kTickGroups{1, 2, 4, 8};
constexpr int kFallbackTickGroup = 2;
constexpr int kRowsPerWheelStep = 3;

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
        if (pressHeaderChip(pos, e->globalPosition().toPoint()) || orderDrag_.press(pos, orders_.workingOrders())
            || pressLadderRows(pos)) {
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
    case ChipFollow:
        cycleFollowChip();
        break;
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
        if (trading_.stepQtyChip(maxOrderQty()))
            emit tradeQtyChanged(trading_.qty());
        update();
        break;
    case ChipPreset:
        openBracketPresetMenu(globalPos);
        break;
    case ChipTakeProfit:
    case ChipStopLoss:
        trading_.stepChipTicks(chip == ChipTakeProfit);
        update();
        break;
    default:
        return false;
    }
    return true;
}

// LOCK → FOLLOW → CENTER → LOCK.
void DomV2Window::cycleFollowChip()
{
    if (!settings_.followPrice) {
        settings_.followPrice = true;
        settings_.keepCentered = false;
    } else if (settings_.keepCentered) {
        settings_.followPrice = false;
        settings_.keepCentered = false;
    } else {
        settings_.keepCentered = true;
    }
    writeSettingBehind(QLatin1String(kKeepCenteredKey), settings_.keepCentered);
    if (settings_.followPrice) {
        grid_.setScrollTicks(0);
        staticLayerValid_ = false;
        anchorOnBestBid();
    }
    rebuildRowsOrRepaint();
}

void DomV2Window::anchorOnBestBid()
{
    grid_.anchorOn(quote_.bid);
}

void DomV2Window::rebuildRowsOrRepaint()
{
    if (quote_.hasBook)
        rebuildRowsFromMaps();
    else
        update();
}

void DomV2Window::setTradeQtyCapped(int qty)
{
    if (trading_.setQty(qty, maxOrderQty()))
        emit tradeQtyChanged(trading_.qty());
    update();
}

void DomV2Window::openBracketPresetMenu(const QPoint& globalPos)
{
    auto* menu = new QMenu(this);
    for (int i = 0; i < DomClickTrading::kBracketPresetCount; ++i) {
        QAction* action = menu->addAction(bracketPresetLabel(i));
        action->setCheckable(true);
        action->setChecked(i == trading_.bracketPresetIndex());
        action->setData(i);
    }
    const QAction* chosen = execParentedMenu(menu, globalPos);
    if (!chosen)
        return;
    const int index = chosen->data().toInt();
    trading_.applyBracketPreset(index);
    if (bracketPresetContracts(index) >= 1)
        setTradeQtyCapped(bracketPresetContracts(index));
    update();
}

bool DomV2Window::pressLadderRows(const QPointF& pos)
{
    const double y = pos.y();
    DomRowPress press;
    press.hasBook = quote_.hasBook;
    press.belowHeader = y >= kDomHeaderHeight && y < surface_.height;
    press.inBid = targets_.bidColumn.contains(pos);
    press.inAsk = targets_.askColumn.contains(pos);
    press.rowsLaidOut = grid_.rowHeight() > 0;
    press.inRows = y >= grid_.rowsTop() && y < grid_.rowsTop() + grid_.visibleRows() * double(grid_.rowHeight());
    press.bookTooOld = guards_.tooOldToTrade(depthClockMs());
    const int row = isSurfaceInSync() ? rowAtY(y) : -1;
    press.rowPrice = row >= 0 && size_t(row) < grid_.rows().size() ? grid_.rows()[size_t(row)].price : 0;
    const DomClickAnswer answer = trading_.pressRow(press);
    switch (answer.kind) {
    case DomClickAnswer::PassOn:
        return false;
    case DomClickAnswer::HoldForDrag:
    case DomClickAnswer::ViewDrag:
        pointer_.pressRows(float(y), answer.kind == DomClickAnswer::HoldForDrag, grid_.scrollTicks(), grid_.scrollFrac());
        return true;
    case DomClickAnswer::Ignore:
    case DomClickAnswer::Refuse:
    case DomClickAnswer::Order:
        sendOrderAsk(answer);
        return true;
    }
    return false;
}

void DomV2Window::mouseMoveEvent(QMouseEvent* e)
{
    const QPointF pos = e->position();
    const bool leftHeld = e->buttons().testFlag(Qt::LeftButton);
    if (orderDrag_.active() && leftHeld && grid_.rowHeight() > 0) {
        const int row = rowAtY(pos.y());
        const double price = row >= 0 && size_t(row) < grid_.rows().size() ? grid_.rows()[size_t(row)].price : 0;
        if (orderDrag_.moveTo(pos, price))
            update();
        e->accept();
        return;
    }
    if (pointer_.pressedOnRows() && leftHeld && grid_.rowHeight() > 0) {
        dragView(float(pos.y()));
        e->accept();
        return;
    }
    updateHover(pos);
    QWidget::mouseMoveEvent(e);
}

void DomV2Window::dragView(float y)
{
    const std::optional<double> scrolled = pointer_.dragTo(y, grid_.rowHeight());
    if (!scrolled)
        return;
    settings_.followPrice = false;
    grid_.scrollToRows(*scrolled);
    rebuildRowsOrRepaint();
}

void DomV2Window::updateHover(const QPointF& pos)
{
    int row = -1;
    bool bid = pointer_.hoverIsBid();
    if (trading_.armed() && trading_.zorevavEnabled() && quote_.hasBook && !trading_.riskLockout()) {
        const bool inBid = targets_.bidColumn.contains(pos);
        if (inBid || targets_.askColumn.contains(pos)) {
            row = rowAtY(pos.y());
            bid = inBid;
        }
    }
    if (pointer_.hover(row, bid))
        update();
}

void DomV2Window::leaveEvent(QEvent* e)
{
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
        if (pointer_.release())
            refuseClick(ClickRefusal::NotArmed);
        e->accept();
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

void DomV2Window::mouseDoubleClickEvent(QMouseEvent* e)
{
    settings_.followPrice = true;
    grid_.setScroll(0, 0);
    staticLayerValid_ = false;
    anchorOnBestBid();
    rebuildRowsOrRepaint();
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
    const bool notched =
        e->phase() == Qt::NoScrollPhase && e->pixelDelta().isNull() && dy % DomPointerState::kWheelStep == 0;
    const int steps = pointer_.takeWheelSteps(dy, notched, now);
    const QPointF pos = e->position();
    e->accept();
    if (header_.rect(ChipQty).contains(pos)) {
        if (steps != 0)
            setTradeQtyCapped(std::max(1, trading_.qty() + steps));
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
    settings_.followPrice = false;
    pointer_.noteScroll(now);
    scrollRowsBy(steps * kRowsPerWheelStep);
}

// Positive rows show higher prices.
void DomV2Window::scrollRowsBy(int rows)
{
    const int scrolled = std::clamp(grid_.scrollTicks() + rows, -DomPointerState::kMaxScrollRows,
                                    DomPointerState::kMaxScrollRows);
    if (scrolled == grid_.scrollTicks())
        return;
    grid_.setScrollTicks(scrolled);
    rebuildRowsOrRepaint();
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
    if (e->key() == Qt::Key_Escape && orderDrag_.drop()) {
        frames_.repaintSoon = true;
        update();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

} // namespace veltrane

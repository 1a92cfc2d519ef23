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
#include <iterator>
#include <vector>

namespace veltrane {

namespace {

constexpr std::array<int, 4> kTickGroups{1, 2, 4, 8};
constexpr int kFallbackTickGroup = 2;
constexpr int kMaxScrollRows = 500;
constexpr double kDragThresholdPx = 4;
constexpr int kWheelStep = 120;
constexpr int kRowsPerWheelStep = 3;
constexpr int kMaxWheelAccum = 240;
constexpr int64_t kWheelPauseMs = 120;
constexpr int kMaxBracketTicks = 80;
constexpr int kBracketPresetCount = 10;
constexpr double kPriceEpsilon = 1e-9;

int nextTickGroup(int current)
{
    const auto* it = std::find(kTickGroups.begin(), kTickGroups.end(), current);
    if (it == kTickGroups.end())
        return kFallbackTickGroup;
    return ++it == kTickGroups.end() ? kTickGroups.front() : *it;
}

// The preset after the current quantity; a quantity between presets goes to the next larger one.
int nextQtyChoice(int current, int cap)
{
    const std::vector<int> presets = quantityChoices(cap);
    const auto exact = std::find(presets.begin(), presets.end(), current);
    if (exact != presets.end())
        return std::next(exact) == presets.end() ? presets.front() : *std::next(exact);
    const auto above = std::find_if(presets.begin(), presets.end(), [current](int p) { return p > current; });
    return above != presets.end() ? *above : presets.front();
}

} // namespace

void DomV2Window::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        const QPointF pos = e->position();
        if (pressHeaderChip(pos, e->globalPosition().toPoint()) || pressOrderMarker(pos) || pressLadderRows(pos)) {
            e->accept();
            return;
        }
    }
    QWidget::mousePressEvent(e);
}

bool DomV2Window::pressHeaderChip(const QPointF& pos, const QPoint& globalPos)
{
    if (targets_.follow.contains(pos)) {
        cycleFollowChip();
    } else if (targets_.tickGroup.contains(pos)) {
        setTickGroup(nextTickGroup(grid_.tickGroup()));
    } else if (targets_.baseline.contains(pos)) {
        resetDeltaProfile(baseline_.active ? 3 : 0);
        staticLayerValid_ = false;
        update();
    } else if (targets_.basket.contains(pos)) {
        emit sessionFlipRequested();
    } else if (targets_.title.contains(pos)) {
        emit symbolChangeRequested();
    } else if (targets_.arm.contains(pos)) {
        toggleArmedFromChip();
    } else if (targets_.qty.contains(pos)) {
        setTradeQtyCapped(nextQtyChoice(ticket_.qty, maxOrderQty()));
    } else if (targets_.preset.contains(pos)) {
        openBracketPresetMenu(globalPos);
    } else if (targets_.tp.contains(pos) || targets_.sl.contains(pos)) {
        int& ticks = targets_.tp.contains(pos) ? ticket_.tpTicks : ticket_.slTicks;
        ticks = nextBracketTicks(ticks);
        ticket_.bracketPresetIndex = -1;
        update();
    } else {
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
    qty = std::min(maxOrderQty(), qty > 0 ? qty : 1);
    if (qty != ticket_.qty) {
        ticket_.qty = qty;
        emit tradeQtyChanged(qty);
    }
    update();
}

void DomV2Window::openBracketPresetMenu(const QPoint& globalPos)
{
    auto* menu = new QMenu(this);
    for (int i = 0; i < kBracketPresetCount; ++i) {
        QAction* action = menu->addAction(bracketPresetLabel(i));
        action->setCheckable(true);
        action->setChecked(i == ticket_.bracketPresetIndex);
        action->setData(i);
    }
    const QAction* chosen = execParentedMenu(menu, globalPos);
    if (!chosen)
        return;
    const int index = chosen->data().toInt();
    applyBracketPreset(index);
    if (bracketPresetContracts(index) >= 1)
        setTradeQtyCapped(bracketPresetContracts(index));
    update();
}

bool DomV2Window::pressOrderMarker(const QPointF& pos)
{
    // The last badge drawn lies on top.
    for (auto it = pointer_.orderMarkers.rbegin(); it != pointer_.orderMarkers.rend(); ++it) {
        if (!it->rect.contains(pos))
            continue;
        pointer_.dragOrderId = it->orderId;
        pointer_.dragOrderMoved = false;
        pointer_.dragStartPos = pos;
        pointer_.dragOrigPrice = 0;
        pointer_.dragPrice = 0;
        for (const PaperOrder& order : orders_.workingOrders) {
            if (order.id == pointer_.dragOrderId) {
                pointer_.dragOrigPrice = pointer_.dragPrice = order.price;
                pointer_.dragOrderIsBuy = order.buy;
                break;
            }
        }
        return true;
    }
    return false;
}

bool DomV2Window::pressLadderRows(const QPointF& pos)
{
    const double y = pos.y();
    if (ticket_.zorevavEnabled) {
        if (!quote_.hasBook) {
            // Nothing to price a click against: say so instead of passing it on silently.
            if (y < kDomHeaderHeight || y >= surface_.height)
                return false;
            refuseClick(ClickRefusal::NoBook);
            return true;
        }
        const bool inBid = targets_.bidColumn.contains(pos);
        if (grid_.rowHeight() > 0 && (inBid || targets_.askColumn.contains(pos))) {
            if (!ticket_.armed || ticket_.riskLockout) {
                prepareViewDrag(float(y), true);
                return true;
            }
            if (bookTooOldToTrade(depthClockMs())) {
                refuseClick(ClickRefusal::StaleBook);
                return true;
            }
            const int row = isSurfaceInSync() ? rowAtY(y) : -1;
            const double price = row >= 0 && size_t(row) < grid_.rows().size() ? grid_.rows()[size_t(row)].price : 0;
            if (!(price > 0))
                return true;
            recordClickFlash(inBid, ticket_.qty, price);
            emit orderClickRequested(identity_.symbol, inBid, ticket_.qty, price, ticket_.tpTicks, ticket_.slTicks, tickInUse(),
                                     ticket_.bracketMode);
            update();
            return true;
        }
    }
    if (quote_.hasBook && grid_.rowHeight() > 0 && y >= grid_.rowsTop() && y < grid_.rowsTop() + grid_.visibleRows() * double(grid_.rowHeight())) {
        prepareViewDrag(float(y), false);
        return true;
    }
    return false;
}

void DomV2Window::prepareViewDrag(float y, bool priceColumn)
{
    pointer_.mouseDownOnLadder = true;
    pointer_.viewDragging = false;
    pointer_.priceColumnPress = priceColumn;
    pointer_.dragStartY = y;
    pointer_.dragStartScroll = grid_.scrollTicks();
    pointer_.dragStartFrac = grid_.scrollFrac();
}

void DomV2Window::mouseMoveEvent(QMouseEvent* e)
{
    const QPointF pos = e->position();
    const bool leftHeld = e->buttons().testFlag(Qt::LeftButton);
    if (pointer_.dragOrderId != 0 && leftHeld && grid_.rowHeight() > 0) {
        dragOrderTo(pos);
        e->accept();
        return;
    }
    if (pointer_.mouseDownOnLadder && leftHeld && grid_.rowHeight() > 0) {
        dragView(float(pos.y()));
        e->accept();
        return;
    }
    updateHover(pos);
    QWidget::mouseMoveEvent(e);
}

void DomV2Window::dragOrderTo(const QPointF& pos)
{
    if (!pointer_.dragOrderMoved) {
        const QPointF d = pos - pointer_.dragStartPos;
        if (std::abs(d.x()) + std::abs(d.y()) < kDragThresholdPx)
            return;
        pointer_.dragOrderMoved = true;
    }
    const int row = rowAtY(pos.y());
    if (row < 0 || size_t(row) >= grid_.rows().size())
        return;
    const double price = grid_.rows()[size_t(row)].price;
    if (price > 0 && price != pointer_.dragPrice) {
        pointer_.dragPrice = price;
        update();
    }
}

void DomV2Window::dragView(float y)
{
    const double dy = double(y) - pointer_.dragStartY;
    if (!pointer_.viewDragging) {
        if (std::abs(dy) < kDragThresholdPx)
            return;
        pointer_.viewDragging = true;
    }
    settings_.followPrice = false;
    const double c = std::clamp(pointer_.dragStartScroll + pointer_.dragStartFrac + dy / grid_.rowHeight(),
                                double(-kMaxScrollRows), double(kMaxScrollRows));
    grid_.scrollToRows(c);
    rebuildRowsOrRepaint();
}

void DomV2Window::updateHover(const QPointF& pos)
{
    int row = -1;
    bool bid = pointer_.hoverIsBid;
    if (ticket_.armed && ticket_.zorevavEnabled && quote_.hasBook && !ticket_.riskLockout) {
        const bool inBid = targets_.bidColumn.contains(pos);
        if (inBid || targets_.askColumn.contains(pos)) {
            row = rowAtY(pos.y());
            bid = inBid;
        }
    }
    if (row == pointer_.hoverRow && bid == pointer_.hoverIsBid)
        return;
    pointer_.hoverRow = row;
    pointer_.hoverIsBid = bid;
    update();
}

void DomV2Window::leaveEvent(QEvent* e)
{
    if (pointer_.hoverRow != -1) {
        pointer_.hoverRow = -1;
        update();
    }
    QWidget::leaveEvent(e);
}

void DomV2Window::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(e);
        return;
    }
    if (pointer_.dragOrderId != 0) {
        const auto id = qint64(pointer_.dragOrderId);
        pointer_.dragOrderId = 0;
        // A press that never moved is a click on the badge: it cancels that order.
        if (!pointer_.dragOrderMoved)
            emit cancelOrderRequested(id);
        else if (pointer_.dragPrice > 0 && std::abs(pointer_.dragPrice - pointer_.dragOrigPrice) > kPriceEpsilon)
            emit modifyOrderRequested(id, pointer_.dragPrice);
        pointer_.dragOrderMoved = false;
        frames_.repaintSoon = true;
        update();
        e->accept();
        return;
    }
    if (pointer_.mouseDownOnLadder) {
        if (!pointer_.viewDragging && pointer_.priceColumnPress)
            refuseNotArmed();
        pointer_.mouseDownOnLadder = false;
        pointer_.viewDragging = false;
        pointer_.priceColumnPress = false;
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

int DomV2Window::takeWheelSteps(int angleDelta, bool notched, int64_t now)
{
    if (pointer_.lastWheelMs <= 0 || now - pointer_.lastWheelMs > kWheelPauseMs)
        pointer_.wheelAccum = 0;
    pointer_.lastWheelMs = now;
    if (notched) {
        pointer_.wheelAccum = 0;
        return angleDelta > 0 ? 1 : -1;
    }
    pointer_.wheelAccum = std::clamp(pointer_.wheelAccum + angleDelta, double(-kMaxWheelAccum), double(kMaxWheelAccum));
    const int steps = int(pointer_.wheelAccum / kWheelStep);
    pointer_.wheelAccum -= steps * kWheelStep;
    return steps;
}

void DomV2Window::wheelEvent(QWheelEvent* e)
{
    const int dy = e->angleDelta().y();
    if (dy == 0) {
        QWidget::wheelEvent(e);
        return;
    }
    const int64_t now = depthClockMs();
    const bool notched = e->phase() == Qt::NoScrollPhase && e->pixelDelta().isNull() && dy % kWheelStep == 0;
    const int steps = takeWheelSteps(dy, notched, now);
    const QPointF pos = e->position();
    e->accept();
    if (targets_.qty.contains(pos)) {
        if (steps != 0)
            setTradeQtyCapped(std::max(1, ticket_.qty + steps));
        return;
    }
    if (stepBracketTicksByWheel(pos, steps))
        return;
    settings_.followPrice = false;
    pointer_.lastScrollMs = now;
    scrollRowsBy(steps * kRowsPerWheelStep);
}

bool DomV2Window::stepBracketTicksByWheel(const QPointF& pos, int steps)
{
    const bool tp = targets_.tp.contains(pos);
    if (!tp && !targets_.sl.contains(pos))
        return false;
    if (steps != 0) {
        int& ticks = tp ? ticket_.tpTicks : ticket_.slTicks;
        ticks = std::clamp(ticks + steps, 0, kMaxBracketTicks);
        ticket_.bracketPresetIndex = -1;
        update();
    }
    return true;
}

// Positive rows show higher prices.
void DomV2Window::scrollRowsBy(int rows)
{
    const int scrolled = std::clamp(grid_.scrollTicks() + rows, -kMaxScrollRows, kMaxScrollRows);
    if (scrolled == grid_.scrollTicks())
        return;
    grid_.setScrollTicks(scrolled);
    rebuildRowsOrRepaint();
}

void DomV2Window::keyPressEvent(QKeyEvent* e)
{
    if (toggleColumnForKey(e->key())) {
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_F) {
        setFootprintEnabled(!switches_.footprint);
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Escape && pointer_.dragOrderId != 0) {
        pointer_.dragOrderId = 0;
        pointer_.dragOrderMoved = false;
        frames_.repaintSoon = true;
        update();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

} // namespace veltrane

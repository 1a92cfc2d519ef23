// Arming, the order bar, the focused ladder's trading commands and the trading state
// the shell pushes back. The ladder never sends an order: it asks through its signals.
#include "dom/DomV2Window.h"

#include "audio/SoundEngine.h"
#include "marketdata/DepthBook.h"

#include <QPushButton>


namespace veltrane {

namespace {

const QString kArmClip = QStringLiteral("sfx/veltrane-arm.wav");
const QString kDisarmClip = QStringLiteral("sfx/veltrane-disarm.wav");

} // namespace

void DomV2Window::buildOrderBar()
{
    orderBar_.build(this, trading_.hedgingAllowed());
    const QList<QPushButton*> buttons = orderBar_.buttons();
    for (int i = 0; i < buttons.size(); ++i) {
        const auto button = DomBarButton(i);
        connect(buttons[i], &QPushButton::clicked, this, [this, button] { pressOrderBar(button); });
    }
}

void DomV2Window::pressOrderBar(DomBarButton button)
{
    if (!passGate(trading_.barGate(button)))
        return;
    switch (button) {
    case DomBarButton::Buy:
        requestMarketOrder(true);
        break;
    case DomBarButton::Sell:
        requestMarketOrder(false);
        break;
    case DomBarButton::Reverse:
        emit reverseRequested(identity_.symbol);
        break;
    case DomBarButton::Flatten:
        emit flattenRequested(identity_.symbol);
        break;
    case DomBarButton::Cancel:
        cancelEveryWorkingOrder();
        break;
    case DomBarButton::Hedge:
        emit hedgingToggleRequested();
        break;
    case DomBarButton::Mkt:
    case DomBarButton::Lmt:
        break;
    }
}

void DomV2Window::refuseClick(ClickRefusal reason)
{
    trading_.refuse(reason, depthClockMs());
    frames_.repaintSoon = true;
    update();
}

bool DomV2Window::passGate(DomGate gate)
{
    if (gate == DomGate::Refused)
        refuseClick(ClickRefusal::NotArmed);
    return gate == DomGate::Open;
}

bool DomV2Window::sendOrderAsk(const DomClickAnswer& answer)
{
    if (answer.kind == DomClickAnswer::Refuse)
        refuseClick(answer.refusal);
    if (answer.kind != DomClickAnswer::Order)
        return false;
    const DomOrderAsk& o = answer.order;
    recordClickFlash(o.buy, o.qty, o.price);
    emit orderClickRequested(identity_.symbol, o.buy, o.qty, o.price, o.tpTicks, o.slTicks, tickInUse(), o.bracketMode);
    update();
    return true;
}

void DomV2Window::recordClickFlash(bool buy, int qty, double price)
{
    orders_.recordClick(buy, qty, price, depthClockMs());
    frames_.repaintSoon = true;
}

double DomV2Window::marketFlashPrice() const
{
    return prints_.lastTradePrice() > 0 ? prints_.lastTradePrice() : quote_.reference;
}

void DomV2Window::requestMarketOrder(bool buy)
{
    const DomOrderAsk o = trading_.ask(buy, marketFlashPrice());
    recordClickFlash(buy, o.qty, o.price);
    emit marketOrderRequested(identity_.symbol, buy, o.qty, o.tpTicks, o.slTicks, tickInUse(), o.bracketMode);
}

bool DomV2Window::hotkeyBuyBid()
{
    return sendOrderAsk(trading_.limitAtBest(true, quote_.hasBook, quote_.bid, quote_.ask,
                                             guards_.tooOldToTrade(depthClockMs())));
}

bool DomV2Window::hotkeySellAsk()
{
    return sendOrderAsk(trading_.limitAtBest(false, quote_.hasBook, quote_.bid, quote_.ask,
                                             guards_.tooOldToTrade(depthClockMs())));
}

bool DomV2Window::hotkeyMarket(bool buy)
{
    if (!passGate(trading_.entryCheck()))
        return false;
    requestMarketOrder(buy);
    return true;
}

bool DomV2Window::hotkeyQtyPreset(int index)
{
    bool changed = false;
    if (!trading_.takeQtyPreset(index, maxOrderQty(), changed))
        return false;
    if (changed)
        emit tradeQtyChanged(trading_.qty());
    update();
    return true;
}

bool DomV2Window::hotkeyCancelLast()
{
    if (!passGate(trading_.exitCheck()))
        return false;
    const PaperOrder* newest = orders_.newestCancellable();
    if (!newest)
        return false;
    emit cancelOrderRequested(newest->id);
    return true;
}

bool DomV2Window::hotkeyCancelAll()
{
    if (!passGate(trading_.exitCheck()) || orders_.workingOrders().isEmpty())
        return false;
    cancelEveryWorkingOrder();
    return true;
}

void DomV2Window::cancelEveryWorkingOrder()
{
    // The shell may push a new list while handling a cancel: walk a copy.
    const QList<PaperOrder> orders = orders_.workingOrders();
    for (const PaperOrder& order : orders)
        emit cancelOrderRequested(order.id);
}

bool DomV2Window::cycleBracketPreset()
{
    if (!trading_.cycleBracketPreset())
        return false;
    update();
    return true;
}

bool DomV2Window::hotkeyFlatten()
{
    if (!passGate(trading_.exitCheck()))
        return false;
    emit flattenRequested(identity_.symbol);
    return true;
}

void DomV2Window::toggleArmedFromChip()
{
    if (!trading_.toggleArmed()) {
        refuseClick(ClickRefusal::NotArmed);
        return;
    }
    SoundEngine::instance().playClip(trading_.armed() ? kArmClip : kDisarmClip, 1);
    emit armedChanged(trading_.armed());
    update();
}

void DomV2Window::addRowFlash(double price, bool buy, bool strong)
{
    orders_.addRowFlash(price, buy, strong, depthClockMs());
    frames_.repaintSoon = true;
    update();
}

void DomV2Window::setRiskLockout(bool locked)
{
    const DomTicketChange change = trading_.setRiskLockout(locked);
    if (change == DomTicketChange::Same)
        return;
    if (change == DomTicketChange::Disarmed) {
        SoundEngine::instance().playClip(kDisarmClip, 1);
        emit armedChanged(false);
    }
    frames_.repaintSoon = true;
    update();
}

void DomV2Window::setZorevavEnabled(bool enabled)
{
    const DomTicketChange change = trading_.setZorevavEnabled(enabled);
    if (change == DomTicketChange::Same)
        return;
    if (change == DomTicketChange::Disarmed)
        emit armedChanged(false);
    orderBar_.setVisible(enabled);
    // The order bar's rows come off (or back onto) the frame.
    applyLeastHeight();
    rebuildSurface();
    layoutOrderBar();
    surface_.painted = false;
    staticLayerValid_ = false;
    if (gl_.canvas())
        resizeGlCanvas();
    update();
}

void DomV2Window::setHedgingAllowed(bool allowed)
{
    trading_.setHedgingAllowed(allowed);
    orderBar_.setHedgingAllowed(allowed);
}

void DomV2Window::setTradeModeLabel(const QString& label)
{
    if (trading_.setModeLabel(label))
        update();
}

void DomV2Window::setWorkingOrders(const QList<PaperOrder>& orders)
{
    orders_.setWorkingOrders(orders, depthClockMs());
    frames_.repaintSoon = true;
    update();
}

void DomV2Window::setPaperPosition(const PaperPosition& pos)
{
    orders_.setPosition(pos);
    frames_.repaintSoon = true;
}

void DomV2Window::setSessionStats(const SymbolSessionStats& stats)
{
    const bool changed = stats_.setSessionStats(stats);
    refreshEdgeHint();
    if (changed)
        frames_.repaintSoon = true;
}

void DomV2Window::refreshEdgeHint()
{
    if (!trading_.zorevavEnabled() || settings_.statsBoxPlacement == 0 || !isVisible() || identity_.symbol.isEmpty())
        return;
    const int64_t now = depthClockMs();
    if (!stats_.edgeDue(identity_.symbol, now))
        return;
    stats_.takeEdge(edgeHintFor(EdgeHintQuery{identity_.symbol, 0, 0}), now);
    frames_.repaintSoon = true;
}

} // namespace veltrane

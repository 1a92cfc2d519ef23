// Arming, the order bar, the focused ladder's trading commands and the trading state
// the shell pushes back. The ladder never sends an order: it asks through its signals.
#include "dom/DomV2Window.h"

#include "audio/SoundEngine.h"
#include "marketdata/DepthBook.h"
#include "ui/RetranslateWidget.h"
#include "ui/Translate.h"

#include <QPushButton>

#include <algorithm>
#include <array>
#include <cmath>

namespace veltrane {

namespace {


const QString kArmClip = QStringLiteral("sfx/veltrane-arm.wav");
const QString kDisarmClip = QStringLiteral("sfx/veltrane-disarm.wav");

const QString kBuyStyle = QStringLiteral(
    "QPushButton { background:#0c1320; color:#9ec1ff; border:1px solid #2a5cb0; padding:1px 8px; border-radius:0; "
    "font-size:9px; } QPushButton:hover { background:#13203a; }");
const QString kSellStyle = QStringLiteral(
    "QPushButton { background:#200c0c; color:#ff9e9e; border:1px solid #a83232; padding:1px 8px; border-radius:0; "
    "font-size:9px; } QPushButton:hover { background:#341414; }");
const QString kGreyStyle = QStringLiteral(
    "QPushButton { background:transparent; color:#8a8a92; border:1px solid #26262e; padding:1px 8px; "
    "border-radius:0; font-size:9px; } QPushButton:hover { background:#1a1a22; }");

const char* const kOrderModelTip =
    "Ladder clicks place LIMIT orders at the clicked price; BUY/SELL send market. TP/SL header chips attach a "
    "bracket to every entry.";
const char* const kCancelTip =
    "Cancel every working order on this symbol. Click an order chip on the ladder to cancel just that one.";
const char* const kHedgeTip =
    "Hedging OFF (default): fills NET like a real futures account \u2014 a closing fill arms no new bracket, and "
    "the position's TP/SL shrink and cancel as it closes. Prop-firm evals expect this.\nHedging ON: every click is "
    "its own bracketed entry, so opposing working orders can re-fill you both ways around a flat position.\n"
    "Account-wide switch \u2014 it applies to every ladder and ticket.";
const char* const kHedgeOn = "Hedge: ON";
const char* const kHedgeOff = "Hedge: Off";

QPushButton* makeOrderBarButton(QWidget* parent, const QString& text, const QString& style)
{
    auto* button = new QPushButton(text, parent);
    button->setStyleSheet(style);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

void DomV2Window::buildOrderBar()
{
    const QString orderModelTip = translate(QString::fromUtf8(kOrderModelTip));
    orderBar_.buy = makeOrderBarButton(this, QStringLiteral("BUY"), kBuyStyle);
    orderBar_.sell = makeOrderBarButton(this, QStringLiteral("SELL"), kSellStyle);
    // The buttons say what a click does; the plain words name a print's side.
    setSenseText(orderBar_.buy, QStringLiteral("BUY"), QStringLiteral("BUY (order button)"));
    setSenseText(orderBar_.sell, QStringLiteral("SELL"), QStringLiteral("SELL (order button)"));
    orderBar_.mkt = makeOrderBarButton(this, QStringLiteral("Mkt"), kGreyStyle);
    orderBar_.mkt->setToolTip(orderModelTip);
    orderBar_.lmt = makeOrderBarButton(this, QStringLiteral("Lmt"), kGreyStyle);
    orderBar_.lmt->setToolTip(orderModelTip);
    orderBar_.cancel = makeOrderBarButton(this, QStringLiteral("Cancel"), kGreyStyle);
    setSenseText(orderBar_.cancel, QStringLiteral("Cancel"), QStringLiteral("Cancel (cancel orders)"));
    orderBar_.cancel->setToolTip(translate(QString::fromUtf8(kCancelTip)));
    orderBar_.flatten = makeOrderBarButton(this, QStringLiteral("Flatten"), kGreyStyle);
    orderBar_.reverse = makeOrderBarButton(this, QStringLiteral("Reverse"), kGreyStyle);
    orderBar_.hedge = makeOrderBarButton(this, translate(QString::fromUtf8(trading_.hedgingAllowed() ? kHedgeOn : kHedgeOff)),
                                      kGreyStyle);
    orderBar_.hedge->setToolTip(translate(QString::fromUtf8(kHedgeTip)));

    connect(orderBar_.buy, &QPushButton::clicked, this, &DomV2Window::onBuyClicked);
    connect(orderBar_.sell, &QPushButton::clicked, this, &DomV2Window::onSellClicked);
    connect(orderBar_.cancel, &QPushButton::clicked, this, &DomV2Window::onCancelClicked);
    connect(orderBar_.flatten, &QPushButton::clicked, this, &DomV2Window::onFlattenClicked);
    connect(orderBar_.reverse, &QPushButton::clicked, this, &DomV2Window::onReverseClicked);
    connect(orderBar_.hedge, &QPushButton::clicked, this, &DomV2Window::onHedgeClicked);
}

QList<QPushButton*> DomV2Window::orderBarButtons() const
{
    return {orderBar_.buy,    orderBar_.sell,    orderBar_.mkt,     orderBar_.lmt,
            orderBar_.cancel, orderBar_.flatten, orderBar_.reverse, orderBar_.hedge};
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
                                             bookTooOldToTrade(depthClockMs())));
}

bool DomV2Window::hotkeySellAsk()
{
    return sendOrderAsk(trading_.limitAtBest(false, quote_.hasBook, quote_.bid, quote_.ask,
                                             bookTooOldToTrade(depthClockMs())));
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

void DomV2Window::onBuyClicked()
{
    if (passGate(trading_.barCheck()))
        requestMarketOrder(true);
}

void DomV2Window::onSellClicked()
{
    if (passGate(trading_.barCheck()))
        requestMarketOrder(false);
}

void DomV2Window::onReverseClicked()
{
    if (passGate(trading_.barCheck()))
        emit reverseRequested(identity_.symbol);
}

void DomV2Window::onFlattenClicked()
{
    if (passGate(trading_.exitCheck()))
        emit flattenRequested(identity_.symbol);
}

void DomV2Window::onCancelClicked()
{
    if (passGate(trading_.exitCheck()))
        cancelEveryWorkingOrder();
}

void DomV2Window::onHedgeClicked()
{
    emit hedgingToggleRequested();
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
    for (QPushButton* button : orderBarButtons()) {
        if (button)
            button->setVisible(enabled);
    }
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
    if (orderBar_.hedge)
        orderBar_.hedge->setText(translate(QString::fromUtf8(allowed ? kHedgeOn : kHedgeOff)));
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

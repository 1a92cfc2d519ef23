// Arming, the order bar, the focused ladder's trading commands and the trading state
// the shell pushes back. The ladder never sends an order: it asks through its signals.
#include "dom/DomV2Window.h"

#include "audio/SoundEngine.h"
#include "marketdata/DepthBook.h"

#include <QPushButton>


namespace veltrane {

namespace {

// Played by the armedChanged sink in buildOrderBar: this clip on arming, the next one on
// disarming.
const QString kArmClip = QStringLiteral("sfx/veltrane-arm.wav");
const QString kDisarmClip = QStringLiteral("sfx/veltrane-disarm.wav");

} // namespace

// Gives asks_ its way out of the window, then ties the bar's buttons to asks_. The sink goes in
// before any button is connected, so a press finds its signals wired. The lambdas hold a bare
// this, so they may run only while the window lives.
void DomV2Window::buildOrderBar()
{
    DomOrderAsks::Sink sink;
    sink.limit = [this](const DomOrderAsk& o) {
        emit orderClickRequested(identity_.symbol, o.buy, o.qty, o.price, o.tpTicks, o.slTicks, tickInUse(),
                                 o.bracketMode);
        update();
    };
    sink.market = [this](const DomOrderAsk& o) {
        emit marketOrderRequested(identity_.symbol, o.buy, o.qty, o.tpTicks, o.slTicks, tickInUse(), o.bracketMode);
    };
    // A stop carries its price but no bracket mode; a market ask carries the mode but no price.
    sink.stop = [this](const DomOrderAsk& o) {
        emit stopOrderRequested(identity_.symbol, o.buy, o.qty, o.price, o.tpTicks, o.slTicks, tickInUse());
        update();
    };
    sink.cancel = [this](qint64 orderId) { emit cancelOrderRequested(orderId); };
    // Whatever is neither Flatten nor Reverse toggles hedging, so another button routed to this
    // sink needs its own branch.
    sink.position = [this](DomBarButton button) {
        if (button == DomBarButton::Flatten)
            emit flattenRequested(identity_.symbol);
        else if (button == DomBarButton::Reverse)
            emit reverseRequested(identity_.symbol);
        else
            emit hedgingToggleRequested();
    };
    sink.refused = [this] {
        frames_.repaintSoon = true;
        update();
    };
    sink.flashed = [this] { frames_.repaintSoon = true; };
    sink.qtyChanged = [this](int qty) { emit tradeQtyChanged(qty); };
    sink.armedChanged = [this](bool armed) {
        SoundEngine::instance().playClip(armed ? kArmClip : kDisarmClip, 1);
        emit armedChanged(armed);
        update();
    };
    // The asks read the same clock that stamps the row flashes and judges the quote's age below.
    sink.nowMs = [this] { return depthClockMs(); };
    asks_.setSink(std::move(sink));

    orderBar_.build(this, trading_.hedgingAllowed());
    const QList<QPushButton*> buttons = orderBar_.buttons();
    for (int i = 0; i < buttons.size(); ++i) {
        // The place in the list is the button's identity, so buttons() must keep the order of the
        // DomBarButton values.
        const auto button = DomBarButton(i);
        // The price is read at each click, not when the connection is made.
        connect(buttons[i], &QPushButton::clicked, this,
                [this, button] { asks_.pressBar(button, prints_.lastTradeOr(quote_.reference)); });
    }
}

// trading_ builds the limit from both sides of the book, whether there is a book and whether it is
// too old to trade; send's answer goes back to the caller. hotkeySellAsk differs only in the side.
bool DomV2Window::hotkeyBuyBid()
{
    return asks_.send(trading_.limitAtBest(true, quote_.hasBook, quote_.bid, quote_.ask,
                                             guards_.tooOldToTrade(depthClockMs())));
}

bool DomV2Window::hotkeySellAsk()
{
    return asks_.send(trading_.limitAtBest(false, quote_.hasBook, quote_.bid, quote_.ask,
                                             guards_.tooOldToTrade(depthClockMs())));
}

// A market ask opens risk, so it passes the entry check, while cancels and flatten below use the
// exit check. True means the ask was passed on, not that an order was filled.
bool DomV2Window::hotkeyMarket(bool buy)
{
    if (!asks_.passGate(trading_.entryCheck()))
        return false;
    asks_.market(buy, prints_.lastTradeOr(quote_.reference));
    return true;
}

bool DomV2Window::hotkeyQtyPreset(int index)
{
    if (!asks_.takeQtyPreset(index, maxOrderQty()))
        return false;
    update();
    return true;
}

// False covers both a refused gate and nothing left to cancel. The gate comes first, so a refusal
// is handled there even with no order working.
bool DomV2Window::hotkeyCancelLast()
{
    if (!asks_.passGate(trading_.exitCheck()))
        return false;
    const PaperOrder* newest = orders_.newestCancellable();
    if (!newest)
        return false;
    emit cancelOrderRequested(newest->id);
    return true;
}

bool DomV2Window::hotkeyCancelAll()
{
    if (!asks_.passGate(trading_.exitCheck()) || orders_.workingOrders().isEmpty())
        return false;
    asks_.cancelAll();
    return true;
}

bool DomV2Window::cycleBracketPreset()
{
    if (!trading_.cycleBracketPreset())
        return false;
    update();
    return true;
}

// Asks without looking at the position; whether there is anything to flatten is left to the
// receiver of the signal.
bool DomV2Window::hotkeyFlatten()
{
    if (!asks_.passGate(trading_.exitCheck()))
        return false;
    emit flattenRequested(identity_.symbol);
    return true;
}

void DomV2Window::toggleArmedFromChip()
{
    asks_.toggleArmed();
}

void DomV2Window::addRowFlash(double price, bool buy, bool strong)
{
    orders_.addRowFlash(price, buy, strong, depthClockMs());
    frames_.repaintSoon = true;
    update();
}

// A push that changes nothing returns early, so repeating the same lockout costs no repaint.
void DomV2Window::setRiskLockout(bool locked)
{
    if (asks_.setRiskLockout(locked) == DomTicketChange::Same)
        return;
    frames_.repaintSoon = true;
    update();
}

void DomV2Window::setZorevavEnabled(bool enabled)
{
    const DomTicketChange change = trading_.setZorevavEnabled(enabled);
    if (change == DomTicketChange::Same)
        return;
    // Emitted straight from here, not through the sink, so this line plays no disarm clip.
    if (change == DomTicketChange::Disarmed)
        emit armedChanged(false);
    orderBar_.setVisible(enabled);
    // The order bar's rows come off (or back onto) the frame.
    if (const std::optional<int> least = orderBar_.leastHeight(minimumHeight(), domLadderMinimumHeight(), minimumWidth()))
        setMinimumHeight(*least);
    // The minimum height is settled first because raising it can resize the window, and both the
    // surface and the bar's layout depend on the final size.
    rebuildSurface();
    orderBar_.layOut(width(), height());
    // Neither the surface nor the static layer may be reused as drawn for the former frame.
    surface_.painted = false;
    staticLayerValid_ = false;
    if (gl_.canvas())
        resizeGlCanvas();
    update();
}

// The model and the bar each take the flag; buildOrderBar hands the bar the model's value when it
// is built.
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

// Repaints if either the stats or the edge changed, so an edge refresh counts even when the stats
// are the same as before.
void DomV2Window::setSessionStats(const SymbolSessionStats& stats)
{
    bool changed = stats_.setSessionStats(stats);
    // The edge is looked up only for a box the trader can see.
    const bool boxShown = trading_.zorevavEnabled() && settings_.statsBoxPlacement != 0 && isVisible()
                          && !identity_.symbol.isEmpty();
    // For a hidden box refreshEdge is not called at all. The lookup goes in as a callback, so the
    // query is made only if refreshEdge asks for it.
    if (boxShown && stats_.refreshEdge(identity_.symbol, depthClockMs(), [](const QString& symbol) {
            return edgeHintFor(EdgeHintQuery{symbol, 0, 0});
        }))
        changed = true;
    if (changed)
        frames_.repaintSoon = true;
}

} // namespace veltrane

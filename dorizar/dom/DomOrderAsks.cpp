/*
 * Turns the ticket's answers to presses, keys and bar buttons into calls on the sink. The ticket
 * decides, the marks keep the click flash and supply the working orders, and the sink carries the
 * result out. Refusals and flashes are recorded before the sink hears of them, so a handler that
 * repaints at once finds them in place. The sink has to be set before the first ask, because
 * calling an empty std::function throws.
 */
#include "dom/DomOrderAsks.h"

#include "dom/DomOrderMarks.h"
#include "dom/DomPointerState.h"

namespace veltrane {

void DomOrderAsks::refuse(DomClickRefusal reason)
{
    ticket_.refuse(reason, sink_.nowMs());
    sink_.refused();
}

bool DomOrderAsks::passGate(DomGate gate)
{
    // A gate that is neither refused nor open gives false without a banner.
    if (gate == DomGate::Refused)
        refuse(DomClickRefusal::NotArmed);
    return gate == DomGate::Open;
}

bool DomOrderAsks::send(const DomClickAnswer& answer)
{
    if (answer.kind == DomClickAnswer::Refuse)
        refuse(answer.refusal);
    if (answer.kind != DomClickAnswer::Order)
        return false;
    const DomOrderAsk& o = answer.order;
    flash(o.buy, o.qty, o.price);
    sink_.limit(o);
    return true;
}

void DomOrderAsks::flash(bool buy, int qty, double price)
{
    marks_.recordClick(buy, qty, price, sink_.nowMs());
    sink_.flashed();
}

// Returns true even when the press is ignored or refused: the ladder has used it up, and only
// PassOn leaves it to the caller.
bool DomOrderAsks::pressRows(const DomRowPress& press, float y, DomPointerState& pointer, int scrollTicks,
                             double scrollFrac)
{
    const DomClickAnswer answer = ticket_.pressRow(press);
    switch (answer.kind) {
    case DomClickAnswer::PassOn:
        return false;
    case DomClickAnswer::HoldForDrag:
    case DomClickAnswer::ViewDrag:
        // Both drags start alike; the flag tells the pointer whether this press was held for a
        // drag or moves the view.
        pointer.pressRows(y, answer.kind == DomClickAnswer::HoldForDrag, scrollTicks, scrollFrac);
        return true;
    case DomClickAnswer::Ignore:
    case DomClickAnswer::Refuse:
    case DomClickAnswer::Order:
        send(answer);
        return true;
    }
    return false;
}

// A refusal counts as handled, so the menu stays shut while the banner gives the reason. Answers
// other than a refusal or an order return false.
bool DomOrderAsks::stopAt(const DomRowPress& press, double bestBid, double bestAsk)
{
    const DomClickAnswer answer = ticket_.stopAt(press, bestBid, bestAsk);
    if (answer.kind == DomClickAnswer::Refuse) {
        refuse(answer.refusal);
        return true;
    }
    if (answer.kind != DomClickAnswer::Order)
        return false;
    const DomOrderAsk& o = answer.order;
    flash(o.buy, o.qty, o.price);
    sink_.stop(o);
    return true;
}

// Checks no gate itself: pressBar does so first, and another caller has to do the same. The size
// comes from the ticket, and flashPrice goes into the ask.
void DomOrderAsks::market(bool buy, double flashPrice)
{
    const DomOrderAsk o = ticket_.ask(buy, flashPrice);
    flash(buy, o.qty, o.price);
    sink_.market(o);
}

void DomOrderAsks::cancelAll()
{
    // The local QList keeps its contents while a cancel handler changes the orders, so the loop's
    // iterators stay valid.
    const QList<PaperOrder> orders = marks_.workingOrders();
    for (const PaperOrder& order : orders)
        sink_.cancel(order.id);
}

void DomOrderAsks::pressBar(DomBarButton button, double flashPrice)
{
    if (!passGate(ticket_.barGate(button)))
        return;
    switch (button) {
    case DomBarButton::Buy:
        market(true, flashPrice);
        break;
    case DomBarButton::Sell:
        market(false, flashPrice);
        break;
    case DomBarButton::Cancel:
        cancelAll();
        break;
    case DomBarButton::Flatten:
    case DomBarButton::Reverse:
    case DomBarButton::Hedge:
        sink_.position(button);
        break;
    // These two pass the gate like the rest, so a refusal still shows, but an open gate leads to
    // no ask.
    case DomBarButton::Mkt:
    case DomBarButton::Lmt:
        break;
    }
}

void DomOrderAsks::setQty(int qty, int cap)
{
    // The sink is given the ticket's own size and not the argument, which may lie above the cap.
    if (ticket_.setQty(qty, cap))
        sink_.qtyChanged(ticket_.qty());
}

void DomOrderAsks::toggleArmed()
{
    if (!ticket_.toggleArmed()) {
        refuse(DomClickRefusal::NotArmed);
        return;
    }
    sink_.armedChanged(ticket_.armed());
}

DomTicketChange DomOrderAsks::setRiskLockout(bool locked)
{
    // The sink hears of a disarming alone; any other change reaches the caller through the return
    // value.
    const DomTicketChange change = ticket_.setRiskLockout(locked);
    if (change == DomTicketChange::Disarmed)
        sink_.armedChanged(false);
    return change;
}

void DomOrderAsks::stepQty(int cap)
{
    if (ticket_.stepQtyChip(cap))
        sink_.qtyChanged(ticket_.qty());
}

bool DomOrderAsks::takeQtyPreset(int index, int cap)
{
    bool changed = false;
    if (!ticket_.takeQtyPreset(index, cap, changed))
        return false;
    if (changed)
        sink_.qtyChanged(ticket_.qty());
    // True even if the size stayed the same, so the key counts as taken.
    return true;
}

} // namespace veltrane

// What the ladder's presses and trading keys ask the shell for. Each ask passes its gate
// first; a refused one leaves the banner's reason, a priced or market one its click
// flash, and the ask itself goes out through the sink. The ladder never sends an order.
#pragma once

#include "dom/DomClickTrading.h"

#include <QtGlobal>

#include <cstdint>
#include <functional>

namespace veltrane {

class DomOrderMarks;
class DomPointerState;

class DomOrderAsks {
public:
    struct Sink {
        // A priced entry, one at the market, and a stop.
        std::function<void(const DomOrderAsk&)> limit;
        std::function<void(const DomOrderAsk&)> market;
        std::function<void(const DomOrderAsk&)> stop;
        std::function<void(qint64 orderId)> cancel;
        // Flatten, Reverse or Hedge: the shell's business on the whole position.
        std::function<void(DomBarButton)> position;
        // A refusal's banner or a click flash to show.
        std::function<void()> refused;
        std::function<void()> flashed;
        // The ticket's size changed.
        std::function<void(int qty)> qtyChanged;
        // The ticket armed or disarmed.
        std::function<void(bool armed)> armedChanged;
        std::function<int64_t()> nowMs;
    };

    // The ticket and the marks are the ladder's; the asks read and mark them.
    DomOrderAsks(DomClickTrading& ticket, DomOrderMarks& marks) : ticket_(ticket), marks_(marks) {}
    void setSink(Sink sink) { sink_ = std::move(sink); }

    void refuse(DomClickRefusal reason);
    // True when the gate is open; a refused gate says "not armed", a silent one nothing.
    bool passGate(DomGate gate);
    // Carries out a press's answer: the refusal, or the flash and the ask of an order;
    // true only for an order.
    bool send(const DomClickAnswer& answer);
    void flash(bool buy, int qty, double price);
    // A left press on the ladder at height y: an order, a refusal, or the start of a drag
    // the pointer holds (from the view's scroll). False when the press is not the ladder's.
    bool pressRows(const DomRowPress& press, float y, DomPointerState& pointer, int scrollTicks, double scrollFrac);
    // A right press: an armed one beyond the far side of the book asks for a stop there, or
    // says why not. False when it asks nothing and the menu is due.
    bool stopAt(const DomRowPress& press, double bestBid, double bestAsk);
    // A market order of the ticket's size, its flash at flashPrice.
    void market(bool buy, double flashPrice);
    // Every working order, as the list stood when asked: the shell may push a new one
    // while it handles a cancel.
    void cancelAll();
    // A click on an order-bar button, through its gate.
    void pressBar(DomBarButton button, double flashPrice);

    // The ticket's size from the wheel or a preset, at most `cap`; a step of the size chip;
    // a quantity preset key (false for none). Each says the new size when it changed.
    void setQty(int qty, int cap);
    // The arm chip: flips the ticket unless the lockout forbids it, which the banner says.
    void toggleArmed();
    // The shell's lockout; locking disarms the ticket, and the sink hears it.
    DomTicketChange setRiskLockout(bool locked);
    void stepQty(int cap);
    bool takeQtyPreset(int index, int cap);

private:
    DomClickTrading& ticket_;
    DomOrderMarks& marks_;
    Sink sink_;
};

} // namespace veltrane

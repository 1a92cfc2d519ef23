// The ladder's order ticket and what each click, hotkey and order-bar button asks of it:
// whether clicks trade, the size and the bracket, and, from the facts of the book at the
// moment, which order a press gives or why it gives none. The window carries the answer
// out (its signals, flashes and repaints); nothing here sends an order.
#pragma once

#include <QString>

#include <cstdint>

namespace veltrane {

// Why the last ladder click sent nothing; the banner over the rows says it.
enum class DomClickRefusal : uint8_t { NotArmed, NoBook, StaleBook };

// An order a click asks for, with the ticket's size and bracket at the moment of the click.
struct DomOrderAsk {
    bool buy = true;
    int qty = 1;
    double price = 0;
    int tpTicks = 0;
    int slTicks = 0;
    int bracketMode = 0;
};

// What the window knows of a left press over the ladder, read before anything changes.
struct DomRowPress {
    bool hasBook = false;
    bool belowHeader = false; // between the header and the foot of the surface
    bool inBid = false;
    bool inAsk = false;
    bool rowsLaidOut = false; // the rows have a height
    bool inRows = false;      // over the visible rows
    bool bookTooOld = false;
    double rowPrice = 0;      // the pressed row's price; 0 with none
};

// What a press, a hotkey or a button comes to.
struct DomClickAnswer {
    enum Kind : uint8_t {
        PassOn,      // not the ticket's: the widget's own handling
        Ignore,      // taken, and nothing follows
        Refuse,      // taken; the banner says why
        HoldForDrag, // a press on the price columns while safe: a drag, else "not armed" at release
        ViewDrag,    // a press on the rows: maybe a drag of the view
        Order,       // the order in `order`
    };
    Kind kind = PassOn;
    DomClickRefusal refusal = DomClickRefusal::NotArmed;
    DomOrderAsk order;
};

// Whether a gate lets an action through, refuses it (the banner says so) or lets it do
// nothing, as with the ticket off.
enum class DomGate : uint8_t { Open, Refused, Silent };

// The order bar's buttons, in the bar's order.
enum class DomBarButton : uint8_t { Buy, Sell, Mkt, Lmt, Cancel, Flatten, Reverse, Hedge };

// What a change of the shell's gates did to the ticket.
enum class DomTicketChange : uint8_t { Same, Changed, Disarmed };

// +1 buy stop, -1 sell stop, 0 none: a click beyond the far side of the book.
int stopOrderSide(bool inBidColumn, bool inAskColumn, double price, double bestBid, double bestAsk);

// Never armed under the lockout or with the ticket off; the size at least 1; the preset
// index in the table or -1 (custom); bracket ticks from the wheel within 0..kMaxBracketTicks.
class DomClickTrading {
public:
    static constexpr int kMaxBracketTicks = 80;
    static constexpr int kBracketPresetCount = 10;
    static constexpr int kQtyPresetCount = 5;
    static constexpr int64_t kBannerMs = 1800;

    // The bracket preset table: menu label, chip text ("CUSTOM" outside the table) and the
    // contracts a preset sets (0 leaves the quantity alone).
    static QString bracketPresetLabel(int index);
    static QString bracketPresetChipText(int index);
    static int bracketPresetContracts(int index);

    bool armed() const { return armed_; }
    bool riskLockout() const { return riskLockout_; }
    bool zorevavEnabled() const { return zorevavEnabled_; }
    int qty() const { return qty_; }
    const QString& modeLabel() const { return modeLabel_; }
    int tpTicks() const { return tpTicks_; }
    int slTicks() const { return slTicks_; }
    int bracketMode() const { return bracketMode_; }
    int bracketPresetIndex() const { return bracketPresetIndex_; }
    bool hedgingAllowed() const { return hedgingAllowed_; }

    // The arm chip: false, and nothing changes, under the lockout.
    bool toggleArmed();
    // Locking, or turning the ticket off, disarms it.
    DomTicketChange setRiskLockout(bool locked);
    DomTicketChange setZorevavEnabled(bool enabled);
    void setHedgingAllowed(bool allowed) { hedgingAllowed_ = allowed; }
    // An empty label keeps the one in force; true when it changed.
    bool setModeLabel(const QString& label);

    // The size, at least 1 and at most `cap`; true when it changed.
    bool setQty(int qty, int cap);
    // The preset after the current size; a size between presets goes to the next larger one.
    bool stepQtyChip(int cap);
    // Quantity presets 1 to 5 (1, 2, 3, 5, 10 contracts); false for any other index or
    // with the ticket off.
    bool takeQtyPreset(int index, int cap, bool& changed);

    // Takes a preset's ticks and bracket kind; the size is the caller's choice. False
    // outside the table.
    bool applyBracketPreset(int index);
    // The next preset in the table, from the first after a custom bracket; false with the
    // ticket off.
    bool cycleBracketPreset();
    // A click on the TP or SL chip steps through its tick cycle; the bracket is custom.
    void stepChipTicks(bool takeProfit);
    // A wheel step over the TP or SL chip, within 0 to kMaxBracketTicks; the bracket is custom.
    void stepBracketTicks(bool takeProfit, int steps);

    // An entry from a hotkey: open while armed and not locked.
    DomGate entryCheck() const;
    // A cancel or a flatten: also open under a lockout, so that the user can get out.
    DomGate exitCheck() const;
    // The order bar's BUY, SELL and Reverse: open while armed.
    DomGate barCheck() const;
    // A press on an order-bar button: BUY, SELL and Reverse as barCheck, Cancel and
    // Flatten as exitCheck, Hedge always; Mkt and Lmt only name the order model.
    DomGate barGate(DomBarButton button) const;

    // A left press over the ladder.
    DomClickAnswer pressRow(const DomRowPress& press) const;
    // A limit at the best bid (buy) or ask (sell) from a hotkey.
    DomClickAnswer limitAtBest(bool buy, bool hasBook, double bestBid, double bestAsk, bool bookTooOld) const;
    // An armed right-press beyond the far side of the book asks for a stop there, refused
    // on a stale book; any other, a press without a row price among them, comes to PassOn.
    DomClickAnswer stopAt(const DomRowPress& press, double bestBid, double bestAsk) const;

    DomOrderAsk ask(bool buy, double price) const;

    // A refusal the banner shows from `nowMs` for kBannerMs.
    void refuse(DomClickRefusal reason, int64_t nowMs);
    DomClickRefusal refusal() const { return refusal_; }
    int64_t refusedAtMs() const { return refusedAtMs_; }
    // The banner over the rows for the last refusal ("" once it has faded); under the
    // lockout the lockout's banner stands for any refusal.
    QString bannerText(int64_t nowMs) const;

private:
    bool armed_ = false;
    bool riskLockout_ = false;
    bool zorevavEnabled_ = true;
    int qty_ = 1;
    QString modeLabel_ = QStringLiteral("PAPER");
    int tpTicks_ = 0;
    int slTicks_ = 0;
    int bracketMode_ = 0;
    int bracketPresetIndex_ = 0; // -1: a custom bracket
    bool hedgingAllowed_ = false;
    DomClickRefusal refusal_ = DomClickRefusal::NotArmed;
    int64_t refusedAtMs_ = 0;
};

} // namespace veltrane

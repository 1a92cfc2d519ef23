/*
 * Keeps the state of the ladder's order ticket (armed, locked out, quantity, bracket) and decides
 * what a press, a bar button or a hotkey-like request may do with it. The decisions are const and
 * send nothing: they return a DomClickAnswer or a DomGate for the caller to act on, with ask
 * filling in the order from the current ticket. Refusals reach the banner only when the caller
 * passes them to refuse, after which bannerText shows them for a limited time.
 */
#include "dom/DomClickTrading.h"

#include "dom/DomPalette.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace veltrane {

namespace {

// Picked by a position counted from 1 in takeQtyPreset, so the order matters.
constexpr std::array<int, DomClickTrading::kQtyPresetCount> kQtyPresets{1, 2, 3, 5, 10};

struct BracketPresetRow {
    const char* label;
    const char* chipText;
    int tpTicks;
    int slTicks;
    int mode;
    int contracts; // 0: the preset leaves the quantity alone
};

// A row's position is its preset index, which the menu entries carry and bracketPresetIndex_
// stores; moving a row changes what an index means. The texts are read with fromUtf8.
constexpr std::array<BracketPresetRow, DomClickTrading::kBracketPresetCount> kBracketPresets{{
    {"No bracket (raw order)", "BRKT \u2014", 0, 0, 0, 0},
    {"Simple bracket \u00b7 TP 8t / SL 8t", "SIMPLE", 8, 8, 0, 1},
    {"1 contract \u00b7 TP 25t / SL 15t", "1C 25/15", 25, 15, 0, 1},
    {"Scalp 2t (stop 15t)", "SCLP 2t", 2, 15, 0, 0},
    {"Scalp 4t (stop 15t)", "SCLP 4t", 4, 15, 0, 0},
    {"Scalp 8t (stop 15t)", "SCLP 8t", 8, 15, 0, 0},
    {"Scalp 12t (stop 15t)", "SCLP 12t", 12, 15, 0, 0},
    {"2 contracts \u00b7 T1 25t / T2 50t \u00b7 SL 15t", "2C 25/50", 25, 15, 2, 2},
    {"2 targets \u00b7 break-even stop", "2TGT BE", 5, 5, 1, 2},
    {"2 targets \u00b7 common stop", "2TGT CMN", 5, 15, 2, 2},
}};

const QString kLockedBanner = QStringLiteral("DAILY LOSS LIMIT HIT — ZOREVAV LOCKED UNTIL NEXT SESSION");
const QString kSafeBanner = QStringLiteral("LADDER IS SAFE — CLICK [ SAFE ] TO ARM ONE-CLICK ZOREVAV");
const QString kNoBookBanner = QStringLiteral("NO BOOK — LADDER CLICK NOT SENT");
const QString kStaleBookBanner = QStringLiteral("BOOK IS STALE — LADDER CLICK NOT SENT");

bool inTable(int index)
{
    return index >= 0 && index < int(kBracketPresets.size());
}

// The preset after the current quantity; a quantity between presets goes to the next larger one.
int nextQtyChoice(int current, int cap)
{
    const std::vector<int> presets = quantityChoices(cap);
    const auto exact = std::find(presets.begin(), presets.end(), current);
    // The last choice wraps round to the first, as does a quantity above all of them. Both rely on
    // quantityChoices giving at least one entry.
    if (exact != presets.end())
        return std::next(exact) == presets.end() ? presets.front() : *std::next(exact);
    const auto above = std::find_if(presets.begin(), presets.end(), [current](int p) { return p > current; });
    return above != presets.end() ? *above : presets.front();
}

DomClickAnswer answerOf(DomClickAnswer::Kind kind)
{
    DomClickAnswer a;
    a.kind = kind;
    return a;
}

DomClickAnswer refusedFor(DomClickRefusal reason)
{
    DomClickAnswer a = answerOf(DomClickAnswer::Refuse);
    a.refusal = reason;
    return a;
}

} // namespace

// Tells whether a press lies on the far side of the market, where it can only mean a stop: 1 for a
// buy stop, -1 for a sell stop, 0 for neither. With a bid of 100 and an ask of 101, the bid column
// at 102 gives 1 and at 101 gives 0; the ask column at 99 gives -1. A missing quote of 0 never
// makes a stop.
int stopOrderSide(bool inBidColumn, bool inAskColumn, double price, double bestBid, double bestAsk)
{
    if (!(price > 0))
        return 0;
    if (inBidColumn && bestAsk > 0 && price > bestAsk)
        return 1;
    if (inAskColumn && bestBid > 0 && price < bestBid)
        return -1;
    return 0;
}

QString DomClickTrading::bracketPresetLabel(int index)
{
    return inTable(index) ? QString::fromUtf8(kBracketPresets[size_t(index)].label) : QString();
}

QString DomClickTrading::bracketPresetChipText(int index)
{
    return inTable(index) ? QString::fromUtf8(kBracketPresets[size_t(index)].chipText) : QStringLiteral("CUSTOM");
}

int DomClickTrading::bracketPresetContracts(int index)
{
    return inTable(index) ? kBracketPresets[size_t(index)].contracts : 0;
}

bool DomClickTrading::toggleArmed()
{
    // A lockout can't be armed away; false tells the caller that nothing changed.
    if (riskLockout_)
        return false;
    armed_ = !armed_;
    return true;
}

DomTicketChange DomClickTrading::setRiskLockout(bool locked)
{
    if (locked == riskLockout_)
        return DomTicketChange::Same;
    riskLockout_ = locked;
    // Lifting the lockout doesn't arm the ticket again; that takes a new toggleArmed. Disarmed is
    // reported only if the ticket was armed until now.
    if (!locked || !armed_)
        return DomTicketChange::Changed;
    armed_ = false;
    return DomTicketChange::Disarmed;
}

DomTicketChange DomClickTrading::setZorevavEnabled(bool enabled)
{
    if (enabled == zorevavEnabled_)
        return DomTicketChange::Same;
    zorevavEnabled_ = enabled;
    // Switching off disarms as well, so switching back on never finds the ticket still armed from
    // before.
    if (enabled || !armed_)
        return DomTicketChange::Changed;
    armed_ = false;
    return DomTicketChange::Disarmed;
}

bool DomClickTrading::setModeLabel(const QString& label)
{
    if (label.isEmpty() || label == modeLabel_)
        return false;
    modeLabel_ = label;
    return true;
}

bool DomClickTrading::setQty(int qty, int cap)
{
    // Keeps the quantity between 1 and the cap, and a cap below 1 counts as 1: 7 with a cap of 5
    // becomes 5, and 0 becomes 1.
    qty = std::min(std::max(cap, 1), qty > 0 ? qty : 1);
    if (qty == qty_)
        return false;
    qty_ = qty;
    return true;
}

bool DomClickTrading::stepQtyChip(int cap)
{
    return setQty(nextQtyChoice(qty_, cap), cap);
}

// The result says whether the index was accepted, `changed` whether the quantity moved. Index 5
// stands for 10 contracts; with a cap of 3 it sets 3, and a second time returns true with
// `changed` false.
bool DomClickTrading::takeQtyPreset(int index, int cap, bool& changed)
{
    changed = false;
    if (!zorevavEnabled_ || index < 1 || index > int(kQtyPresets.size()))
        return false;
    changed = setQty(kQtyPresets[size_t(index - 1)], cap);
    return true;
}

bool DomClickTrading::applyBracketPreset(int index)
{
    if (!inTable(index))
        return false;
    const BracketPresetRow& row = kBracketPresets[size_t(index)];
    // The quantity isn't touched here; the row's contracts are available through
    // bracketPresetContracts.
    bracketPresetIndex_ = index;
    tpTicks_ = row.tpTicks;
    slTicks_ = row.slTicks;
    bracketMode_ = row.mode;
    return true;
}

bool DomClickTrading::cycleBracketPreset()
{
    if (!zorevavEnabled_)
        return false;
    // A custom bracket (-1) starts at the first preset, and the last preset wraps round to it.
    applyBracketPreset(bracketPresetIndex_ < 0 ? 0 : (bracketPresetIndex_ + 1) % int(kBracketPresets.size()));
    return true;
}

void DomClickTrading::stepChipTicks(bool takeProfit)
{
    int& ticks = takeProfit ? tpTicks_ : slTicks_;
    ticks = nextBracketTicks(ticks);
    // Ticks set by hand no longer stand for a preset, so the index goes to -1 and the chip reads
    // CUSTOM. The bracket mode stays as it was.
    bracketPresetIndex_ = -1;
}

void DomClickTrading::stepBracketTicks(bool takeProfit, int steps)
{
    int& ticks = takeProfit ? tpTicks_ : slTicks_;
    // Steps may be negative; the result stays between 0 and kMaxBracketTicks.
    ticks = std::clamp(ticks + steps, 0, kMaxBracketTicks);
    bracketPresetIndex_ = -1;
}

// Silent means the feature is off and the user gets no message; Refused means it is on but the
// ticket isn't ready.
DomGate DomClickTrading::entryCheck() const
{
    if (!zorevavEnabled_)
        return DomGate::Silent;
    return armed_ && !riskLockout_ ? DomGate::Open : DomGate::Refused;
}

// Cancels and flattens stay open under a lockout: the user must be able to get out.
DomGate DomClickTrading::exitCheck() const
{
    if (!zorevavEnabled_)
        return DomGate::Silent;
    // setRiskLockout has disarmed the ticket, so entryCheck alone would refuse the exits too.
    return riskLockout_ ? DomGate::Open : entryCheck();
}

DomGate DomClickTrading::barCheck() const
{
    return armed_ ? DomGate::Open : DomGate::Refused;
}

DomGate DomClickTrading::barGate(DomBarButton button) const
{
    switch (button) {
    case DomBarButton::Buy:
    case DomBarButton::Sell:
    case DomBarButton::Reverse:
        return barCheck();
    case DomBarButton::Cancel:
    case DomBarButton::Flatten:
        return exitCheck();
    case DomBarButton::Hedge:
        // Open whatever the state of the ticket.
        return DomGate::Open;
    case DomBarButton::Mkt:
    case DomBarButton::Lmt:
        break;
    }
    return DomGate::Silent;
}

// The tests run from the general to the particular: first the book, then the column, then arming,
// and only then the age and price of the row. With zorevav off, a press can at most drag the view.
DomClickAnswer DomClickTrading::pressRow(const DomRowPress& press) const
{
    if (zorevavEnabled_) {
        if (!press.hasBook) {
            // Nothing to price a click against: say so instead of passing it on silently.
            return press.belowHeader ? refusedFor(DomClickRefusal::NoBook) : answerOf(DomClickAnswer::PassOn);
        }
        if (press.rowsLaidOut && (press.inBid || press.inAsk)) {
            // Comes before the age check, so a press on an unarmed ladder can still become a drag
            // when the book is old.
            if (!armed_ || riskLockout_)
                return answerOf(DomClickAnswer::HoldForDrag);
            if (press.bookTooOld)
                return refusedFor(DomClickRefusal::StaleBook);
            if (!(press.rowPrice > 0))
                return answerOf(DomClickAnswer::Ignore);
            DomClickAnswer a = answerOf(DomClickAnswer::Order);
            // A press in the bid column buys, one in the ask column sells.
            a.order = ask(press.inBid, press.rowPrice);
            return a;
        }
    }
    if (press.hasBook && press.rowsLaidOut && press.inRows)
        return answerOf(DomClickAnswer::ViewDrag);
    return answerOf(DomClickAnswer::PassOn);
}

DomClickAnswer DomClickTrading::limitAtBest(bool buy, bool hasBook, double bestBid, double bestAsk,
                                            bool bookTooOld) const
{
    // The refusal for an unarmed ticket comes before the checks of book and price, so the user
    // hears of it even without a quote.
    const DomGate gate = entryCheck();
    if (gate == DomGate::Refused)
        return refusedFor(DomClickRefusal::NotArmed);
    // A buy joins the best bid and a sell the best ask, so neither is priced across the spread.
    const double price = buy ? bestBid : bestAsk;
    if (gate == DomGate::Silent || !hasBook || !(price > 0) || bookTooOld)
        return answerOf(DomClickAnswer::Ignore);
    DomClickAnswer a = answerOf(DomClickAnswer::Order);
    a.order = ask(buy, price);
    return a;
}

// Only a press that stopOrderSide recognises is answered with an order or a refusal; everything
// else is passed on.
DomClickAnswer DomClickTrading::stopAt(const DomRowPress& press, double bestBid, double bestAsk) const
{
    if (!zorevavEnabled_ || !armed_ || !press.hasBook || !press.rowsLaidOut || (!press.inBid && !press.inAsk))
        return answerOf(DomClickAnswer::PassOn);
    const int side = stopOrderSide(press.inBid, press.inAsk, press.rowPrice, bestBid, bestAsk);
    if (side == 0)
        return answerOf(DomClickAnswer::PassOn);
    // A stop is a priced entry like a click: an old book prices none.
    if (press.bookTooOld)
        return refusedFor(DomClickRefusal::StaleBook);
    DomClickAnswer a = answerOf(DomClickAnswer::Order);
    a.order = ask(side > 0, press.rowPrice);
    return a;
}

DomOrderAsk DomClickTrading::ask(bool buy, double price) const
{
    // Copies the ticket as it stands, so later changes to quantity or bracket don't alter an order
    // already asked for.
    return DomOrderAsk{buy, qty_, price, tpTicks_, slTicks_, bracketMode_};
}

// Each refusal replaces the one before and starts the banner's time anew.
void DomClickTrading::refuse(DomClickRefusal reason, int64_t nowMs)
{
    refusal_ = reason;
    refusedAtMs_ = nowMs;
}

QString DomClickTrading::bannerText(int64_t nowMs) const
{
    // Shown from the moment of refusal until just before kBannerMs has passed. A time of 0 means
    // nothing was refused yet, and a clock set back behind the refusal hides the banner.
    if (refusedAtMs_ < 1 || nowMs - refusedAtMs_ >= kBannerMs || nowMs < refusedAtMs_)
        return {};
    // The lockout outranks the stored reason, since arming or a new book wouldn't help until it
    // ends.
    if (riskLockout_)
        return kLockedBanner;
    switch (refusal_) {
    case DomClickRefusal::NoBook:
        return kNoBookBanner;
    case DomClickRefusal::StaleBook:
        return kStaleBookBanner;
    case DomClickRefusal::NotArmed:
        break;
    }
    return kSafeBanner;
}

} // namespace veltrane

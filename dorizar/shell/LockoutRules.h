// What the daily-loss lockout lets a working order become: one rule for the paper books
// and the broker, so a drag, a Modify, the trail and the lockout's own cuts agree.
// Plain functions over an order's terms.
#pragma once

#include <QtGlobal>

#include <optional>

namespace veltrane {

struct OrderRow;
struct PaperOrder;

// A working order as a move or a cut reads it.
struct WorkingTerms {
    bool buy = true;
    bool stop = false;  // its price is a trigger
    double price = 0;   // the stop's trigger, else the limit
    qint64 qty = 0;     // contracts still to fill
};

WorkingTerms paperOrderTerms(const PaperOrder& order);
WorkingTerms brokerOrderTerms(const OrderRow& row);

// Under the lockout a working order may only lower its risk against the signed net
// position: fewer contracts, or a protective stop moved toward the market (up under a
// long, down under a short). Anything else, an unreadable price included, is refused.
bool lockoutAllowsMove(int net, const WorkingTerms& before, const WorkingTerms& after);

// The size a working exit is cut to under the lockout when, filled whole, it would reverse
// the position; none when it adds to the position (the lockout cancels those) or fits.
std::optional<qint64> lockoutExitCut(int net, bool buy, qint64 qty);

// Whether a new order passes the lockout: only an exit does, one that reduces the signed
// net position and, filled whole, never reverses it.
bool lockoutAllowsOrder(int net, bool buy, qint64 qty);

} // namespace veltrane

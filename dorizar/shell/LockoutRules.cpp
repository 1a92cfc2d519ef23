/*
 * Brings paper and broker orders to common terms and judges moves, cuts and new orders by side,
 * size and price against the signed net position, keeping no state.
 */
#include "shell/LockoutRules.h"

#include "paper/PaperOrder.h"
#include "shell/PaperInstrument.h"
#include "zorevav/OrdersModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace veltrane {

WorkingTerms paperOrderTerms(const PaperOrder& order)
{
    return {order.buy, order.kind == kPaperStopKind, order.price, order.qty};
}

WorkingTerms brokerOrderTerms(const OrderRow& row)
{
    // Order types 2 and 3 trigger at the stop price; side 0 buys, 1 and 2 sell.
    const bool stop = row.orderType == 2 || row.orderType == 3;
    // Saturated: no quantity the row could carry wraps into a small one.
    const double open = std::min(row.quantity - row.filled, 1e15);
    // Quantity 5 with 2 filled leaves 3; an overfilled or NaN remainder becomes 0.
    return {row.side == 0, stop, stop ? row.stopPrice : row.limitPrice, open > 0 ? std::llround(open) : 0};
}

bool lockoutAllowsMove(int net, const WorkingTerms& before, const WorkingTerms& after)
{
    if (after.buy != before.buy || after.stop != before.stop || after.qty < 1 || after.qty > before.qty)
        return false;
    if (after.price == before.price)
        return after.qty < before.qty;
    if (!before.stop || orderAddsToPosition(net, before.buy))
        return false;
    // Short 2, a buy stop may go from 5010 to 5005 but not to 5015; a NaN price fails either
    // comparison.
    return before.buy ? after.price < before.price : after.price > before.price;
}

std::optional<qint64> lockoutExitCut(int net, bool buy, qint64 qty)
{
    // Widened first, since the lowest int has no positive int counterpart.
    const qint64 size = std::llabs(qint64(net));
    if (orderAddsToPosition(net, buy) || qty <= size)
        return std::nullopt;
    // Long 3, a sell of 5 is cut to 3.
    return size;
}

bool lockoutAllowsOrder(int net, bool buy, qint64 qty)
{
    return qty > 0 && !orderAddsToPosition(net, buy) && qty <= std::llabs(qint64(net));
}

} // namespace veltrane

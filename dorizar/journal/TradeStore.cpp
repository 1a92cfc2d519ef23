#include "journal/TradeStore.h"

#include "marketdata/SideText.h"
#include "marketdata/Symbols.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <algorithm>

namespace veltrane {

namespace {

int signedQty(const QList<JournalFill>& fills)
{
    int total = 0;
    for (const JournalFill& fill : fills)
        total += fill.qty;
    return total;
}

// Money of the fills: sells bring price in, buys pay it out.
double cashFlow(const QList<JournalFill>& fills)
{
    double total = 0.0;
    for (const JournalFill& fill : fills)
        total -= fill.price * fill.qty;
    return total;
}

double feesOf(const QList<JournalFill>& fills)
{
    double total = 0.0;
    for (const JournalFill& fill : fills)
        total += fill.fee;
    return total;
}

} // namespace

QString TradeStore::planKey(const QString& account, const QString& symbol, const QString& book)
{
    return account + QLatin1Char('\x1f') + symbol.toUpper() + QLatin1Char('\x1f') + book;
}

JournalTrade* TradeStore::openTrip(const QString& account, const QString& symbol, const QString& book)
{
    for (JournalTrade& trade : trades_) {
        if (trade.isOpen() && trade.account == account && trade.book == book
            && trade.symbol.compare(symbol, Qt::CaseInsensitive) == 0)
            return &trade;
    }
    return nullptr;
}

void TradeStore::openTripWith(const QString& account, const QString& symbol, const QString& book,
                              const JournalFill& fill, int direction)
{
    JournalTrade trade;
    trade.id = nextTradeId_++;
    trade.account = account;
    trade.symbol = symbol.toUpper();
    trade.book = book;
    trade.direction = direction;
    trade.openMs = fill.unixMs;
    trade.multiplier = pointValueFor(trade.symbol);
    trade.entryFills.append(fill);
    trade.qtyMax = std::abs(fill.qty);
    trade.fees = fill.fee;
    const auto plan = pendingPlans_.constFind(planKey(account, symbol, book));
    if (plan != pendingPlans_.cend()) {
        trade.plannedStop = plan->stop;
        trade.plannedTarget = plan->target;
        pendingPlans_.erase(plan);
    }
    trade.refreshFeeProvenance();
    const qint64 id = trade.id;
    trades_.insert(id, trade);
    emit tradeOpened(id);
}

void TradeStore::closeTrip(JournalTrade& trip, int64_t timeMs)
{
    trip.closeMs = timeMs > trip.openMs ? timeMs : trip.openMs + 1;
    trip.grossPnl = (cashFlow(trip.entryFills) + cashFlow(trip.exitFills)) * trip.multiplier;
    trip.fees = feesOf(trip.entryFills) + feesOf(trip.exitFills);
    trip.netPnl = trip.grossPnl - trip.fees;
    trip.refreshFeeProvenance();
}

bool TradeStore::recordFill(const QString& symbol, const QString& side, int qty, double price, double fee,
                            const QString& orderId, double intentPrice, const QString& account, int64_t timeMs,
                            const QString& source, const QString& importKey, int feeSource, const QString& book)
{
    const QString key = symbol.trimmed().toUpper();
    if (key.isEmpty() || qty < 1 || !std::isfinite(price) || price <= 0 || !std::isfinite(fee))
        return false;
    const std::optional<bool> buy = sideTextIsBuy(side);
    if (!buy)
        return false;
    const QString importId = source + QLatin1Char('\x1f') + importKey;
    if (!importKey.isEmpty() && importKeys_.contains(importId))
        return false;
    if (!importKey.isEmpty())
        importKeys_.insert(importId);

    JournalFill fill;
    fill.unixMs = timeMs;
    fill.price = price;
    fill.qty = *buy ? qty : -qty;
    fill.fee = fee;
    fill.orderId = orderId;
    fill.intentPrice = std::isfinite(intentPrice) ? intentPrice : 0.0;
    fill.source = source;
    fill.importKey = importKey;
    fill.feeSource = feeSource;

    JournalTrade* trip = openTrip(account, key, book);
    if (!trip) {
        openTripWith(account, key, book, fill, *buy ? 1 : -1);
        return true;
    }
    const int open = signedQty(trip->entryFills) + signedQty(trip->exitFills);
    if ((fill.qty > 0) == (trip->direction > 0)) {
        trip->entryFills.append(fill);
        trip->qtyMax = std::max(trip->qtyMax, double(std::abs(open + fill.qty)));
        trip->fees += fee;
        emit tradeUpdated(trip->id);
        return true;
    }
    // A fill larger than the open quantity closes the trip and opens the other way with
    // the rest; the fee is shared by quantity.
    const int closing = std::min(qty, std::abs(open));
    JournalFill exit = fill;
    exit.qty = *buy ? closing : -closing;
    exit.fee = fee * closing / qty;
    trip->exitFills.append(exit);
    if (closing < std::abs(open)) {
        trip->fees += exit.fee;
        emit tradeUpdated(trip->id);
        return true;
    }
    closeTrip(*trip, timeMs);
    const qint64 closedId = trip->id;
    emit tradeClosed(closedId);
    if (closing < qty) {
        JournalFill rest = fill;
        rest.qty = *buy ? qty - closing : -(qty - closing);
        rest.fee = fee - exit.fee;
        openTripWith(account, key, book, rest, *buy ? 1 : -1);
    }
    return true;
}

void TradeStore::setPlannedStopTarget(const QString& symbol, double stop, double target, const QString& account,
                                      const QString& book)
{
    planned_.append(PlannedStopTarget{symbol, stop, target, account, book});
    const double plannedStop = std::isfinite(stop) && stop > 0 ? stop : std::nan("");
    const double plannedTarget = std::isfinite(target) && target > 0 ? target : std::nan("");
    if (JournalTrade* trip = openTrip(account, symbol.trimmed(), book)) {
        trip->plannedStop = plannedStop;
        trip->plannedTarget = plannedTarget;
        emit tradeUpdated(trip->id);
        return;
    }
    PlannedStopTarget plan{symbol.trimmed().toUpper(), plannedStop, plannedTarget, account, book};
    pendingPlans_.insert(planKey(account, symbol.trimmed(), book), plan);
}

} // namespace veltrane
